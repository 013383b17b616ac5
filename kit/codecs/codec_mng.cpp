// codec_mng.cpp: MNG animations and JNG pictures (format id 17) over libmng.
//
//   MngProbe    the MNG or JNG signature (codec_signatures.cpp)
//   MngDecode   the frames of an MNG as libmng displays them (each frame the whole canvas,
//               with its delay), or the one picture of a JNG; 24 bits, plus an alpha plane
//               when any pixel is not opaque
//   MngEncode   an MNG of the image, or of its frame list (each frame with its delay); PNG
//               image data of 8-bit RGB, or RGBA for images with an alpha plane
//
// Notes:
//  1. libmng draws onto an RGBA canvas through our callbacks; its timer requests give the
//     frame delays. Time is virtual: the decoder advances it by each requested delay at once,
//     so a decode never sleeps.
//  2. Frames: as the GIF decoder does. The frame index chosen before the load picks which
//     frame fills the image; with the load-all flag every frame is also kept (FrameAt), each
//     with its delay (FrameDuration, 1/100 s: milliseconds / 10, rounded). FrameCount is the
//     number of frames shown.
//  3. An animation that loops (TERM) stops at the frame count the file declares, else after
//     kMaxFrames frames; kept frames are capped at 1 GiB in all.
//  4. libmng reports failures by results and through the error callback, whose text becomes
//     the last error. Its JPEG errors are caught inside libmng itself.
//  5. Writing: 100 ticks per second, so a frame's delay in 1/100 s is its tick count. Frames
//     are placed at the canvas origin; the canvas is as large as the largest frame.
//  6. libmng stores and writes the chunks, but its own image-data compressor is not
//     implemented, so the IDAT data is deflated here with zlib.
//  7. A frame's delay is the FRAM delay in force for its image when frames and images match
//     one to one (as in the files written here), else the timer libmng asks for after the
//     frame (the last frame, which asks for none, repeats the previous delay). A single
//     still picture has delay 0.
#include "kit/codecs/codec_common.h"
#include "kit/codecs/codec_signatures.h"

// The shared library is built with writing and chunk access; the header enables their
// declarations only when told that it is used as a shared library.
#define MNG_USE_SO
#include <libmng.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace kitcodec {

