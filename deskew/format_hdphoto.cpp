// format_hdphoto.cpp: HD Photo / JPEG XR (.hdp, .wdp, .jxr) through jxrlib.
//
//   DecodeHdPhoto, EncodeHdPhotoInProcess (the helper process's side of EncodeHdPhoto)
//
// Notes:
//  1. jxrlib reads and writes through a stream object of its own; ours keeps the bytes in a
//     vector, so nothing touches the disk and the size is not bounded in advance.
//  2. Reading: 8-bit grey and 24-bit BGR pictures are copied as they are; every other pixel format
//     goes through jxrlib's converter to 24-bit RGB.
//  3. Writing: lossless (quantisation index 1); bilevel and grey pictures as 8-bit grey, others as
//     24-bit BGR; the resolution is stored.
#include "deskew/own_formats.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <JXRGlue.h>
// jxrlib's headers define min and max as macros.
#undef min
#undef max

namespace dorvane {

namespace {

struct VecStream {
    std::vector<uint8_t> bytes;
    size_t pos = 0;
};

VecStream* Vs(WMPStream* s) { return static_cast<VecStream*>(s->state.pvObj); }

ERR VsClose(WMPStream** pme)
{
    // The stream object belongs to the caller of MakeStream; jxrlib only lets go of it.
    if (pme) *pme = nullptr;
    return WMP_errSuccess;
}
Bool VsEos(WMPStream* me) { return Vs(me)->pos >= Vs(me)->bytes.size(); }
ERR VsRead(WMPStream* me, void* pv, size_t cb)
{
    // As jxrlib's own memory stream: a read past the end delivers what there is.
    VecStream* v = Vs(me);
    const size_t n = v->pos >= v->bytes.size() ? 0 : std::min(cb, v->bytes.size() - v->pos);
    if (n) std::memcpy(pv, v->bytes.data() + v->pos, n);
    v->pos += n;
    return WMP_errSuccess;
}
ERR VsWrite(WMPStream* me, const void* pv, size_t cb)
{
    VecStream* v = Vs(me);
    try {
        if (v->pos + cb > v->bytes.size()) v->bytes.resize(v->pos + cb);
    } catch (...) {
        return WMP_errOutOfMemory;
    }
    if (cb) std::memcpy(v->bytes.data() + v->pos, pv, cb);
    v->pos += cb;
    return WMP_errSuccess;
}
ERR VsSetPos(WMPStream* me, size_t off)
{
    VecStream* v = Vs(me);
    if (off > v->bytes.size()) {
        try {
            v->bytes.resize(off);
        } catch (...) {
            return WMP_errOutOfMemory;
        }
    }
    v->pos = off;
    return WMP_errSuccess;
}
ERR VsGetPos(WMPStream* me, size_t* off)
{
    *off = Vs(me)->pos;
    return WMP_errSuccess;
}

// The stream jxrlib sees (note 1). It must outlive every jxrlib object that uses it.
struct Stream {
    VecStream data;
    WMPStream ws{};
    Stream()
    {
        ws.state.pvObj = &data;
        ws.fMem = FALSE;
        ws.Close = VsClose;
        ws.EOS = VsEos;
        ws.Read = VsRead;
        ws.Write = VsWrite;
        ws.SetPos = VsSetPos;
        ws.GetPos = VsGetPos;
    }
};

struct DecoderRelease {
    void operator()(PKImageDecode* d) const { d->Release(&d); }
};
struct EncoderRelease {
    void operator()(PKImageEncode* e) const { e->Release(&e); }
};

}  // namespace

Picture DecodeHdPhoto(const uint8_t* data, size_t size)
{
    Stream stream;
    stream.data.bytes.assign(data, data + size);
    PKImageDecode* raw = nullptr;
    if (Failed(PKImageDecode_Create_WMP(&raw)) || !raw) throw PictureError("HD Photo: no decoder");
    std::unique_ptr<PKImageDecode, DecoderRelease> dec(raw);
    if (Failed(dec->Initialize(dec.get(), &stream.ws))) throw PictureError("HD Photo: not a readable file");
    I32 w = 0, h = 0;
    dec->GetSize(dec.get(), &w, &h);
    if (w < 1 || h < 1 || uint64_t(w) * uint64_t(h) > kMaxPicturePixels) throw PictureError("HD Photo: invalid image size");
    PKPixelFormatGUID fmt;
    dec->GetPixelFormat(dec.get(), &fmt);
    Float rx = 0, ry = 0;
    dec->GetResolution(dec.get(), &rx, &ry);

    Picture pic = MakeRgb24(w, h);
    // The codec writes whole macroblock rows: room for 16 extra rows.
    const bool grey = IsEqualGUID(fmt, GUID_PKPixelFormat8bppGray) != 0;
    const bool bgr = IsEqualGUID(fmt, GUID_PKPixelFormat24bppBGR) != 0;
    const U32 stride = U32(((uint64_t(w) * (grey ? 1 : 3) + 15) / 16) * 16);
    std::vector<uint8_t> buf(size_t(stride) * (size_t(h) + 16));
    PKRect rect = {0, 0, w, h};
    // Through the converter in every case (to the page's own layout when it already is grey or
    // BGR); its buffer must be aligned.
    PKFormatConverter* conv = nullptr;
    if (Failed(PKCodecFactory_CreateFormatConverter(&conv)) || !conv) throw PictureError("HD Photo: no converter");
    struct ConvRelease {
        PKFormatConverter* c;
        ~ConvRelease() { c->Release(&c); }
    } convGuard{conv};
    U8* aligned = nullptr;
    if (Failed(PKAllocAligned(reinterpret_cast<void**>(&aligned), buf.size(), 128)) || !aligned) throw std::bad_alloc();
    struct AlignedFree {
        U8* p;
        ~AlignedFree() { PKFreeAligned(reinterpret_cast<void**>(&p)); }
    } alignedGuard{aligned};
    const PKPixelFormatGUID target = grey ? GUID_PKPixelFormat8bppGray : bgr ? GUID_PKPixelFormat24bppBGR : GUID_PKPixelFormat24bppRGB;
    ERR err = conv->Initialize(conv, dec.get(), nullptr, target);
    if (!Failed(err)) err = conv->Copy(conv, &rect, aligned, stride);
    if (Failed(err)) throw PictureError("HD Photo: cannot decode");
    std::memcpy(buf.data(), aligned, buf.size());
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* s = &buf[size_t(y) * stride];
        uint8_t* d = pic.Row(y);
        for (int32_t x = 0; x < w; ++x, d += 3) {
            if (grey) {
                d[0] = d[1] = d[2] = s[x];
            } else if (bgr) {
                std::memcpy(d, s + 3 * x, 3);
            } else {
                d[0] = s[3 * x + 2];
                d[1] = s[3 * x + 1];
                d[2] = s[3 * x];
            }
        }
    }
    pic.wasGrey = grey;
    if (rx >= 1 && ry >= 1 && rx < 100000 && ry < 100000) {
        pic.xDpi = int32_t(rx + 0.5f);
        pic.yDpi = int32_t(ry + 0.5f);
    }
    return pic;
}

