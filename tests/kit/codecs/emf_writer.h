// emf_writer.h: enhanced metafiles written record by record, for the tests.
//
//   Emf       records, then Bytes(): the header in front, the end-of-file record behind
//   Shapes    the tests' picture: a red rectangle and a blue line on 100 x 100
#pragma once

#include <cstdint>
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
    void Rectangle(int32_t l, int32_t t, int32_t r, int32_t b) { Record(43, {uint32_t(l), uint32_t(t), uint32_t(r), uint32_t(b)}); }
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

}  // namespace emfwriter
