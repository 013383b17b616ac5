// format_avi.cpp: the first frame of an AVI file, through libavformat and libavcodec.
//
//   DecodeAviFirstFrame
//
// The file is read from memory through a custom I/O context; the first video frame that decodes
// is converted to 24 bits with libswscale. Decoding runs on the calling thread only. FFmpeg's
// messages go to its default log (stderr); its log level is process-wide, so it is not changed.
#include "deskew/own_formats.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <memory>

namespace dorvane {

namespace {

// Position shared by ReadMem and SeekMem through the opaque pointer; both keep pos within 0..size.
struct MemSource {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
};

// Copies up to n bytes from pos and advances it, reporting AVERROR_EOF once pos reaches size.
// Example: size 100, pos 90, n 65536 copies 10 bytes, and the next call returns EOF.
int ReadMem(void* opaque, uint8_t* buf, int n)
{
    auto* m = static_cast<MemSource*>(opaque);
    if (m->pos >= m->size) return AVERROR_EOF;
    const size_t k = std::min(size_t(n), m->size - m->pos);
    std::memcpy(buf, m->data + m->pos, k);
    m->pos += k;
    return int(k);
}

// An AVSEEK_SIZE request returns the total size without moving. The AVSEEK_FORCE bit is masked
// off, so a forced seek is handled like a plain one, and a target before 0 or past size returns -1
// with pos unchanged.
int64_t SeekMem(void* opaque, int64_t offset, int whence)
{
    auto* m = static_cast<MemSource*>(opaque);
    if (whence & AVSEEK_SIZE) return int64_t(m->size);
    int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = int64_t(m->pos); break;
    case SEEK_END: base = int64_t(m->size); break;
    default: return -1;
    }
    const int64_t p = base + offset;
    if (p < 0 || p > int64_t(m->size)) return -1;
    m->pos = size_t(p);
    return p;
}

// Frees the buffer through io->buffer, the one the context holds, rather than the pointer it was
// given.
struct IoFree {
    void operator()(AVIOContext* io) const
    {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
struct FormatClose {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct SwsFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

}  // namespace

Picture DecodeAviFirstFrame(const uint8_t* data, size_t size)
{
    MemSource src{data, size};
    // A 64 KiB read buffer, owned by the AVIO context once that context exists.
    constexpr int kBuffer = 1 << 16;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBuffer));
    if (!buffer) throw std::bad_alloc();
    std::unique_ptr<AVIOContext, IoFree> io(avio_alloc_context(buffer, kBuffer, 0, &src, ReadMem, nullptr, SeekMem));
    // The context was not created, so it does not own the buffer, and the buffer is freed here.
    if (!io) {
        av_free(buffer);
        throw std::bad_alloc();
    }
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) throw std::bad_alloc();
    raw->pb = io.get();
    // With this flag, closing the format context leaves pb open, so io stays the only owner of pb.
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The demuxer is forced to AVI, so the data is not probed for other formats.
    if (avformat_open_input(&raw, nullptr, av_find_input_format("avi"), nullptr) < 0)  // frees raw on failure
        throw PictureError("AVI: not a readable AVI file");
    // Wrapped only after a successful open, since a failed open has already freed raw.
    std::unique_ptr<AVFormatContext, FormatClose> fmt(raw);
    if (avformat_find_stream_info(fmt.get(), nullptr) < 0) throw PictureError("AVI: no stream information");
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(fmt.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream < 0 || !codec) throw PictureError("AVI: no decodable video stream");
    std::unique_ptr<AVCodecContext, CodecFree> cc(avcodec_alloc_context3(codec));
    if (!cc) throw std::bad_alloc();
    if (avcodec_parameters_to_context(cc.get(), fmt->streams[stream]->codecpar) < 0) throw PictureError("AVI: bad codec parameters");
    // Must be set before avcodec_open2 to take effect.
    cc->thread_count = 1;
    if (avcodec_open2(cc.get(), codec, nullptr) < 0) throw PictureError("AVI: cannot open the video decoder");

    std::unique_ptr<AVPacket, PacketFree> pkt(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    if (!pkt || !frame) throw std::bad_alloc();
    bool got = false;
    // Packets of other streams are skipped. A decoder that needs more input leaves got false, so
    // reading goes on, and each packet is unreferenced before the next read.
    while (!got && av_read_frame(fmt.get(), pkt.get()) >= 0) {
        if (pkt->stream_index == stream && avcodec_send_packet(cc.get(), pkt.get()) >= 0)
            got = avcodec_receive_frame(cc.get(), frame.get()) == 0;
        av_packet_unref(pkt.get());
    }
    // A null packet starts draining, so one more receive can return a frame the decoder still
    // held.
    if (!got && avcodec_send_packet(cc.get(), nullptr) >= 0) got = avcodec_receive_frame(cc.get(), frame.get()) == 0;
    if (!got) throw PictureError("AVI: no frame could be decoded");

    const int w = frame->width, h = frame->height;
    // The pixel count is multiplied in 64 bits so a large width times height cannot overflow.
    if (w < 1 || h < 1 || uint64_t(w) * uint64_t(h) > kMaxPicturePixels) throw PictureError("AVI: invalid frame size");
    const auto pixfmt = static_cast<AVPixelFormat>(frame->format);
    std::unique_ptr<SwsContext, SwsFree> sws(
        sws_getContext(w, h, pixfmt, w, h, AV_PIX_FMT_BGR24, SWS_POINT, nullptr, nullptr, nullptr));
    if (!sws) throw PictureError("AVI: cannot convert the frame's pixel format");
    Picture pic = MakeRgb24(w, h);
    // BGR24 is one packed plane, so only the first pointer and stride are used.
    uint8_t* dst[4] = {pic.Row(0), nullptr, nullptr, nullptr};
    const int dstStride[4] = {int(pic.stride), 0, 0, 0};
    // sws_scale returns the number of rows written, so anything short of h is an error.
    if (sws_scale(sws.get(), frame->data, frame->linesize, 0, h, dst, dstStride) != h)
        throw PictureError("AVI: frame conversion failed");
    pic.wasGrey = pixfmt == AV_PIX_FMT_GRAY8 || pixfmt == AV_PIX_FMT_MONOBLACK || pixfmt == AV_PIX_FMT_MONOWHITE;
    return pic;
}

}  // namespace dorvane