namespace {

constexpr int kMaxFrames = 2000;
constexpr uint64_t kMaxKeptBytes = uint64_t(1) << 30;

mng_ptr MNG_DECL Alloc(mng_size_t size)
{
    return std::calloc(1, size);
}
void MNG_DECL Free(mng_ptr p, mng_size_t)
{
    std::free(p);
}

struct HandleCloser {
    void operator()(mng_handle h) const
    {
        mng_handle copy = h;
        mng_cleanup(&copy);
    }
};
using HandlePtr = std::unique_ptr<std::remove_pointer_t<mng_handle>, HandleCloser>;

// What the callbacks of one decode share.
struct DecodeContext {
    RasterImage* img = nullptr;
    RasterStream* stream = nullptr;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> canvas;  // RGBA rows, top row first
    bool tooLarge = false;
    uint32_t ticks = 0;           // virtual milliseconds
    uint32_t timer = 0;           // the last delay asked for
    std::string error;
    // From the stored chunks: ticks per second and each image's FRAM delay in ticks.
    uint32_t ticksPerSecond = 0;
    uint32_t currentDelay = 0;
    std::vector<uint32_t> imageDelays;
};

DecodeContext* ContextOf(mng_handle h)
{
    return static_cast<DecodeContext*>(mng_get_userdata(h));
}

mng_bool MNG_DECL OpenStream(mng_handle)
{
    return MNG_TRUE;
}
mng_bool MNG_DECL CloseStream(mng_handle)
{
    return MNG_TRUE;
}

mng_bool MNG_DECL ReadData(mng_handle h, mng_ptr buffer, mng_uint32 size, mng_uint32p read)
{
    *read = mng_uint32(ContextOf(h)->stream->Read(buffer, size));
    return MNG_TRUE;
}

mng_bool MNG_DECL ProcessHeader(mng_handle h, mng_uint32 width, mng_uint32 height)
{
    DecodeContext* c = ContextOf(h);
    if (width < 1 || height < 1 || uint64_t(width) * height > MaxDecodePixels()) {
        c->tooLarge = true;
        return MNG_FALSE;
    }
    if (SizeOnly(*c->img)) {  // codec_common.h B6: the size, and no canvas; libmng stops here
        c->width = width;
        c->height = height;
        return MNG_FALSE;
    }
    try {
        c->canvas.assign(size_t(width) * height * 4, 0);
    } catch (const std::bad_alloc&) {
        c->tooLarge = true;
        return MNG_FALSE;
    }
    c->width = width;
    c->height = height;
    return mng_set_canvasstyle(h, MNG_CANVAS_RGBA8) == MNG_NOERROR ? MNG_TRUE : MNG_FALSE;
}

mng_ptr MNG_DECL CanvasLine(mng_handle h, mng_uint32 line)
{
    DecodeContext* c = ContextOf(h);
    if (line >= c->height || c->canvas.empty()) return nullptr;
    return c->canvas.data() + size_t(line) * c->width * 4;
}

mng_bool MNG_DECL Refresh(mng_handle, mng_uint32, mng_uint32, mng_uint32, mng_uint32)
{
    return MNG_TRUE;
}

mng_uint32 MNG_DECL TickCount(mng_handle h)
{
    return ContextOf(h)->ticks;
}

mng_bool MNG_DECL SetTimer(mng_handle h, mng_uint32 msecs)
{
    ContextOf(h)->timer = msecs;
    return MNG_TRUE;
}

mng_bool MNG_DECL OnError(mng_handle h, mng_int32 code, mng_int8, mng_chunkid, mng_uint32, mng_int32, mng_int32,
                          mng_pchar text)
{
    DecodeContext* c = ContextOf(h);
    if (c && c->error.empty()) c->error = text && *text ? text : ("error " + std::to_string(code));
    return MNG_FALSE;
}

mng_bool MNG_DECL CollectDelays(mng_handle h, mng_handle chunk, mng_chunkid id, mng_uint32)
{
    DecodeContext* c = ContextOf(h);
    if (id == MNG_UINT_MHDR) {
        mng_uint32 w, hh, ticks, layers, frames, playtime, simplicity;
        if (mng_getchunk_mhdr(h, chunk, &w, &hh, &ticks, &layers, &frames, &playtime, &simplicity) == MNG_NOERROR)
            c->ticksPerSecond = ticks;
    } else if (id == MNG_UINT_FRAM) {
        mng_bool empty;
        mng_uint8 mode, changeDelay, changeTimeout, changeClip, changeSync, boundary;
        mng_uint32 nameSize, delay, timeout, count;
        mng_pchar name;
        mng_int32 l, r, t, b;
        mng_uint32p syncIds;
        if (mng_getchunk_fram(h, chunk, &empty, &mode, &nameSize, &name, &changeDelay, &changeTimeout, &changeClip,
                              &changeSync, &delay, &timeout, &boundary, &l, &r, &t, &b, &count, &syncIds) == MNG_NOERROR &&
            changeDelay != 0)
            c->currentDelay = delay;
    } else if (id == MNG_UINT_IHDR || id == MNG_UINT_JHDR) {
        c->imageDelays.push_back(c->currentDelay);
    }
    return MNG_TRUE;
}

// The canvas as a 24-bit image with an alpha plane when any pixel is not opaque.
bool CanvasToImage(const DecodeContext& c, RasterImage& out)
{
    if (!out.Create(int32_t(c.width), int32_t(c.height), 24, kFormatMng)) return false;
    bool opaque = true;
    for (size_t i = 3; i < c.canvas.size() && opaque; i += 4) opaque = c.canvas[i] == 255;
    if (!opaque && !out.AlphaAllocate()) return false;
    for (uint32_t r = 0; r < c.height; ++r) {
        const uint8_t* src = c.canvas.data() + size_t(r) * c.width * 4;
        const int32_t y = int32_t(c.height - 1 - r);
        uint8_t* dst = out.Row(y);
        uint8_t* alpha = opaque ? nullptr : out.AlphaPlane() + size_t(y) * c.width;
        for (uint32_t x = 0; x < c.width; ++x) {
            dst[3 * x] = src[4 * x + 2];
            dst[3 * x + 1] = src[4 * x + 1];
            dst[3 * x + 2] = src[4 * x];
            if (alpha) alpha[x] = src[4 * x + 3];
        }
    }
    return true;
}

}  // namespace

