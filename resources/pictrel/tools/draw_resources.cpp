// draw_resources.cpp: draws Pictrel's toolbar strips, icons and sample pictures.
//
//   pictrel_draw_resources <resources/pictrel>   writes toolbars/*.png, icons/*.png and
//                                                samples/sample.{bmp,jpg,ico,gif,png,tif}
//
// The outputs are committed; run this again only to change them. Every glyph is drawn here
// with QPainter, and the samples are saved through our own kit (so they are files the kit
// reads back).
#include "editor/framework/raster_qimage.h"
#include "editor/app/menu_resources.h"
#include "editor/app/resource.h"
#include "kit/raster_image.h"

#include <QDir>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>

namespace {

// Shared palette of the glyphs and icons: ink for outlines and text, three accent colours, and the
// off-white of page shapes.
const QColor kInk(40, 40, 48);
const QColor kBlue(40, 90, 200);
const QColor kGreen(40, 150, 60);
const QColor kRed(200, 50, 40);
const QColor kPaper(250, 250, 240);

// A sheet outlined in ink, spanning x 3 to 12 and y 1 to 13 of the 16 x 15 cell; callers move it
// with translate, as the copy glyph does twice.
void Page(QPainter& p, QColor fill = kPaper)
{
    p.setPen(kInk);
    p.setBrush(fill);
    p.drawRect(3, 1, 9, 12);
}

void Arrow(QPainter& p, QPointF from, QPointF to, QColor c)
{
    // Draws a shaft from from to to, then a filled head at to. It leaves the pen at NoPen and the
    // brush at c, so a glyph that draws after an arrow sets its own pen first.
    p.setPen(QPen(c, 1.6));
    p.drawLine(from, to);
    // Unit direction of the shaft; the max with 1.0 keeps a zero-length arrow from dividing by
    // zero. Example: (2, 7.5) to (13, 7.5) has length 11, so d is (1, 0).
    const QPointF d = (to - from) / std::max(1.0, std::hypot(to.x() - from.x(), to.y() - from.y()));
    const QPointF n(-d.y(), d.x());
    // n is d turned a quarter turn, so the head's base lies 3.5 back along the shaft and 2.5 to
    // each side: for the example above the corners are (13, 7.5), (9.5, 10) and (9.5, 5).
    QPolygonF head{to, to - d * 3.5 + n * 2.5, to - d * 3.5 - n * 2.5};
    p.setBrush(c);
    p.setPen(Qt::NoPen);
    p.drawPolygon(head);
}

void Letters(QPainter& p, const QString& text, QColor c = kInk)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    // Three or more characters get 6 px, as in bpp and 1:1; two get 8 px; one or none get 11 px.
    // This keeps the text inside the cell.
    f.setPixelSize(text.size() > 2 ? 6 : text.size() > 1 ? 8 : 11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(c);
    // Centred in the cell at the origin, so the text lands in the current glyph only because Strip
    // has already translated the painter.
    p.drawText(QRect(0, 0, 16, 15), Qt::AlignCenter, text);
}

void Magnifier(QPainter& p, const QString& sign)
{
    // Lens of 9 px diameter at the top left with a thick handle to the lower right. Any non-empty
    // sign adds a horizontal bar in the lens, and + also adds the vertical bar.
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(QColor(220, 235, 255));
    p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    p.setPen(QPen(kInk, 2.2));
    p.drawLine(QPointF(9.5, 9.5), QPointF(14, 13.5));
    p.setPen(QPen(kBlue, 1.4));
    if (!sign.isEmpty()) {
        p.drawLine(QPointF(4, 6), QPointF(8, 6));
        if (sign == QLatin1String("+")) p.drawLine(QPointF(6, 4), QPointF(6, 8));
        if (sign == QLatin1String("1")) Letters(p, QString());
    }
}

void Swatch(QPainter& p, QColor a, QColor b)
{
    // Diagonal gradient from a at the top left of the cell to b at the bottom right, filling a
    // framed 13 x 11 box.
    QLinearGradient g(0, 0, 16, 15);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    p.setPen(kInk);
    p.setBrush(g);
    p.drawRect(1, 2, 13, 11);
}

// One 16 x 15 glyph per command id.
void DrawGlyph(QPainter& p, CommandId id)
{
    // Each glyph switches antialiasing on itself; Strip's save and restore around every call keep
    // this setting and each transform local to one cell.
    p.setRenderHint(QPainter::Antialiasing, true);
    switch (id) {
    case ID_FILE_NEW: Page(p); break;
    case ID_FILE_OPEN:
        p.setPen(kInk);
        p.setBrush(QColor(240, 200, 90));
        p.drawPolygon(QPolygon{{1, 4}, {6, 4}, {7, 5}, {14, 5}, {14, 13}, {1, 13}});
        Arrow(p, {9, 10}, {12, 2}, kGreen);
        break;
    case ID_FILE_SAVE:
    case ID_FILE_SAVE_AS:
        p.setPen(kInk);
        p.setBrush(kBlue);
        p.drawRect(1, 1, 13, 13);
        p.setBrush(Qt::white);
        p.drawRect(4, 1, 7, 5);
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(3, 9, 9, 5);
        if (id == ID_FILE_SAVE_AS) Letters(p, QStringLiteral("A"), kRed);
        break;
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_PREVIEW:
        p.setPen(kInk);
        p.setBrush(Qt::white);
        p.drawRect(4, 1, 8, 5);
        p.setBrush(QColor(170, 170, 180));
        p.drawRect(1, 6, 14, 6);
        p.setBrush(Qt::white);
        p.drawRect(4, 10, 8, 4);
        break;
    case ID_ACQUIRE:
    case ID_SELECT_SOURCE:
        p.setPen(kInk);
        p.setBrush(QColor(180, 180, 190));
        p.drawRect(1, 7, 14, 6);
        p.setBrush(QColor(120, 200, 255));
        p.drawRect(2, 4, 12, 3);
        break;
    case ID_EDIT_COPY:
        // The two translations add up: the first page sits 2 left and 1 up of its usual place, the
        // second 2 right and 2 down, so the two overlap.
        p.translate(-2, -1);
        Page(p);
        p.translate(4, 3);
        Page(p);
        break;
    case ID_EDIT_PASTE:
        p.setPen(kInk);
        p.setBrush(QColor(190, 140, 80));
        p.drawRect(1, 2, 10, 12);
        p.setBrush(kPaper);
        p.drawRect(6, 5, 8, 9);
        break;
    case ID_EDIT_UNDO: Arrow(p, {13, 10}, {3, 5}, kBlue); break;
    case ID_EDIT_REDO: Arrow(p, {3, 10}, {13, 5}, kBlue); break;
    case ID_ZOOM_IN: Magnifier(p, QStringLiteral("+")); break;
    case ID_ZOOM_OUT: Magnifier(p, QStringLiteral("-")); break;
    case ID_ZOOM_NORMAL: Letters(p, QStringLiteral("1:1"), kBlue); break;
    case ID_PREVIOUS_FRAME: Arrow(p, {13, 7.5}, {2, 7.5}, kGreen); break;
    case ID_NEXT_FRAME: Arrow(p, {2, 7.5}, {13, 7.5}, kGreen); break;
    case ID_PLAY_ANIMATION:
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawPolygon(QPolygon{{4, 2}, {13, 7}, {4, 13}});
        break;
    case ID_TOOL_MOVE:
        Arrow(p, {8, 7.5}, {1, 7.5}, kInk);
        Arrow(p, {8, 7.5}, {15, 7.5}, kInk);
        Arrow(p, {8, 7.5}, {8, 0.5}, kInk);
        Arrow(p, {8, 7.5}, {8, 14.5}, kInk);
        break;
    case ID_TOOL_SELECT:
    case ID_REMOVE_SELECTION:
        p.setPen(QPen(kInk, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(2, 2, 11, 10);
        if (id == ID_REMOVE_SELECTION) {
            p.setPen(QPen(kRed, 1.8));
            p.drawLine(3, 3, 12, 12);
            p.drawLine(12, 3, 3, 12);
        }
        break;
    case ID_TOOL_TRACKER:
        p.setPen(QPen(kInk, 1, Qt::DotLine));
        p.drawRect(3, 3, 9, 8);
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        // Four solid 3 x 3 handles at the corners of the dotted frame.
        for (QPoint c : {QPoint(1, 1), QPoint(12, 1), QPoint(1, 11), QPoint(12, 11)}) p.drawRect(QRect(c, QSize(3, 3)));
        break;
    case ID_TOOL_ZOOM: Magnifier(p, QString()); break;
    case ID_TOOL_TEXT: Letters(p, QStringLiteral("A"), kBlue); break;
    case ID_TOOL_FLOOD_FILL:
        p.setPen(kInk);
        p.setBrush(QColor(220, 220, 230));
        p.drawPolygon(QPolygon{{2, 6}, {8, 1}, {14, 7}, {8, 13}});
        p.setBrush(kBlue);
        p.drawEllipse(QRectF(11, 9, 4, 5));
        break;
    case ID_OPTIONS:
        p.setPen(QPen(kInk, 2));
        p.setBrush(QColor(200, 200, 210));
        p.drawEllipse(QRectF(3, 2.5, 10, 10));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(6, 5.5, 4, 4));
        break;
    case ID_MIRROR:
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawPolygon(QPolygon{{1, 12}, {6, 2}, {6, 12}});
        p.setBrush(QColor(150, 180, 240));
        p.drawPolygon(QPolygon{{14, 12}, {9, 2}, {9, 12}});
        break;
    case ID_FLIP:
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawPolygon(QPolygon{{2, 1}, {13, 6}, {2, 6}});
        p.setBrush(QColor(150, 180, 240));
        p.drawPolygon(QPolygon{{2, 13}, {13, 8}, {2, 8}});
        break;
    case ID_ROTATE_LEFT:
    case ID_ROTATE_RIGHT:
    case ID_ROTATE: {
        p.setPen(QPen(kBlue, 1.6));
        p.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree: the arc starts at 30 degrees and runs 280, leaving
        // an 80 degree gap around the three o'clock side.
        p.drawArc(QRectF(2.5, 2, 11, 11), 30 * 16, 280 * 16);
        const bool left = id == ID_ROTATE_LEFT;
        // Left rotation puts the head at the top left; right rotation and the plain rotate command
        // put it at the top right.
        Arrow(p, left ? QPointF(4, 3) : QPointF(12, 3), left ? QPointF(2, 1) : QPointF(14, 1), kBlue);
        if (id == ID_ROTATE) Letters(p, QStringLiteral("°"), kRed);
        break;
    }
    case ID_RESAMPLE:
        p.setPen(kInk);
        p.setBrush(Qt::NoBrush);
        p.drawRect(1, 5, 8, 8);
        p.drawRect(1, 1, 13, 12);
        Arrow(p, {5, 9}, {13, 2}, kRed);
        break;
    case ID_NEGATIVE: Swatch(p, Qt::black, Qt::white); break;
    case ID_GRAY_SCALE: Swatch(p, QColor(30, 30, 30), QColor(230, 230, 230)); break;
    case ID_THRESHOLD:
        p.fillRect(1, 2, 7, 11, Qt::black);
        p.fillRect(8, 2, 7, 11, Qt::white);
        p.setPen(kInk);
        p.drawRect(1, 2, 13, 10);
        break;
    case ID_DECREASE_BPP: Letters(p, QStringLiteral("bpp"), kRed); Arrow(p, {8, 1}, {8, 5}, kRed); break;
    case ID_INCREASE_BPP: Letters(p, QStringLiteral("bpp"), kGreen); Arrow(p, {8, 5}, {8, 1}, kGreen); break;
    case ID_LIGHTEN:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 210, 40));
        p.drawEllipse(QRectF(3, 2.5, 10, 10));
        break;
    case ID_DARKEN:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(70, 70, 110));
        p.drawEllipse(QRectF(3, 2.5, 10, 10));
        break;
    case ID_MORE_CONTRAST: Swatch(p, Qt::black, Qt::white); Letters(p, QStringLiteral("+"), kRed); break;
    case ID_LESS_CONTRAST: Swatch(p, QColor(110, 110, 110), QColor(160, 160, 160)); Letters(p, QStringLiteral("-"), kRed); break;
    case ID_MORE_SATURATION_HSL: Swatch(p, kRed, kBlue); Letters(p, QStringLiteral("H"), Qt::white); break;
    case ID_MORE_SATURATION_YUV: Swatch(p, kRed, kGreen); Letters(p, QStringLiteral("Y"), Qt::white); break;
    case ID_LESS_SATURATION: Swatch(p, QColor(170, 140, 140), QColor(140, 140, 170)); break;
    case ID_SOFTEN:
    case ID_GAUSSIAN_3X3:
    case ID_GAUSSIAN_5X5:
    case ID_BLUR:
    case ID_SELECTIVE_BLUR: {
        QRadialGradient g(8, 7.5, 7);
        g.setColorAt(0, kBlue);
        g.setColorAt(1, Qt::transparent);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(QRectF(1, 0.5, 14, 14));
        if (id == ID_GAUSSIAN_3X3) Letters(p, QStringLiteral("3"), Qt::white);
        if (id == ID_GAUSSIAN_5X5) Letters(p, QStringLiteral("5"), Qt::white);
        if (id == ID_SELECTIVE_BLUR) Letters(p, QStringLiteral("S"), Qt::white);
        break;
    }
    case ID_SHARPEN:
    case ID_UNSHARP_MASK:
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawPolygon(QPolygon{{8, 1}, {14, 13}, {2, 13}});
        if (id == ID_UNSHARP_MASK) Letters(p, QStringLiteral("U"), Qt::white);
        break;
    case ID_ERODE:
    case ID_DILATE:
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        // Erode fills the small inner block and dots the large frame; dilate swaps the two,
        // filling the large one and dotting the small one.
        p.drawRect(id == ID_ERODE ? QRect(6, 5, 4, 5) : QRect(2, 2, 12, 11));
        p.setPen(QPen(kInk, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(id == ID_ERODE ? QRect(2, 2, 12, 11) : QRect(6, 5, 4, 5));
        break;
    case ID_APP_EXIT:
        p.setPen(kInk);
        p.setBrush(QColor(160, 110, 60));
        p.drawRect(4, 1, 8, 13);
        Arrow(p, {8, 7.5}, {15, 7.5}, kRed);
        break;
    case ID_CROP:
        p.setPen(QPen(kInk, 1.6));
        p.drawPolyline(QPolygon{{4, 1}, {4, 11}, {14, 11}});
        p.drawPolyline(QPolygon{{1, 4}, {11, 4}, {11, 14}});
        break;
    case ID_CANVAS_SIZE:
        p.setPen(kInk);
        p.setBrush(Qt::white);
        p.drawRect(1, 1, 13, 12);
        p.setBrush(kBlue);
        p.drawRect(5, 4, 5, 5);
        break;
    case ID_SKEW:
        p.setPen(kInk);
        p.setBrush(QColor(150, 180, 240));
        p.drawPolygon(QPolygon{{5, 2}, {14, 2}, {10, 12}, {1, 12}});
        break;
    case ID_WINDOW_NEW:
    case ID_WINDOW_CASCADE:
    case ID_WINDOW_TILE_HORZ:
    case ID_WINDOW_TILE_VERT:
    case ID_DUPLICATE: {
        // One small window: a white body with a 2 px blue title band just inside its top edge.
        auto win = [&](QRect r) {
            p.setPen(kInk);
            p.setBrush(Qt::white);
            p.drawRect(r);
            p.fillRect(QRect(r.left() + 1, r.top() + 1, r.width() - 1, 2), kBlue);
        };
        // Horizontal tiling stacks two windows, vertical tiling sets them side by side, and every
        // other id in this group draws two overlapping cascaded windows.
        if (id == ID_WINDOW_TILE_HORZ) {
            win({1, 1, 13, 5});
            win({1, 8, 13, 5});
        } else if (id == ID_WINDOW_TILE_VERT) {
            win({1, 1, 6, 12});
            win({8, 1, 6, 12});
        } else {
            win({1, 1, 9, 8});
            win({5, 5, 9, 8});
        }
        break;
    }
    case ID_CLOSE_ALL:
        p.setPen(QPen(kRed, 2));
        p.drawLine(3, 3, 12, 12);
        p.drawLine(12, 3, 3, 12);
        break;
    case ID_COUNT_COLORS: Letters(p, QStringLiteral("#"), kBlue); break;
    case ID_DITHER:
        // Rows 2 to 12: a checkerboard in columns 1 to 10, where x plus y is even, and solid ink
        // in columns 11 to 14.
        for (int y = 2; y < 13; ++y)
            for (int x = 1; x < 15; ++x)
                if ((x + y) % 2 == 0 || x > 10) p.fillRect(x, y, 1, 1, kInk);
        break;
    default: {
        // The remaining icons of the menu strip: a small framed badge with the command's
        // initials, taken from its tooltip.
        QString tip = CommandPrompt(id).section(QLatin1Char('\n'), 1, 1);
        // With no tooltip, the id modulo 100 is used instead, so an id of 57603 gives 3.
        if (tip.isEmpty()) tip = QString::number(id % 100);
        QString initials;
        // Up to two initials, upper-cased, from the first character of each word that starts with
        // a letter or digit: a tooltip of save all copies gives SA. Empty parts are skipped, so
        // word[0] always exists.
        for (const QString& word : tip.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (initials.size() < 2 && word[0].isLetterOrNumber()) initials += word[0].toUpper();
        p.setPen(QColor(90, 100, 130));
        p.setBrush(QColor(225, 232, 245));
        // Rounded badge filling the cell, drawn before the initials so the text sits on top.
        p.drawRoundedRect(QRectF(0.5, 0.5, 15, 14), 3, 3);
        Letters(p, initials, kBlue);
        break;
    }
    }
}

QImage Strip(const std::vector<CommandId>& ids)
{
    // Zero ids are separators: they are left out of this count and skipped below, so they take no
    // cell. Example: ids A, 0, B give a 32 x 15 strip with B at x 16.
    int n = 0;
    for (CommandId id : ids)
        if (id) ++n;
    QImage strip(16 * n, 15, QImage::Format_ARGB32);
    // Transparent fill, because QImage memory starts undefined and glyphs leave most pixels
    // untouched.
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    int i = 0;
    for (CommandId id : ids) {
        if (!id) continue;
        p.save();
        // The clip keeps strokes that reach past x 16, such as arrow heads, out of the next glyph.
        // The translate lets every glyph draw in its own 0 to 16 coordinates.
        p.setClipRect(16 * i, 0, 16, 15);
        p.translate(16 * i, 0);
        DrawGlyph(p, id);
        p.restore();
        ++i;
    }
    return strip;
}

QImage Icon(int size, const std::function<void(QPainter&)>& draw)
{
    // Square ARGB image cleared to transparent, then drawn on the 16-unit grid the lambdas use,
    // scaled up: size 32 doubles every coordinate and every stroke width.
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    draw(p);
    return img;
}

// The sample picture: a landscape of our own with the program's name.
QImage Landscape(int w, int h)
{
    // Every proportion follows w and h, so the three sizes used below give the same scene. The sky
    // fill covers the whole RGB32 image, which has no alpha.
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(70, 130, 220));
    sky.setColorAt(0.6, QColor(200, 225, 250));
    p.fillRect(img.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 220, 90));
    // Sun centred at 78 percent across and 25 percent down, with a radius of 11 percent of the
    // height.
    p.drawEllipse(QPointF(w * 0.78, h * 0.25), h * 0.11, h * 0.11);
    p.setBrush(QColor(70, 140, 70));
    QPainterPath hills;
    hills.moveTo(0, h);
    hills.lineTo(0, h * 0.65);
    // Hill outline from the left edge at 65 percent height, curving to the right edge at 60
    // percent, then closed along the bottom.
    hills.cubicTo(w * 0.3, h * 0.45, w * 0.5, h * 0.8, w, h * 0.6);
    hills.lineTo(w, h);
    p.drawPath(hills);
    p.setBrush(QColor(40, 100, 50));
    // Tree trunk first, then a crown drawn over its top.
    p.drawRect(QRectF(w * 0.2, h * 0.55, w * 0.03, h * 0.2));
    p.setBrush(QColor(30, 120, 40));
    p.drawEllipse(QPointF(w * 0.215, h * 0.52), w * 0.07, h * 0.1);
    QFont f(QStringLiteral("DejaVu Serif"));
    // Text height is an eighth of the image height, but at least 10 px: 240 gives 30, 120 gives
    // 15, and 150 gives 18.
    f.setPixelSize(std::max(10, h / 8));
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(255, 255, 255));
    // Name set at the bottom right, inset 6 px from the right edge and 4 px from the bottom.
    p.drawText(img.rect().adjusted(0, 0, -6, -4), Qt::AlignRight | Qt::AlignBottom, QStringLiteral("Pictrel"));
    return img;
}

