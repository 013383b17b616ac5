// libjpeg_reference.h: libjpeg's own encoder called as its documentation shows, for the
// benchmarks' reference rows and for the photos they decode.
//
//   LibjpegEncodeQ90   a picture of 3-byte pixels to a JPEG in memory at quality 90 with
//                      libjpeg's defaults (4:2:0, baseline Huffman with the standard tables):
//                      what a camera or cjpeg writes
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <vector>

// order: JCS_RGB, JCS_EXT_BGR or another 3-byte layout libjpeg takes; rows top down, packed.
inline std::vector<uint8_t> LibjpegEncodeQ90(const uint8_t* pixels, int width, int height, J_COLOR_SPACE order)
{
    jpeg_compress_struct c{};
    jpeg_error_mgr e{};
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buf, &size);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = 3;
    c.in_color_space = order;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(pixels) + size_t(c.next_scanline) * size_t(width) * 3;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<uint8_t> out(buf, buf + size);
    jpeg_destroy_compress(&c);
    std::free(buf);
    return out;
}
