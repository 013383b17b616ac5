// text_box.cpp: DrawTextBox and its measuring (interface in text_box.h).
//
// Notes:
//  1. The font is the record's: face name, pixel height |lfHeight| (a positive height is a cell
//     height and is scaled so that the font's line height fits it; 0 keeps the engine's default
//     size), weight (0 = 400), italic, underline, strike-out. Quality 3 (non-antialiased) draws
//     hard edges; otherwise glyphs are antialiased in grey (never per colour subpixel), so the
//     mask is a plain grey level. Escapement and orientation are not applied.
//  2. Text: the record's characters up to the first 0. CR LF, and a lone CR or LF, end a line;
//     lines = 1 + the number of CR characters. The text's size: width of its widest line,
//     height = line count x the font's line height.
//  3. Italic: right += (bottom / 2) / lines. With a box: h = bottom / lines, r = h x roundradius
//     / 100, f = r x 0.29289 truncated, right += h / 3. Integer divisions truncate.
//     W = right + 2f, H = bottom + 2f.
//  4. The text is drawn white on black into the top left (right x bottom) of a W x H picture,
//     each line left-aligned, centred ((right - line width) / 2) or right-aligned in it; the
//     picture turned negative is the mask (blue byte m: 0 full text, 255 none) and, without
//     antialiasing, thresholded at 128 so that only 0 and 255 remain.
//  5. Box: x0 = x, x - W / 2 or x - W by alignment, at least 0 (no limit on the right); bottom
//     row r0 = height - y - 1; the box covers x0 .. x0 + W - 1 and rows r0 .. r0 + H - 1.
//  6. Background (with a box): column i has the corner inset e = r + 0.5 - sqrt(r^2 - (i - r)^2)
//     truncated for i <= r, e = r + 0.5 - sqrt(r^2 - k^2) truncated with k = W - i - r - 1 for
//     i >= W - r - 1, and 0 between; rows e .. H - e - 1 of the column are painted. A painted
//     pixel is old x opacity + background x (1 - opacity) per channel, truncated, when
//     0 < opacity < 1, else the background colour; its fourth byte is 0.
//  7. Text: every mask pixel (i, j) (j from the mask's bottom row) with m < 255 blends into
//     (x0 + i + f, r0 + j - f): a = m / 255 in single precision, each channel a x (old - text)
//     + text truncated (products in double); the fourth byte is 0.
#include "imageops/text/text_box.h"

#include "imageops/threshold.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

QString TextOf(const TextBoxParams& params)
{
    size_t n = 0;
    while (n < kTextBoxTextUnits && params.text[n]) ++n;
    return QString::fromUtf16(params.text, qsizetype(n));
}

int32_t CountCr(const QString& text)
{
    return int32_t(text.count(QChar(u'\r')));
}

QStringList LinesOf(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QChar(u'\r'), QChar(u'\n'));
    return t.split(QChar(u'\n'));
}

// Note 1.
QFont FontOf(const LogFont& lf)
{
    size_t n = 0;
    while (n < 32 && lf.lfFaceName[n]) ++n;
    QFont font(QString::fromUtf16(lf.lfFaceName, qsizetype(n)));
    const int weight = lf.lfWeight == 0 ? 400 : std::clamp(int(lf.lfWeight), 1, 1000);
    font.setWeight(QFont::Weight(weight));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    int strategy = QFont::NoSubpixelAntialias;
    if (lf.lfQuality == 3) strategy |= QFont::NoAntialias;
    font.setStyleStrategy(QFont::StyleStrategy(strategy));
    if (lf.lfHeight < 0) {
        font.setPixelSize(int(std::clamp(-int64_t(lf.lfHeight), int64_t(1), int64_t(4096))));
    } else if (lf.lfHeight > 0) {
        const int cell = std::min(lf.lfHeight, 4096);
        font.setPixelSize(cell);
        const int lineHeight = QFontMetrics(font).height();
        if (lineHeight > cell) font.setPixelSize(std::max(1, int(int64_t(cell) * cell / lineHeight)));
    }
    return font;
}

uint8_t Trunc(double v)
{
    return v <= 0.0 ? 0 : (v >= 255.0 ? 255 : uint8_t(v));
}

}  // namespace

void CorrectTextBoxParams(TextBoxParams& params)
{
    if (params.align != 0 && params.align != 1 && params.align != 2) params.align = 1;
    if (params.roundradius > 50) params.roundradius = 10;
    if (!(params.opacity >= 0.0f && params.opacity <= 1.0f)) params.opacity = 0.0f;
}

bool MeasureTextBox(const TextBoxParams& params, TextBoxGeometry& g)
{
    if (!QGuiApplication::instance()) return false;
    const QFont font = FontOf(params.font);
    const QFontMetrics fm(font);
    const QString text = TextOf(params);
    const QStringList lines = LinesOf(text);
    int32_t widest = 0;
    for (const QString& line : lines) widest = std::max<int32_t>(widest, fm.horizontalAdvance(line));
    g = TextBoxGeometry{};
    g.lines = 1 + CountCr(text);
    g.textWidth = widest;
    g.textHeight = int32_t(lines.size()) * fm.height();
    // Note 3.
    if (params.font.lfItalic) g.textWidth += (g.textHeight / 2) / g.lines;
    if (params.opaque) {
        const int32_t h = g.textHeight / g.lines;
        g.radius = h * int32_t(params.roundradius) / 100;
        g.inset = int32_t(double(g.radius) * 0.29289);
        g.textWidth += h / 3;
    }
    g.width = g.textWidth + 2 * g.inset;
    g.height = g.textHeight + 2 * g.inset;
    return true;
}

