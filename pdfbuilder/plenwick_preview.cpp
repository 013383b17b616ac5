// plenwick_preview.cpp: the preview area and CPlenwickDlg::ShowPreview (rules in plenwick_preview.h).
#include "pdfbuilder/plenwick_preview.h"

#include "editor/framework/raster_qimage.h"
#include "kit/raster_image.h"
#include "pdfbuilder/plenwick_dlg.h"

#include <QCoreApplication>
#include <QFile>
#include <QPainter>

// Worked example: a 400 x 300 area and a 200 x 100 picture give aspect 2; 400 / 300 is not above
// 2, so v = 200, top = 50, bottom = 250, left = 0, right = 400.
PreviewRect PreviewFitRect(int areaWidth, int areaHeight, int w, int h)
{
    // Note 1.
    const double W = areaWidth;
    const double H = areaHeight;
    const double aspect = double(w) / double(h);
    PreviewRect r{0, 0, areaWidth, areaHeight};
    if (W / H > aspect) {
        r.left = int((W - H * aspect) / 2);
        r.right = int(r.left + H * aspect);
    } else {
        const double v = W * (double(h) / double(w));
        r.top = int((H - v) / 2);
        r.bottom = int(r.top + v);
    }
    return r;
}

bool IsKnownPreviewExtension(const QString& path)
{
    // Note 2.
    const QString name = path.section(QLatin1Char('/'), -1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return false;
    const QString ext = name.mid(dot, 4);
    static const char* const kKnown[] = {".tif", ".TIF", ".jpg", ".JPG", ".bmp", ".BMP"};
    for (const char* k : kKnown)
        if (ext == QLatin1String(k)) return true;
    return false;
}

QString PlaceholderPicturePath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/无法显示.bmp");
}

CPreviewStatic::CPreviewStatic(QWidget* parent) : QWidget(parent)
{
    // paintEvent fills the whole widget white before drawing, so Qt need not erase the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CPreviewStatic::Clear()
{
    m_picture = QImage();
    m_rect = PreviewRect{};
    m_path.clear();
    // Painting at once, unlike SetPicture's deferred update, lets ShowPreview's clear show white
    // before a slow decode or an early return.
    repaint();
}

void CPreviewStatic::SetPicture(const QImage& picture, const PreviewRect& rect, const QString& path)
{
    m_picture = picture;
    m_rect = rect;
    m_path = path;
    update();
}

void CPreviewStatic::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (m_picture.isNull()) return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The kept picture already has the rectangle's size times its pixel ratio, so this draws it
    // pixel for pixel, without further scaling.
    painter.drawImage(QRect(m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top),
                      m_picture);
}

void CPlenwickDlg::ShowPreview(QString path)
{
    // The placeholder is a .bmp, so it passes the same check and goes through the same load.
    if (!IsKnownPreviewExtension(path)) path = PlaceholderPicturePath();
    RasterImage image(0);
    const int areaWidth = m_preview->width();
    const int areaHeight = m_preview->height();
    image.LoadFromFile(QFile::encodeName(path).constData(), 0);
    const int w = image.Width();
    const int h = image.Height();
    // Cleared before the checks below, so any early return leaves a white area whose PicturePath
    // is empty.
    m_preview->Clear();
    // A file no codec reads leaves the image empty: the area stays white.
    if (!image.HasImage() || w <= 0 || h <= 0) return;
    const PreviewRect r = PreviewFitRect(areaWidth, areaHeight, w, h);
    const int rw = r.right - r.left;
    const int rh = r.bottom - r.top;
    // A very narrow or short area can truncate a side to zero, which would give an empty picture.
    if (rw <= 0 || rh <= 0) return;
    // Only the stretched picture is kept (nearest neighbour, as it is painted), not the
    // full-size page, and at the screen's pixel density.
    const qreal dpr = m_preview->devicePixelRatioF();
    // Example: with a ratio of 2, a 400 x 200 rectangle keeps an 800 x 400 image, which paints at
    // 400 x 200 logical pixels.
    QImage picture = RasterToQImage(image).scaled(int(rw * dpr), int(rh * dpr), Qt::IgnoreAspectRatio,
                                                  Qt::FastTransformation);
    picture.setDevicePixelRatio(dpr);
    m_preview->SetPicture(picture, r, path);
}
