// file_names.cpp: FileNameFromNative, NativeFileName, OpenFileForReading (rules in file_names.h).
#include "editor/framework/file_names.h"

#include "kit/regular_file.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

// A byte that is not part of valid UTF-8 becomes the code unit U+DC00 plus the byte. ASCII bytes
// always read as themselves, so only 0x80 to 0xFF are escaped, giving U+DC80 to U+DCFF: for
// example 0xE9 becomes U+DCE9.
constexpr char16_t kEscapeBase = 0xDC00;

// The length of the valid UTF-8 sequence at p (bytes left: n), or 0 when there is none.
// The second byte's range shuts out overlong forms, surrogates and code points above U+10FFFF.
int Utf8SequenceLength(const unsigned char* p, qsizetype n)
{
    const unsigned char b = p[0];
    // A lone lead byte such as 0xC0, 0xC1 or 0xF5 to 0xFF falls through to the final else and
    // gives 0. So does a stray continuation byte 0x80 to 0xBF.
    if (b < 0x80) return 1;
    int length = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) length = 2;
    else if (b == 0xE0) length = 3, lo = 0xA0;
    else if (b == 0xED) length = 3, hi = 0x9F;
    else if (b >= 0xE1 && b <= 0xEF) length = 3;
    else if (b == 0xF0) length = 4, lo = 0x90;
    else if (b == 0xF4) length = 4, hi = 0x8F;
    else if (b >= 0xF1 && b <= 0xF3) length = 4;
    else return 0;
    // The length test comes first, so p[1] is never read past the end: a lone 0xC3 as the last
    // byte gives 0. For "é" as C3 A9, length is 2 and 0xA9 lies in 0x80..0xBF, so the result is 2.
    if (n < length || p[1] < lo || p[1] > hi) return 0;
    for (int i = 2; i < length; ++i)
        if (p[i] < 0x80 || p[i] > 0xBF) return 0;
    return length;
}

void AppendUtf8(QByteArray& out, char32_t c)
{
    // Worked example: U+00E9 takes the two-byte branch. 0xC0 | (0xE9 >> 6) gives 0xC3, and 0x80 |
    // (0xE9 & 0x3F) gives 0xA9.
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)));
        out.append(char(0x80 | ((c >> 12) & 0x3F)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

}  // namespace

QString FileNameFromNative(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    // Valid bytes are not decoded one sequence at a time. Each unbroken run is handed to
    // QString::fromUtf8 in one call when an invalid byte or the end is reached. For example,
    // "caf\xE9" appends "caf", then U+DCE9, then an empty tail.
    qsizetype run = 0;  // start of the valid UTF-8 not yet appended
    for (qsizetype i = 0; i < n;) {
        const int length = Utf8SequenceLength(p + i, n - i);
        if (length > 0) {
            i += length;
            continue;
        }
        out.append(QString::fromUtf8(bytes.constData() + run, i - run));
        out.append(QChar(char16_t(kEscapeBase + p[i])));  // note 1
        run = ++i;
    }
    out.append(QString::fromUtf8(bytes.constData() + run, n - run));
    return out;
}

// The escape range is tested before the general surrogate test because every escape is itself a
// lone low surrogate. Reversing the two would turn U+DCE9 into U+FFFD instead of the byte 0xE9. A
// valid surrogate pair is taken as one code point and skips its second unit.
QByteArray NativeFileName(const QString& name)
{
    QByteArray out;
    out.reserve(name.size());
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = name.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(name.at(i + 1).unicode())) {
            AppendUtf8(out, QChar::surrogateToUcs4(u, name.at(i + 1).unicode()));
            ++i;
        } else if (u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF) {
            out.append(char(u - kEscapeBase));  // note 1
        } else if (QChar::isSurrogate(u)) {
            AppendUtf8(out, 0xFFFD);  // note 2
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

// Only the escape range is mapped, each to the Latin-1 character of its byte, so U+DCE9 shows as
// U+00E9 "é". Everything else is copied unchanged.
QString ShownFileName(const QString& name)
{
    QString out = name;
    for (QChar& c : out)
        if (c.unicode() >= kEscapeBase + 0x80 && c.unicode() <= kEscapeBase + 0xFF) c = QChar(char16_t(c.unicode() - kEscapeBase));
    return out;
}

QString AbsoluteFileName(const QString& name)
{
    if (name.isEmpty()) return name;
    QString path = name;
    if (!name.startsWith(QLatin1Char('/'))) {
        // The working folder by its own bytes: it may be named outside UTF-8 itself.
        std::vector<char> buffer(4096);
        // getcwd fails with ERANGE when the buffer is too short. The buffer doubles from 4096
        // until a failure happens above 1 MiB. On that failure, or any other error, the name is
        // returned unchanged and still relative.
        while (!::getcwd(buffer.data(), buffer.size())) {
            if (errno != ERANGE || buffer.size() > (size_t(1) << 20)) return name;
            buffer.resize(buffer.size() * 2);
        }
        path = FileNameFromNative(QByteArray(buffer.data())) + QLatin1Char('/') + name;
    }
    // Plain text operations: ".", "..", doubled slashes.
    return QDir::cleanPath(path);
}

// Without a '/', lastIndexOf gives -1 and the whole string is returned. A trailing '/' gives an
// empty part.
QString FileNamePart(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

bool OpenFileForReading(QFile& file, const QString& name)
{
    const int fd = OpenRegularFile(NativeFileName(name).constData());
    if (fd < 0) return false;
    // With AutoCloseHandle the QFile closes fd when it is closed. When open fails, the QFile does
    // not hold the fd, so it is closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}