bool MngDecode(RasterImage& img, RasterStream& s)
{
    DecodeContext c;
    c.img = &img;
    c.stream = &s;
    HandlePtr h(mng_initialize(&c, Alloc, Free, MNG_NULL));
    if (!h) return img.Fail("MNG: not enough memory");
    mng_setcb_errorproc(h.get(), OnError);
    mng_setcb_openstream(h.get(), OpenStream);
    mng_setcb_closestream(h.get(), CloseStream);
    mng_setcb_readdata(h.get(), ReadData);
    mng_setcb_processheader(h.get(), ProcessHeader);
    mng_setcb_getcanvasline(h.get(), CanvasLine);
    mng_setcb_refresh(h.get(), Refresh);
    mng_setcb_gettickcount(h.get(), TickCount);
    mng_setcb_settimer(h.get(), SetTimer);

    auto failed = [&](const char* what) {
        if (c.tooLarge) return img.Fail("MNG: invalid or too large canvas size");
        return CodecFail(img, "MNG: %s%s%s", what, c.error.empty() ? "" : ": ", c.error.c_str());
    };
    const mng_retcode read = mng_read(h.get());
    if (SizeOnly(img) && c.width > 0 && !c.tooLarge)
        return img.CreateHeaderOnly(int32_t(c.width), int32_t(c.height), 24, kFormatMng);
    if (read != MNG_NOERROR || c.canvas.empty()) return failed("cannot read the file");
    mng_iterate_chunks(h.get(), 0, CollectDelays);
    const uint32_t declared = mng_get_framecount(h.get());
    const int frameLimit = declared > 0 && declared < uint32_t(kMaxFrames) ? int(declared) : kMaxFrames;

    // Note 2.
    const int32_t wanted = std::max(img.FrameIndex(), 0);
    const bool keepAll = img.LoadAllFrames();
    std::vector<std::unique_ptr<RasterImage>> kept;
    uint64_t keptBytes = 0;
    std::unique_ptr<RasterImage> chosen;
    int frames = 0;
    mng_retcode rc = mng_display(h.get());
    uint32_t lastTimer = 0;
    for (;;) {
        if (rc != MNG_NOERROR && rc != MNG_NEEDTIMERWAIT) return failed("cannot display the file");
        // Note 7.
        int32_t delay = int32_t(((rc == MNG_NEEDTIMERWAIT ? c.timer : lastTimer) + 5) / 10);
        if (rc == MNG_NEEDTIMERWAIT) lastTimer = c.timer;
        if (frames > 0 || rc == MNG_NEEDTIMERWAIT) {
            if (size_t(frames) < c.imageDelays.size() && c.ticksPerSecond > 0)
                delay = int32_t((uint64_t(c.imageDelays[size_t(frames)]) * 100 + c.ticksPerSecond / 2) / c.ticksPerSecond);
        } else {
            delay = 0;  // a still picture
        }
        if (frames == wanted || keepAll) {
            auto frame = std::make_unique<RasterImage>();
            if (!CanvasToImage(c, *frame)) return img.Fail(frame->LastErrorText());
            frame->SetFrameDuration(delay);
            frame->SetFrameIndex(frames);
            if (frames == wanted) {
                chosen = std::make_unique<RasterImage>();
                chosen->CopyFrom(*frame);
                if (!chosen->HasImage()) return img.Fail("MNG: not enough memory");
            }
            if (keepAll) {
                keptBytes += frame->DibSize() + (frame->HasAlpha() ? size_t(c.width) * c.height : 0);
                if (keptBytes > kMaxKeptBytes) return img.Fail("MNG: too many frames to keep in memory");
                kept.push_back(std::move(frame));
            }
        }
        ++frames;
        if (!img.ReportRow(frames, frameLimit)) return img.Fail("MNG: stopped");
        if (rc == MNG_NOERROR || frames >= frameLimit) break;  // note 3
        c.ticks += c.timer;
        rc = mng_display_resume(h.get());
    }
    if (!chosen) {
        return CodecFail(img, "MNG: the file has %d frame%s, frame %d was asked for", frames, frames == 1 ? "" : "s",
                         wanted + 1);
    }
    img.MoveFrom(*chosen, false);
    img.SetFormatId(kFormatMng);
    if (keepAll) {
        img.FramesCreate();
        for (auto& f : kept) {
            f->SetFrameCount(frames);
            img.FrameAdd(std::move(f));
        }
    }
    img.SetFrameCount(frames);
    img.SetFrameIndex(wanted);
    return true;
}

