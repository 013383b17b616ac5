// emf_writer.h: enhanced metafiles written record by record, for the tests.
//
//   Emf       records, then Bytes(): the header in front, the end-of-file record behind
//   Shapes    the tests' picture: a red rectangle and a blue line on 100 x 100
//   PngHeader the first bytes of a PNG of any size (signature and IHDR), for embedded pictures
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace emfwriter {

inline void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// An EMF built record by record: Bytes() puts the header in front and the end record behind.
struct Emf {
    std::vector<uint8_t> records;
    uint32_t count = 0;
    uint16_t handles = 1;  // entry 0 of the object table is reserved

    void Record(uint32_t type, std::initializer_list<uint32_t> params)
    {
        Put32(records, type);
        Put32(records, 8 + 4 * uint32_t(params.size()));
        for (uint32_t v : params) Put32(records, v);
        ++count;
    }
    // A solid brush (COLORREF 0x00bbggrr) and a pen, each created and selected.
    void Brush(uint32_t colorref)
    {
        const uint32_t h = handles++;
        Record(39, {h, 0, colorref, 0});  // EMR_CREATEBRUSHINDIRECT, BS_SOLID
        Record(37, {h});                  // EMR_SELECTOBJECT
    }
    void Pen(uint32_t style, uint32_t width, uint32_t colorref)
    {
        const uint32_t h = handles++;
        Record(38, {h, style, width, 0, colorref});  // EMR_CREATEPEN
        Record(37, {h});
    }
    // A record whose body is given as bytes (padded to whole words).
    void Raw(uint32_t type, const std::vector<uint8_t>& body)
    {
        const size_t padded = (body.size() + 3) / 4 * 4;
        Put32(records, type);
        Put32(records, uint32_t(8 + padded));
        records.insert(records.end(), body.begin(), body.end());
        records.resize(records.size() + padded - body.size(), 0);
        ++count;
    }
    void Rectangle(int32_t l, int32_t t, int32_t r, int32_t b) { Record(43, {uint32_t(l), uint32_t(t), uint32_t(r), uint32_t(b)}); }
    // EMR_SETWORLDTRANSFORM: x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy.
    void WorldTransform(float m11, float m12, float m21, float m22, float dx, float dy)
    {
        std::vector<uint8_t> body;
        for (float f : {m11, m12, m21, m22, dx, dy}) {
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            Put32(body, bits);
        }
        Raw(35, body);
    }
    void Ellipse(int32_t l, int32_t t, int32_t r, int32_t b) { Record(42, {uint32_t(l), uint32_t(t), uint32_t(r), uint32_t(b)}); }
    // EMR_POLYGON16 or EMR_POLYLINE16 through the points (x, y pairs).
    void Poly16(uint32_t type, const std::vector<int16_t>& xy)
    {
        std::vector<uint8_t> body(16, 0);  // bounds: not read by the renderer
        Put32(body, uint32_t(xy.size() / 2));
        for (int16_t v : xy) {
            body.push_back(uint8_t(uint16_t(v)));
            body.push_back(uint8_t(uint16_t(v) >> 8));
        }
        Raw(type, body);
    }
    // EMR_STRETCHDIBITS: a bitmap (header of 40 bytes, then its bits) stretched over (x, y, w, h).
    // compression 5 (BI_PNG) carries a PNG file as its bits.
    void StretchDib(int32_t x, int32_t y, int32_t w, int32_t h, int32_t bmWidth, int32_t bmHeight, uint16_t bpp,
                    uint32_t compression, const std::vector<uint8_t>& bits)
    {
        std::vector<uint8_t> body;
        for (int32_t v : {x, y, x + w, y + h, x, y, 0, 0, bmWidth, bmHeight}) Put32(body, uint32_t(v));
        const uint32_t offBmi = 8 + 40 + 32;  // from the record's start
        for (uint32_t v : {offBmi, 40u, offBmi + 40, uint32_t(bits.size()), 0u, 0x00CC0020u, uint32_t(w), uint32_t(h)})
            Put32(body, v);
        for (uint32_t v : {40u, uint32_t(bmWidth), uint32_t(bmHeight)}) Put32(body, v);
        body.push_back(1);  // planes
        body.push_back(0);
        body.push_back(uint8_t(bpp));
        body.push_back(uint8_t(bpp >> 8));
        for (uint32_t v : {compression, uint32_t(bits.size()), 0u, 0u, 0u, 0u}) Put32(body, v);
        body.insert(body.end(), bits.begin(), bits.end());
        Raw(81, body);
    }
    void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
        Record(27, {uint32_t(x0), uint32_t(y0)});  // EMR_MOVETOEX
        Record(54, {uint32_t(x1), uint32_t(y1)});  // EMR_LINETO
    }

    // Header of 108 bytes: bounds in device pixels, frame in 0.01 mm, a reference device of
    // 1024 x 768 pixels on 270 x 203 mm.
    std::vector<uint8_t> Bytes(std::initializer_list<int32_t> bounds, std::initializer_list<int32_t> frame)
    {
        std::vector<uint8_t> body = records;
        Put32(body, 14);  // EMR_EOF
        Put32(body, 20);
        Put32(body, 0);
        Put32(body, 16);
        Put32(body, 20);
        std::vector<uint8_t> out;
        Put32(out, 1);
        Put32(out, 108);
        for (int32_t v : bounds) Put32(out, uint32_t(v));
        for (int32_t v : frame) Put32(out, uint32_t(v));
        Put32(out, 0x464D4520);  // " EMF"
        Put32(out, 0x10000);
        Put32(out, uint32_t(108 + body.size()));
        Put32(out, count + 2);
        Put32(out, handles);  // nHandles and the reserved word
        for (uint32_t v : {0u, 0u, 0u, 1024u, 768u, 270u, 203u, 0u, 0u, 0u, 270000u, 203000u}) Put32(out, v);
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }
};

// A red rectangle without outline from (10, 10) to (50, 30) and a blue line 3 pixels wide
// across at y = 80 (rows 79 and 80 fully), on a 100 x 100 picture (frame 26.46 mm = 100 pixels at 96 dpi).
inline std::vector<uint8_t> Shapes()
{
    Emf emf;
    emf.Brush(0x000000FF);
    emf.Pen(5, 0, 0);  // PS_NULL
    emf.Rectangle(10, 10, 50, 30);
    emf.Pen(0x10000, 3, 0x00FF0000);  // PS_GEOMETRIC: a cosmetic pen is one pixel wide
    emf.Line(0, 80, 100, 80);
    return emf.Bytes({0, 0, 100, 100}, {0, 0, 2646, 2646});
}

// A PNG's signature and header chunk for a picture of width x height, 8-bit RGB (the CRC is
// not checked by the reader of sizes).
inline std::vector<uint8_t> PngHeader(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (uint32_t v : {width, height})
        for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
    for (uint8_t v : {8, 2, 0, 0, 0, 0, 0, 0, 0}) out.push_back(v);  // depth, colour, methods, CRC
    return out;
}

}  // namespace emfwriter