int32_t DrawTextBox(RasterImage& img, int32_t x, int32_t y, TextBoxParams& params, bool setAlpha)
{
    if (!img.HasImage()) return -1;
    if (!QGuiApplication::instance()) return 0;
    CorrectTextBoxParams(params);
    TextBoxGeometry g;
    if (!MeasureTextBox(params, g)) return 0;
    if (g.width <= 0 || g.height <= 0) return 1;  // nothing to draw
    // The mask is as large as the box: a box beyond the kit's pixel limit (4096 characters in a
    // 4096-pixel font reach far beyond it) is refused before the canvas takes gigabytes.
    if (uint64_t(g.width) * uint64_t(g.height) > RasterImage::kMaxPixels) return 0;

    // Note 4: the mask.
    const QFont font = FontOf(params.font);
    QImage canvas(g.width, g.height, QImage::Format_RGB32);
    if (canvas.isNull()) return 0;
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::TextAntialiasing, params.font.lfQuality != 3);
        painter.setFont(font);
        painter.setPen(Qt::white);
        const QFontMetrics fm(font);
        const QStringList lines = LinesOf(TextOf(params));
        for (qsizetype k = 0; k < lines.size(); ++k) {
            const int32_t lineWidth = fm.horizontalAdvance(lines[k]);
            int32_t left = 0;
            if (params.align == 1) left = (g.textWidth - lineWidth) / 2;
            else if (params.align == 2) left = g.textWidth - lineWidth;
            painter.drawText(QPoint(left, int(k) * fm.height() + fm.ascent()), lines[k]);
        }
    }
    RasterImage mask(g.width, g.height, 24);
    if (!mask.HasImage()) return 0;
    for (int32_t j = 0; j < g.height; ++j) {
        const QRgb* src = reinterpret_cast<const QRgb*>(canvas.constScanLine(g.height - 1 - j));
        uint8_t* dst = mask.Row(j);
        for (int32_t i = 0; i < g.width; ++i) {
            dst[3 * i] = uint8_t(qBlue(src[i]));
            dst[3 * i + 1] = uint8_t(qGreen(src[i]));
            dst[3 * i + 2] = uint8_t(qRed(src[i]));
        }
    }
    mask.Negative();
    if (!params.antialias) ThresholdLevel(mask, 128);

    // Note 5. In 64 bits: a point near the ends of an int moves the box beyond them.
    int64_t x0 = x;
    if (params.align == 1) x0 = int64_t(x) - g.width / 2;
    else if (params.align == 2) x0 = int64_t(x) - g.width;
    x0 = std::max<int64_t>(x0, 0);
    const int64_t r0 = int64_t(img.Height()) - y - 1;
    const int32_t r = g.radius, f = g.inset, W = g.width, H = g.height;

    // Note 6.
    if (params.opaque) {
        const RgbQuad bg = ColorRefToRgbQuad(params.bcolor);
        const double opacity = double(params.opacity);
        const bool blend = opacity > 0.0 && opacity < 1.0;
        for (int32_t i = 0; i < W; ++i) {
            int32_t e = 0;
            if (i <= r) {
                e = int32_t(r + 0.5 - std::sqrt(double(r) * r - double(i - r) * (i - r)));
            } else if (i >= W - r - 1) {
                const double k = double(W - i - r - 1);
                e = int32_t(r + 0.5 - std::sqrt(double(r) * r - k * k));
            }
            for (int32_t j = e; j <= H - e - 1; ++j) {
                const int64_t px = x0 + i, py = r0 + j;
                if (!img.ContainsPoint(px, py)) continue;
                RgbQuad c = bg;
                if (blend) {
                    const RgbQuad old = img.PixelColorAt(int32_t(px), int32_t(py));
                    c.rgbBlue = Trunc(old.rgbBlue * opacity + bg.rgbBlue * (1.0 - opacity));
                    c.rgbGreen = Trunc(old.rgbGreen * opacity + bg.rgbGreen * (1.0 - opacity));
                    c.rgbRed = Trunc(old.rgbRed * opacity + bg.rgbRed * (1.0 - opacity));
                }
                c.rgbReserved = 0;
                img.SetPixelColorAt(int32_t(px), int32_t(py), c, setAlpha);
            }
        }
    }

    // Note 7.
    const RgbQuad fg = ColorRefToRgbQuad(params.fcolor);
    for (int32_t j = 0; j < H; ++j)
        for (int32_t i = 0; i < W; ++i) {
            const uint8_t m = mask.PixelColorAt(i, j).rgbBlue;
            if (m == 255) continue;
            const int64_t px = x0 + i + f, py = r0 + j - f;
            if (!img.ContainsPoint(px, py)) continue;
            const double a = double(float(m) / 255.0f);
            const RgbQuad old = img.PixelColorAt(int32_t(px), int32_t(py));
            const RgbQuad c = MakeRgbQuad(uint8_t(a * (int(old.rgbRed) - int(fg.rgbRed)) + fg.rgbRed),
                                          uint8_t(a * (int(old.rgbGreen) - int(fg.rgbGreen)) + fg.rgbGreen),
                                          uint8_t(a * (int(old.rgbBlue) - int(fg.rgbBlue)) + fg.rgbBlue), 0);
            img.SetPixelColorAt(int32_t(px), int32_t(py), c, setAlpha);
        }
    return 1;
}
