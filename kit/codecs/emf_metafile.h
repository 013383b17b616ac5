// emf_metafile.h: enhanced metafiles (EMF) for callers that size the picture themselves.
//
//   EmfHeader                the header record's rectangles and counts
//   ReadEmfHeader            recognises an EMF (EMR_HEADER with the " EMF" signature) and reads
//                            its header
//   RenderEnhancedMetafile   draws a metafile stretched into a picture of a given size
//
// Files of format id 10 that hold an EMF are decoded by the WMF/EMF codec, which sizes the
// picture from the header (codec_emf.cpp, note 1). The clipboard's metafile is sized by the
// editor from the header's bounds and drawn here, so both go through the same renderer.
#pragma once

#include "kit/raster_image.h"

#include <cstddef>
#include <cstdint>

struct EmfHeader {
    // rclBounds: the area the records draw on, in the reference device's pixels (inclusive).
    int32_t boundsLeft = 0, boundsTop = 0, boundsRight = 0, boundsBottom = 0;
    // rclFrame: the picture's frame in 0.01 millimetre units (inclusive).
    int32_t frameLeft = 0, frameTop = 0, frameRight = 0, frameBottom = 0;
    uint32_t bytes = 0;    // nBytes: the whole metafile
    uint32_t records = 0;  // nRecords, the header and the end record included
    uint16_t handles = 0;  // nHandles: entries of the object table, entry 0 reserved
};

// True when data starts with an EMR_HEADER record carrying the " EMF" signature and long
// enough for the fields of EmfHeader; fills header. Checks nothing else.
bool ReadEmfHeader(const uint8_t* data, size_t size, EmfHeader& header);

// Draws the metafile's bounds stretched over a width x height picture on white and makes
// img that picture: 24 bits, format id 10 (WMF/EMF). The record stream is checked first
// (codec_emf.cpp, note 3); the size must pass the kit's decode limits. Reports progress per
// band of rows and stops when the abort flag is set. On failure img has no pixels and its
// last error says why ("EMF: ...").
bool RenderEnhancedMetafile(RasterImage& img, const uint8_t* data, size_t size, int32_t width, int32_t height);
