// format_dicom.cpp: DICOM pictures (.dcm, .dic) through GDCM.
//
//   DecodeDicom
//
// Notes:
//  1. The first frame is read. Palette colour becomes RGB through its lookup table, YBR forms
//     become RGB, planar samples are interleaved (GDCM's own filters).
//  2. Grey samples of any depth (8 to 32 bits, signed or not) are stretched linearly from the
//     frame's smallest to its largest value onto 0..255; MONOCHROME1 (white is 0) is inverted.
//     Colour samples deeper than 8 bits keep their top 8 bits.
//  3. GDCM reads from a copy of the bytes in a string stream; it raises nothing, failures are
//     reported by its results.
#include "deskew/own_formats.h"

#include <gdcmImage.h>
#include <gdcmImageApplyLookupTable.h>
#include <gdcmImageChangePhotometricInterpretation.h>
#include <gdcmImageChangePlanarConfiguration.h>
#include <gdcmImageReader.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

namespace dorvane {

namespace {

template <class T>
void GreyFrame(const char* raw, size_t count, std::vector<double>& out)
{
    out.resize(count);
    for (size_t i = 0; i < count; ++i) {
        T v;
        std::memcpy(&v, raw + i * sizeof(T), sizeof(T));
        out[i] = double(v);
    }
}

}  // namespace

Picture DecodeDicom(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    gdcm::ImageReader reader;
    reader.SetStream(in);
    if (!reader.Read()) throw PictureError("DICOM: cannot read the file");
    gdcm::Image image = reader.GetImage();
    const unsigned* dims = image.GetDimensions();
    const uint64_t w = dims[0], h = dims[1];
    if (w < 1 || h < 1 || w * h > kMaxPicturePixels) throw PictureError("DICOM: invalid image size");

    // Note 1.
    using PI = gdcm::PhotometricInterpretation;
    if (image.GetPhotometricInterpretation() == PI::PALETTE_COLOR) {
        gdcm::ImageApplyLookupTable lut;
        lut.SetInput(image);
        if (!lut.Apply()) throw PictureError("DICOM: cannot apply the palette");
        image = lut.GetOutput();
    }
    const PI::PIType pi = image.GetPhotometricInterpretation();
    if (pi == PI::YBR_FULL || pi == PI::YBR_FULL_422 || pi == PI::YBR_PARTIAL_422 || pi == PI::YBR_PARTIAL_420 ||
        pi == PI::YBR_ICT || pi == PI::YBR_RCT) {
        gdcm::ImageChangePhotometricInterpretation change;
        change.SetInput(image);
        change.SetPhotometricInterpretation(PI::RGB);
        if (change.Change()) image = change.GetOutput();
    }
    if (image.GetPixelFormat().GetSamplesPerPixel() == 3 && image.GetPlanarConfiguration() == 1) {
        gdcm::ImageChangePlanarConfiguration planar;
        planar.SetInput(image);
        planar.SetPlanarConfiguration(0);
        if (!planar.Change()) throw PictureError("DICOM: cannot interleave the samples");
        image = planar.GetOutput();
    }

    const gdcm::PixelFormat pf = image.GetPixelFormat();
    const unsigned samples = pf.GetSamplesPerPixel();
    const unsigned bytesPer = (pf.GetBitsAllocated() + 7) / 8;
    if ((samples != 1 && samples != 3) || bytesPer < 1 || bytesPer > 4) throw PictureError("DICOM: unsupported pixel layout");
    const size_t frameBytes = size_t(w) * size_t(h) * samples * bytesPer;
    const size_t total = image.GetBufferLength();
    if (total < frameBytes) throw PictureError("DICOM: pixel data too short");
    std::vector<char> buf(total);
    if (!image.GetBuffer(buf.data())) throw PictureError("DICOM: cannot decode the pixel data");

    Picture pic = MakeRgb24(int32_t(w), int32_t(h));
    if (samples == 3) {
        for (uint64_t y = 0; y < h; ++y) {
            uint8_t* d = pic.Row(int32_t(y));
            for (uint64_t x = 0; x < w; ++x, d += 3)
                for (int c = 0; c < 3; ++c) {
                    const size_t i = ((y * w + x) * 3 + size_t(c)) * bytesPer;
                    d[2 - c] = uint8_t(buf[i + bytesPer - 1]);  // little-endian: the top byte (note 2)
                }
        }
    } else {
        // Note 2.
        std::vector<double> v;
        const size_t n = size_t(w) * size_t(h);
        const bool sign = pf.GetPixelRepresentation() == 1;
        switch (bytesPer) {
        case 1: sign ? GreyFrame<int8_t>(buf.data(), n, v) : GreyFrame<uint8_t>(buf.data(), n, v); break;
        case 2: sign ? GreyFrame<int16_t>(buf.data(), n, v) : GreyFrame<uint16_t>(buf.data(), n, v); break;
        default: sign ? GreyFrame<int32_t>(buf.data(), n, v) : GreyFrame<uint32_t>(buf.data(), n, v); break;
        }
        const auto [mn, mx] = std::minmax_element(v.begin(), v.end());
        const double lo = *mn, range = *mx - *mn;
        const bool invert = pi == PI::MONOCHROME1;
        for (uint64_t y = 0; y < h; ++y) {
            uint8_t* d = pic.Row(int32_t(y));
            for (uint64_t x = 0; x < w; ++x, d += 3) {
                const double t = range > 0 ? (v[y * w + x] - lo) / range : 0.0;
                uint8_t g = uint8_t(std::lround(t * 255.0));
                if (invert) g = uint8_t(255 - g);
                d[0] = d[1] = d[2] = g;
            }
        }
        pic.wasGrey = true;
    }
    return pic;
}

}  // namespace dorvane
