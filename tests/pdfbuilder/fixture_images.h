// fixture_images.h: small JPEG and TIFF files written by the tests (and the benchmark).
//
//   TempDir            a folder removed with everything in it when the object goes
//   ReadFileBytes, WriteFileBytes
//   JpegSpec, WriteJpeg        libjpeg-written JPEG files (grey, RGB, Adobe CMYK, progressive)
//   TiffSpec, WriteTiff        libtiff-written TIFF files of every route of the PDF layer,
//                              returning the first image's samples as written
//   WriteTiffWithCutStrip      a TIFF whose second strip lies partly beyond the end of the file
//   WriteTiffWithDamagedData   a TIFF whose data is all there but garbled in its first strip or tile
//   ExpectedPdfRows            those samples in the layout the PDF layer writes
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    // Names of the entries in the folder (no "." or "..").
    std::vector<std::string> Entries() const;

private:
    std::string m_path;
};

std::vector<uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

struct JpegSpec {
    int width = 64;
    int height = 48;
    int components = 3;     // 1 grey, 3 RGB, 4 CMYK (libjpeg adds the Adobe marker)
    bool progressive = false;
    bool arithmetic = false;
    int quality = 85;
    unsigned seed = 1;      // varies the content
};
void WriteJpeg(const std::string& path, const JpegSpec& spec);

struct TiffSpec {
    uint32_t width = 40;
    uint32_t height = 30;
    uint16_t photometric = 1;   // PHOTOMETRIC_MINISBLACK
    uint16_t bitsPerSample = 8;
    uint16_t samplesPerPixel = 1;
    uint16_t extraSamples = 0;  // of samplesPerPixel, unassociated alpha
    uint16_t compression = 1;   // COMPRESSION_NONE
    uint16_t planar = 1;        // PLANARCONFIG_CONTIG
    uint32_t rowsPerStrip = 0;  // 0: the whole image in one strip
    uint32_t tileSize = 0;      // > 0: tiled with square tiles of this size
    int pages = 1;
    unsigned seed = 1;
    uint16_t orientation = 1;   // ORIENTATION_TOPLEFT
};

// Samples of the first page, contiguous per pixel, rows top to bottom as stored;
// packed rows for sub-byte depths, native-order uint16 for 16 bits (as bytes).
struct TiffContent {
    std::vector<uint8_t> samples;
    std::vector<uint16_t> palette;  // 3 * 2^bps entries (R..., G..., B...) for palette images
};
TiffContent WriteTiff(const std::string& path, const TiffSpec& spec);

// An uncompressed 8-bit grey TIFF in two strips whose directory comes first and whose
// second strip is cut short: libtiff opens it and fails only when reading those rows.
void WriteTiffWithCutStrip(const std::string& path, uint32_t width, uint32_t height);

// spec written by WriteTiff, then the middle half of its first strip or tile (or only its last
// four bytes, a Deflate stream's checksum) changed: the directory and the data's extent are
// sound, the compressed data is not.
void WriteTiffWithDamagedData(const std::string& path, const TiffSpec& spec, bool lastFourBytesOnly = false);

// The rows the PDF layer writes for the Rows route of spec: extra samples dropped,
// 16-bit samples cut to their high byte.
std::vector<uint8_t> ExpectedPdfRows(const TiffSpec& spec, const TiffContent& content);