std::vector<uint8_t> EncodeHdPhotoInProcess(const Picture& pic)
{
    if (pic.Empty()) throw PictureError("HD Photo: no picture");
    const bool grey = pic.IsBilevel() || (pic.wasGrey && IsGreyPicture(pic));
    const int32_t W = pic.width, H = pic.height;
    const U32 stride = U32(((uint64_t(W) * (grey ? 1 : 3) + 15) / 16) * 16);
    std::vector<uint8_t> px(size_t(stride) * size_t(H));
    for (int32_t y = 0; y < H; ++y) {
        uint8_t* d = &px[size_t(y) * stride];
        if (pic.IsBilevel()) {
            for (int32_t x = 0; x < W; ++x) d[x] = pic.BitAt(x, y) ? 255 : 0;
        } else if (pic.IsGrey8()) {
            const uint8_t* s = pic.Row(y);
            for (int32_t x = 0; x < W; ++x)
                for (int c = 0; c < (grey ? 1 : 3); ++c) d[(grey ? 1 : 3) * x + c] = s[x];
        } else if (grey) {
            const uint8_t* s = pic.Row(y);
            for (int32_t x = 0; x < W; ++x) d[x] = s[3 * x];
        } else {
            std::memcpy(d, pic.Row(y), size_t(W) * 3);
        }
    }

    Stream stream;
    PKImageEncode* raw = nullptr;
    if (Failed(PKImageEncode_Create_WMP(&raw)) || !raw) throw PictureError("HD Photo: no encoder");
    std::unique_ptr<PKImageEncode, EncoderRelease> enc(raw);
    CWMIStrCodecParam scp{};
    scp.bVerbose = FALSE;
    scp.cfColorFormat = grey ? Y_ONLY : YUV_444;
    scp.bdBitDepth = BD_LONG;
    scp.bfBitstreamFormat = SPATIAL;
    scp.bProgressiveMode = TRUE;
    scp.olOverlap = OL_ONE;
    scp.cNumOfSliceMinus1H = scp.cNumOfSliceMinus1V = 0;
    scp.sbSubband = SB_ALL;
    scp.uAlphaMode = 0;
    scp.uiDefaultQPIndex = 1;  // lossless
    if (Failed(enc->Initialize(enc.get(), &stream.ws, &scp, sizeof scp)) ||
        Failed(enc->SetPixelFormat(enc.get(), grey ? GUID_PKPixelFormat8bppGray : GUID_PKPixelFormat24bppBGR)) ||
        Failed(enc->SetSize(enc.get(), W, H)) ||
        Failed(enc->SetResolution(enc.get(), Float(pic.xDpi > 0 ? pic.xDpi : 96), Float(pic.yDpi > 0 ? pic.yDpi : 96))) ||
        Failed(enc->WritePixels(enc.get(), U32(H), px.data(), stride)))
        throw PictureError("HD Photo: cannot encode");
    enc.reset();  // finishes the file
    return std::move(stream.data.bytes);
}

}  // namespace dorvane
