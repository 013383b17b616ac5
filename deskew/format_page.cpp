// format_page.cpp: the page writers, PostScript, EPS and PDF.
//
//   EncodePostScript, EncodePdf
//
// Notes:
//  1. One page exactly the size of the picture at its resolution: width in points is
//     W x 72 / xDpi (72 dpi when the resolution is unknown), likewise the height.
//  2. Bilevel pictures are stored as 1-bit grey samples (1 = white, as the picture's bits), grey
//     pictures as 8-bit grey, others as 8-bit RGB; rows top first, padded to whole bytes, the data
//     deflated into a zlib stream (libdeflate, level 6). PostScript carries it ASCII85-encoded
//     (LanguageLevel 3 for the Flate filter).
#include "deskew/own_formats.h"
#include "kit/zlib_block.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <cstdio>
#include <string>

namespace dorvane {

namespace {

// Sample layout shared by both page writers: bits is 1 or 8, channels is 1 or 3, and every row
// starts on a byte boundary.
struct PageImage {
    int bits = 8;
    int channels = 1;
    std::vector<uint8_t> samples;  // rows top first, whole bytes
};

// Copies the picture into the layout of note 2 and passes each finished row to usedUp, so that row
// can be released when consume is set.
PageImage Samples(const Picture& pic, bool consume)  // note 2
{
    PageImage img;
    const int32_t W = pic.width, H = pic.height;
    TopRowsUsedUp usedUp(pic, consume);
    if (pic.IsBilevel()) {
        img.bits = 1;
        // Bilevel rows are copied byte for byte, padding bits included; a width of 10 gives (10 +
        // 7) / 8 = 2 bytes a row.
        const size_t rowBytes = size_t((W + 7) / 8);
        img.samples.resize(rowBytes * size_t(H));
        for (int32_t y = 0; y < H; ++y) {
            std::copy(pic.Row(y), pic.Row(y) + rowBytes, &img.samples[size_t(y) * rowBytes]);
            usedUp.Done(y);
        }
        return img;
    }
    // One channel only when the picture is marked grey and passes IsGreyPicture; an 8-bit grey
    // picture not marked grey still gets three channels, each a copy of its one byte.
    img.channels = pic.wasGrey && IsGreyPicture(pic) ? 1 : 3;
    img.samples.reserve(size_t(W) * size_t(H) * size_t(img.channels));
    const int step = pic.IsGrey8() ? 1 : 3;  // a grey pixel's three channels are its one byte
    // In 24-bit pixels s[0] is blue, s[1] green and s[2] red, so pushing s[r], s[g], s[0] writes
    // them in RGB order; for 8-bit grey both indices are 0.
    const int g = pic.IsGrey8() ? 0 : 1, r = pic.IsGrey8() ? 0 : 2;
    for (int32_t y = 0; y < H; ++y) {
        const uint8_t* s = pic.Row(y);
        for (int32_t x = 0; x < W; ++x, s += step) {
            if (img.channels == 1) {
                img.samples.push_back(s[0]);
            } else {
                img.samples.push_back(s[r]);
                img.samples.push_back(s[g]);
                img.samples.push_back(s[0]);
            }
        }
        usedUp.Done(y);
    }
    return img;
}

// Compresses at level 6 into a zlib stream and raises PictureError if compression fails.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& in)
{
    std::vector<uint8_t> out;
    if (!kitz::ZlibCompress(in.data(), in.size(), 6, out)) throw PictureError("deflate failed");
    return out;
}

// Each 4-byte group becomes 5 base-85 digits offset from '!', and an all-zero group becomes the
// single 'z'; the output ends with the "~>" marker that ends the ASCII85Decode filter.
std::string Ascii85(const std::vector<uint8_t>& in)
{
    std::string out;
    out.reserve(in.size() * 5 / 4 + in.size() / 64 + 16);
    size_t col = 0;
    const auto put = [&](char c) {
        out.push_back(c);
        // A newline is inserted after every 72 characters, counted across groups, so no output
        // line grows long.
        if (++col == 72) {
            out.push_back('\n');
            col = 0;
        }
    };
    size_t i = 0;
    for (; i + 4 <= in.size(); i += 4) {
        uint32_t v = uint32_t(in[i]) << 24 | uint32_t(in[i + 1]) << 16 | uint32_t(in[i + 2]) << 8 | in[i + 3];
        if (v == 0) {
            put('z');
            continue;
        }
        char c[5];
        for (int k = 4; k >= 0; --k) {
            c[k] = char('!' + v % 85);
            v /= 85;
        }
        for (char ch : c) put(ch);
    }
    // A tail of 1 to 3 bytes is padded with zeros and only rest + 1 digits are written: 2 bytes
    // give 3 characters. The 'z' shortcut is not applied to the tail.
    if (const size_t rest = in.size() - i) {
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k) v = v << 8 | (k < rest ? in[i + k] : 0);
        char c[5];
        for (int k = 4; k >= 0; --k) {
            c[k] = char('!' + v % 85);
            v /= 85;
        }
        for (size_t k = 0; k < rest + 1; ++k) put(c[k]);
    }
    out += "~>\n";
    return out;
}

// Written with to_chars: the host may have set a locale whose decimal mark is a comma, which
// would corrupt the page description.
std::string Num(double v)
{
    char buf[64];
    // Fixed notation with four decimals, then trailing zeros and a bare point are stripped: 612.5
    // becomes "612.5000" and then "612.5", and 612 becomes "612". A failed conversion writes "0".
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
    std::string s = ec == std::errc() ? std::string(buf, end) : std::string("0");
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

void PageSize(const Picture& pic, double& wpt, double& hpt)  // note 1
{
    // A resolution of zero or less counts as 72 dpi, so one pixel is one point; 2550 pixels at 300
    // dpi give 2550 × 72 / 300 = 612 points.
    const double xd = pic.xDpi > 0 ? pic.xDpi : 72.0, yd = pic.yDpi > 0 ? pic.yDpi : 72.0;
    wpt = pic.width * 72.0 / xd;
    hpt = pic.height * 72.0 / yd;
}

}  // namespace

// EPS output leaves out the page count, the page-device setup, showpage and the trailer;
// everything else is shared with plain PostScript.
std::vector<uint8_t> EncodePostScript(const Picture& pic, bool encapsulated, bool consume)
{
    if (pic.Empty()) throw PictureError("PostScript: no picture");
    double wpt, hpt;
    PageSize(pic, wpt, hpt);
    const PageImage img = Samples(pic, consume);
    const std::string w = std::to_string(pic.width), h = std::to_string(pic.height);
    std::string s;
    s += encapsulated ? "%!PS-Adobe-3.0 EPSF-3.0\n" : "%!PS-Adobe-3.0\n";
    s += "%%Creator: Dorvane\n";
    // The integer box is rounded up so it contains the exact box: a width of 612.48 points gives
    // 613.
    s += "%%BoundingBox: 0 0 " + std::to_string(int64_t(std::ceil(wpt))) + " " + std::to_string(int64_t(std::ceil(hpt))) + "\n";
    s += "%%HiResBoundingBox: 0 0 " + Num(wpt) + " " + Num(hpt) + "\n";
    s += "%%LanguageLevel: 3\n";
    if (!encapsulated) s += "%%Pages: 1\n";
    s += "%%EndComments\n";
    if (!encapsulated) s += "%%Page: 1 1\n<< /PageSize [" + Num(wpt) + " " + Num(hpt) + "] >> setpagedevice\n";
    // The scale makes the unit square cover the page; the image operator then draws into that unit
    // square.
    s += "gsave\n" + Num(wpt) + " " + Num(hpt) + " scale\n";
    s += img.channels == 1 ? "/DeviceGray setcolorspace\n" : "/DeviceRGB setcolorspace\n";
    // The ImageMatrix maps width × height samples onto the unit square with y flipped, so the
    // first row is drawn at the top. Decode [0 1] makes sample 0 black and 1 white.
    s += "<< /ImageType 1 /Width " + w + " /Height " + h + " /BitsPerComponent " + std::to_string(img.bits) +
         (img.channels == 1 ? " /Decode [0 1]" : " /Decode [0 1 0 1 0 1]") + " /ImageMatrix [" + w + " 0 0 -" + h +
         " 0 " + h + "]\n   /DataSource currentfile /ASCII85Decode filter /FlateDecode filter >> image\n";
    // The image reads its data straight from the file after the image operator, up to the "~>"
    // written by Ascii85.
    s += Ascii85(Deflate(img.samples));
    s += "grestore\n";
    if (!encapsulated) s += "showpage\n%%Trailer\n";
    s += "%%EOF\n";
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Writes objects 1 to 5 in order and records each object's starting byte just before it, so
// offsets[i] belongs to object i + 1.
std::vector<uint8_t> EncodePdf(const Picture& pic, bool consume)
{
    if (pic.Empty()) throw PictureError("PDF: no picture");
    double wpt, hpt;
    PageSize(pic, wpt, hpt);
    const PageImage img = Samples(pic, consume);
    const std::vector<uint8_t> data = Deflate(img.samples);

    std::vector<uint8_t> out;
    std::vector<size_t> offsets;
    const auto put = [&](const std::string& t) { out.insert(out.end(), t.begin(), t.end()); };
    // The second line holds bytes above 127, which marks the file as binary to readers.
    put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    offsets.push_back(out.size());
    put("1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    offsets.push_back(out.size());
    put("2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n");
    offsets.push_back(out.size());
    put("3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + Num(wpt) + " " + Num(hpt) +
        "] /Resources << /XObject << /Im0 4 0 R >> >> /Contents 5 0 R >>\nendobj\n");
    offsets.push_back(out.size());
    // Length is the size of the deflated data written next, unencoded.
    put("4 0 obj\n<< /Type /XObject /Subtype /Image /Width " + std::to_string(pic.width) + " /Height " +
        std::to_string(pic.height) + " /ColorSpace " + (img.channels == 1 ? "/DeviceGray" : "/DeviceRGB") +
        " /BitsPerComponent " + std::to_string(img.bits) + " /Filter /FlateDecode /Length " +
        std::to_string(data.size()) + " >>\nstream\n");
    out.insert(out.end(), data.begin(), data.end());
    put("\nendstream\nendobj\n");
    // The cm matrix scales the image's unit square to the full page size in points.
    const std::string content = "q " + Num(wpt) + " 0 0 " + Num(hpt) + " 0 0 cm /Im0 Do Q\n";
    offsets.push_back(out.size());
    put("5 0 obj\n<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream\nendobj\n");
    const size_t xref = out.size();
    // Entry 0 is the free head with generation 65535. Each entry, including those written by
    // snprintf, is exactly 20 bytes: 10 digits, space, 5 digits, space, 'n', space, newline.
    put("xref\n0 6\n0000000000 65535 f \n");
    for (size_t off : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        put(line);
    }
    // Size 6 counts entry 0 plus the five objects; startxref gives the byte position of the xref
    // keyword.
    put("trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
    return out;
}

}  // namespace dorvane