namespace {

struct EncodeContext {
    RasterStream* stream = nullptr;
    std::string error;
};

EncodeContext* EncodeContextOf(mng_handle h)
{
    return static_cast<EncodeContext*>(mng_get_userdata(h));
}

mng_bool MNG_DECL WriteData(mng_handle h, mng_ptr buffer, mng_uint32 size, mng_uint32p written)
{
    *written = mng_uint32(EncodeContextOf(h)->stream->Write(buffer, size));
    return *written == size ? MNG_TRUE : MNG_FALSE;
}

// One row of the frame being written (row r from the top) as RGB or RGBA.
void FrameRow(const RasterImage& f, bool alpha, int32_t r, uint8_t* out)
{
    const int32_t w = f.Width();
    const int32_t y = f.Height() - 1 - r;
    const size_t step = alpha ? 4 : 3;
    const uint8_t* a = alpha ? f.AlphaPlane() + size_t(y) * size_t(w) : nullptr;
    for (int32_t x = 0; x < w; ++x) {
        const RgbQuad q = f.PixelColorAtFast(x, y);
        uint8_t* p = out + size_t(x) * step;
        p[0] = q.rgbRed;
        p[1] = q.rgbGreen;
        p[2] = q.rgbBlue;
        if (a) p[3] = a[x];
    }
}

struct DeflateEnd {
    void operator()(z_stream* z) const { deflateEnd(z); }
};

// Note 6: the frame as zlib data in IDAT chunks of at most kIdatBytes, rows filtered with
// the Sub filter (each byte minus the same channel of the pixel to its left).
bool PutImageData(mng_handle h, const RasterImage& f, bool alpha)
{
    constexpr size_t kIdatBytes = size_t(1) << 20;
    z_stream z{};
    if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) return false;
    std::unique_ptr<z_stream, DeflateEnd> guard(&z);
    const size_t step = alpha ? 4 : 3;
    const size_t rowBytes = size_t(f.Width()) * step;
    std::vector<uint8_t> raw(rowBytes), filtered(rowBytes + 1), out(kIdatBytes);
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    auto flushChunk = [&]() {
        const size_t n = out.size() - z.avail_out;
        if (n && mng_putchunk_idat(h, mng_uint32(n), out.data()) != MNG_NOERROR) return false;
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        return true;
    };
    for (int32_t r = 0; r <= f.Height(); ++r) {
        const bool last = r == f.Height();
        if (!last) {
            FrameRow(f, alpha, r, raw.data());
            filtered[0] = 1;  // Sub
            for (size_t i = 0; i < rowBytes; ++i)
                filtered[1 + i] = uint8_t(raw[i] - (i >= step ? raw[i - step] : 0));
            z.next_in = filtered.data();
            z.avail_in = uInt(filtered.size());
        }
        for (;;) {
            const int rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            if (rc == Z_STREAM_ERROR) return false;
            if (z.avail_out == 0) {
                if (!flushChunk()) return false;
                continue;
            }
            if (last ? rc == Z_STREAM_END : z.avail_in == 0) break;
        }
    }
    return flushChunk();
}