bool SaveThroughKit(const QImage& q, const QString& path, uint32_t format, int transparentIndex = -1)
{
    // Converts into the kit's own image, so the kit's encoder writes the file rather than Qt's. A
    // failed conversion returns false without writing anything.
    RasterImage img;
    if (!QImageToRaster(q, img)) return false;
    // A negative index, the default, leaves transparency unset.
    if (transparentIndex >= 0) img.SetTransparentIndex(transparentIndex);
    img.SetResolutionX(96);
    img.SetResolutionY(96);
    // encodeName gives the path in the local 8-bit file name encoding that the kit's char path
    // takes. On failure the path is printed with the kit's own error text.
    if (!img.SaveToFile(QFile::encodeName(path).constData(), format)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), img.LastErrorText());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // Set before QGuiApplication is built, so Qt loads the offscreen platform and the tool runs
    // without a display; painting text needs the application object to exist.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The argument is checked after the application exists. A missing folder exits with 2, which
    // keeps it apart from 1 for a failed write.
    if (argc < 2) {
        std::fprintf(stderr, "usage: pictrel_draw_resources <resources/pictrel>\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    // mkpath also creates root itself when it is missing.
    root.mkpath(QStringLiteral("toolbars"));
    root.mkpath(QStringLiteral("icons"));
    root.mkpath(QStringLiteral("samples"));
    // Each result is folded in with &=, so a failure does not stop the remaining writes and the
    // exit status still reports it.
    bool ok = true;
    // One strip per command id list from the resource headers, 16 px wide per non-zero id.
    ok &= Strip(Toolbar128()).save(root.filePath(QStringLiteral("toolbars/toolbar128.png")));
    ok &= Strip(Toolbar171()).save(root.filePath(QStringLiteral("toolbars/toolbar171.png")));
    ok &= Strip(MenuIcons149()).save(root.filePath(QStringLiteral("toolbars/menuicons149.png")));

    // Drawn on the 16-unit grid. It is used twice: for icons/app.png at 32 px and for the ICO
    // sample.
    auto appIcon = [](QPainter& p) {
        p.setPen(QPen(kInk, 0.8));
        p.setBrush(QColor(250, 250, 245));
        p.drawRoundedRect(QRectF(1, 1, 14, 14), 2, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(70, 130, 220));
        p.drawRect(QRectF(2.5, 2.5, 11, 7));
        p.setBrush(QColor(70, 140, 70));
        p.drawPolygon(QPolygonF{{2.5, 9.5}, {6, 5.5}, {9, 8}, {11, 6.5}, {13.5, 9.5}});
        p.setBrush(QColor(255, 210, 60));
        p.drawEllipse(QPointF(11, 4.5), 1.3, 1.3);
        p.setPen(QPen(kInk, 1.2));
        p.drawLine(QPointF(3.5, 12.5), QPointF(12.5, 12.5));
    };
    ok &= Icon(32, appIcon).save(root.filePath(QStringLiteral("icons/app.png")));          // 128
    // Page glyph with a blue block; at 16 px the grid is not scaled.
    ok &= Icon(16, [](QPainter& p) { Page(p); p.fillRect(QRect(5, 4, 5, 4), kBlue); })
              .save(root.filePath(QStringLiteral("icons/document.png")));                 // 129
    ok &= Icon(16, [](QPainter& p) {
              p.setPen(QPen(kGreen, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
              p.drawPolyline(QPolygonF{{2.5, 8.5}, {6.5, 12.5}, {13.5, 3.5}});
          }).save(root.filePath(QStringLiteral("icons/ok.png")));                           // 155
    ok &= Icon(16, [](QPainter& p) {
              p.setPen(QPen(kRed, 2.2, Qt::SolidLine, Qt::RoundCap));
              p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
              p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
          }).save(root.filePath(QStringLiteral("icons/cancel.png")));                       // 154
    ok &= Icon(16, [](QPainter& p) {
              p.setPen(Qt::NoPen);
              p.setBrush(kBlue);
              p.drawPolygon(QPolygonF{{3, 2}, {13, 8}, {3, 14}});
          }).save(root.filePath(QStringLiteral("icons/action.png")));                       // 156
    // The text tool's own OK and Cancel: the same marks on a light page.
    ok &= Icon(16, [](QPainter& p) {
              p.setPen(QPen(kInk, 0.8));
              p.setBrush(QColor(250, 250, 245));
              p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 2, 2);
              p.setPen(QPen(kGreen, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
              p.drawPolyline(QPolygonF{{3.5, 8.5}, {6.5, 11.5}, {12.5, 4.5}});
          }).save(root.filePath(QStringLiteral("icons/text_ok.png")));                      // 152
    ok &= Icon(16, [](QPainter& p) {
              p.setPen(QPen(kInk, 0.8));
              p.setBrush(QColor(250, 250, 245));
              p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 2, 2);
              p.setPen(QPen(kRed, 2.0, Qt::SolidLine, Qt::RoundCap));
              p.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
              p.drawLine(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
          }).save(root.filePath(QStringLiteral("icons/text_cancel.png")));                  // 153

    // The six samples, saved by our kit.
    const QImage big = Landscape(320, 240);
    // Threshold dithering with AvoidDither gives a flat paletted copy of the 320 x 240 scene for
    // the BMP sample.
    const QImage paletted = big.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    ok &= SaveThroughKit(paletted, root.filePath(QStringLiteral("samples/sample.bmp")), kFormatBmp);   // 131
    // JPEG and PNG take the full-colour RGB32 scene unchanged.
    ok &= SaveThroughKit(big, root.filePath(QStringLiteral("samples/sample.jpg")), kFormatJpg);       // IDR_JPG2
    // The GIF sample uses a 160 x 120 scene reduced to 8-bit indexes with Qt's default conversion
    // flags.
    ok &= SaveThroughKit(Landscape(160, 120).convertToFormat(QImage::Format_Indexed8),
                         root.filePath(QStringLiteral("samples/sample.gif")), kFormatGif);            // 136
    ok &= SaveThroughKit(big, root.filePath(QStringLiteral("samples/sample.png")), kFormatPng);       // 137
    // TIFF stays full colour at 200 x 150.
    ok &= SaveThroughKit(Landscape(200, 150), root.filePath(QStringLiteral("samples/sample.tif")), kFormatTif);  // 141
    {
        // 135: a 32 x 32 icon whose white corners are transparent.
        QImage ico = Icon(32, appIcon).convertToFormat(QImage::Format_RGB32);
        // Flattening the icon onto white turns its transparent corners into white pixels, so after
        // the paletted conversion they share a white palette entry.
        QImage withWhite(32, 32, QImage::Format_RGB32);
        withWhite.fill(Qt::white);
        QPainter p(&withWhite);
        p.drawImage(0, 0, Icon(32, appIcon));
        p.end();
        const QImage idx = withWhite.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
        int white = -1;
        for (int i = 0; i < idx.colorCount(); ++i)
            if ((idx.color(i) & 0xFFFFFF) == 0xFFFFFF) white = i;
        ok &= SaveThroughKit(idx, root.filePath(QStringLiteral("samples/sample.ico")), kFormatIco, white);
    }
    // 0 only when every strip, icon and sample was written.
    return ok ? 0 : 1;
}
