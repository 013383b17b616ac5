// codec_signatures.h: recognising the files of the codecs whose libraries are heavy.
//
//   IsPlaceableWmf, IsStandardWmf, IsEnhancedMetafile   metafile headers
//   IsTiffBased                                          TIFF byte-order marks (raw files too)
//   MngProbe, WmfProbe, RawProbe                         the probes of MNG, WMF/EMF and camera raw
//
// The codecs of MNG (libmng), WMF/EMF (libwmf, libemf2svg, librsvg) and camera raw (libraw) are
// built apart from the core codecs (kit/CMakeLists.txt): a program that links only the core
// still knows their files by these byte checks, in the same table order, and learns that it
// cannot decode them (codec_registry.h), instead of taking them for another format.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kitcodec {

bool IsPlaceableWmf(const uint8_t* p, size_t size);
bool IsStandardWmf(const uint8_t* p, size_t size);
bool IsEnhancedMetafile(const uint8_t* p, size_t size);
bool IsTiffBased(const uint8_t* p, size_t size);

bool MngProbe(const uint8_t* head, size_t size);
bool WmfProbe(const uint8_t* head, size_t size);
bool RawProbe(const uint8_t* head, size_t size);

}  // namespace kitcodec