mng_bool MNG_DECL OnWriteError(mng_handle h, mng_int32 code, mng_int8, mng_chunkid, mng_uint32, mng_int32, mng_int32,
                               mng_pchar text)
{
    EncodeContext* c = EncodeContextOf(h);
    if (c && c->error.empty()) c->error = text && *text ? text : ("error " + std::to_string(code));
    return MNG_FALSE;
}

}  // namespace

bool MngEncode(RasterImage& img, RasterStream& s)
{
    std::vector<const RasterImage*> frames;
    if (img.HasFrameArray() && img.FrameArraySize() > 1) {
        for (size_t i = 0; i < img.FrameArraySize(); ++i)
            if (const RasterImage* f = img.FrameAt(i); f && f->HasImage()) frames.push_back(f);
    }
    if (frames.empty()) frames.push_back(&img);
    int32_t width = 0, height = 0;
    bool anyAlpha = false;
    for (const RasterImage* f : frames) {
        width = std::max(width, f->Width());
        height = std::max(height, f->Height());
        anyAlpha |= f->HasAlpha();
    }

    EncodeContext c;
    c.stream = &s;
    HandlePtr h(mng_initialize(&c, Alloc, Free, MNG_NULL));
    if (!h) return img.Fail("MNG: not enough memory");
    mng_setcb_errorproc(h.get(), OnWriteError);
    mng_setcb_openstream(h.get(), OpenStream);
    mng_setcb_closestream(h.get(), CloseStream);
    mng_setcb_writedata(h.get(), WriteData);
    auto failed = [&](const char* what) {
        return CodecFail(img, "MNG: %s%s%s", what, c.error.empty() ? "" : ": ", c.error.c_str());
    };
    if (mng_create(h.get()) != MNG_NOERROR) return failed("cannot start the file");
    const bool animated = frames.size() > 1;
    mng_uint32 simplicity = MNG_SIMPLICITY_VALID | MNG_SIMPLICITY_SIMPLEFEATURES;
    if (anyAlpha) simplicity |= MNG_SIMPLICITY_TRANSPARENCY;
    if (mng_putchunk_mhdr(h.get(), mng_uint32(width), mng_uint32(height), 100, 0, mng_uint32(frames.size()), 0,
                          simplicity) != MNG_NOERROR)
        return failed("cannot write the header");
    for (size_t i = 0; i < frames.size(); ++i) {
        const RasterImage* f = frames[i];
        if (animated) {  // note 5
            const mng_uint32 delay = mng_uint32(std::max(f->FrameDuration(), 0));
            if (mng_putchunk_fram(h.get(), MNG_FALSE, MNG_FRAMINGMODE_1, 0, nullptr, MNG_CHANGEDELAY_DEFAULT, 0, 0, 0,
                                  delay, 0, MNG_BOUNDARY_ABSOLUTE, 0, 0, 0, 0, 0, nullptr) != MNG_NOERROR)
                return failed("cannot write a frame");
        }
        const bool alpha = f->HasAlpha();
        if (mng_putchunk_ihdr(h.get(), mng_uint32(f->Width()), mng_uint32(f->Height()), MNG_BITDEPTH_8,
                              alpha ? MNG_COLORTYPE_RGBA : MNG_COLORTYPE_RGB, MNG_COMPRESSION_DEFLATE,
                              MNG_FILTER_ADAPTIVE, MNG_INTERLACE_NONE) != MNG_NOERROR ||
            !PutImageData(h.get(), *f, alpha) || mng_putchunk_iend(h.get()) != MNG_NOERROR)
            return failed("cannot write the image data");
        if (!RowsDone(img, "MNG", int64_t(i) + 1, int64_t(frames.size()))) return false;
    }
    if (mng_putchunk_mend(h.get()) != MNG_NOERROR || mng_write(h.get()) != MNG_NOERROR) return failed("write error");
    return true;
}

}  // namespace kitcodec
