// palette_files.cpp: reading RIFF and JASC palettes, writing RIFF palettes.
#include "editor/formats/palette_files.h"

#include "editor/framework/file_names.h"
#include "kit/safe_file.h"

#include <QFile>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

constexpr qint64 kMaxJascBytes = 1 << 20;  // a 256-entry JASC text is a few kilobytes

void PutU16(QByteArray& out, uint32_t v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

void PutU32(QByteArray& out, uint32_t v)
{
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

// Rule 2; count is the file's count. Returns the number of entries to read, or -1 when the
// file is refused.
int ApplyCountRule(int64_t count, int size, PaletteReadResult& result)
{
    if (count > 256) {
        result.status = PaletteFileRead::TooManyColors;
        return -1;
    }
    if (count != size) result.countMismatch = true;
    return int(std::min<int64_t>(count, size));
}

PaletteReadResult ReadRiff(QFile& file, RgbQuad* palette, int size)
{
    PaletteReadResult result;
    uchar countBytes[2];
    if (!file.seek(22) || file.read(reinterpret_cast<char*>(countBytes), 2) != 2) {
        result.status = PaletteFileRead::UnknownContents;  // rule 3
        return result;
    }
    const int n = ApplyCountRule(countBytes[0] | (countBytes[1] << 8), size, result);
    if (n < 0) return result;
    const QByteArray entries = file.read(qint64(std::max(n, 0)) * 4);
    for (int i = 0; i < n && qsizetype(i) * 4 + 4 <= entries.size(); ++i) {
        const auto* e = reinterpret_cast<const uint8_t*>(entries.constData()) + size_t(i) * 4;
        palette[i] = MakeRgbQuad(e[0], e[1], e[2], e[3]);
    }
    result.status = PaletteFileRead::Read;
    return result;
}

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// atoi over [p, end): blanks, a sign, digits; wraps modulo 2^32 (only the low byte is used
// for components; the count saturates below).
int64_t ParseNumber(const char*& p, const char* end)
{
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    int64_t value = 0;
    while (p < end && *p >= '0' && *p <= '9') {
        value = std::min<int64_t>(value * 10 + (*p - '0'), int64_t(1) << 40);
        ++p;
    }
    return negative ? -value : value;
}

PaletteReadResult ReadJasc(QFile& file, RgbQuad* palette, int size)
{
    PaletteReadResult result;
    result.status = PaletteFileRead::Read;
    const QByteArray text = file.read(kMaxJascBytes);
    const char* p = text.constData();
    const char* end = p + text.size();
    if (p == end) return result;  // rule 5
    auto skipLine = [&] {
        while (p < end && *p != '\n') ++p;
        if (p < end) ++p;
    };
    skipLine();  // the rest of "JASC-PAL"
    skipLine();  // the version
    int64_t count = 0;
    if (p < end) {
        const char* lineEnd = std::find(p, end, '\n');
        const char* q = p;
        count = ParseNumber(q, lineEnd);
        p = lineEnd < end ? lineEnd + 1 : end;
    }
    const int n = ApplyCountRule(count, size, result);
    if (n < 0) return result;
    for (int i = 0; i < n; ++i) {
        uint8_t components[3];
        int got = 0;
        for (; got < 3; ++got) {
            while (p < end && IsSeparator(*p)) ++p;
            if (p == end) break;
            const char* tokenEnd = p;
            while (tokenEnd < end && !IsSeparator(*tokenEnd)) ++tokenEnd;
            const char* q = p;
            components[got] = uint8_t(uint64_t(ParseNumber(q, tokenEnd)) & 0xFF);
            p = tokenEnd;
        }
        if (got > 0) palette[i].rgbRed = components[0];
        if (got > 1) palette[i].rgbGreen = components[1];
        if (got > 2) palette[i].rgbBlue = components[2];
        if (got < 3) break;
    }
    return result;
}

}  // namespace

PaletteReadResult ReadPaletteFile(const QString& path, RgbQuad* palette, int size)
{
    QFile file(path);
    if (!OpenFileForReading(file, path)) return {};  // a FIFO or device typed as the name is refused
    const QByteArray magic = file.read(4);
    if (magic == "JASC") return ReadJasc(file, palette, size);
    if (magic == "RIFF") return ReadRiff(file, palette, size);
    PaletteReadResult result;
    result.status = PaletteFileRead::UnknownContents;
    return result;
}

bool WriteRiffPalette(const QString& path, const RgbQuad* palette, int count)
{
    if (count < 0 || count > 256) return false;
    const uint32_t n = uint32_t(count);
    QByteArray bytes("RIFF");
    PutU32(bytes, 4 * n + 20);
    bytes.append("PAL data");
    PutU32(bytes, 4 * n + 8);
    PutU16(bytes, 0x0300);
    PutU16(bytes, n);
    for (uint32_t i = 0; i < n; ++i) {
        bytes.append(char(palette[i].rgbRed));
        bytes.append(char(palette[i].rgbGreen));
        bytes.append(char(palette[i].rgbBlue));
        bytes.append(char(palette[i].rgbReserved));
    }
    PutU32(bytes, 0);
    // Written whole beside the target and renamed over it (kit/safe_file.h): a failed write
    // leaves an old file as it was.
    return WriteFileSafely(QFile::encodeName(path).constData(), bytes.constData(), size_t(bytes.size()));
}
