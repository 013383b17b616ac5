// plenwick_preview.h: the preview area of Plenwick's dialog and its rules.
//
//   PreviewRect               a rectangle as left, top, right, bottom (right and bottom outside)
//   PreviewFitRect            where a picture of w x h goes in an area of W x H
//   IsKnownPreviewExtension   whether a path's extension is one the preview decodes
//   PlaceholderPicturePath    "无法显示.bmp" in the program's own folder
//   CPreviewStatic            the white rectangle 1011, keeping and painting the fitted picture
//
// CPlenwickDlg::ShowPreview (plenwick_preview.cpp) ties them together.
//
// Notes:
//  1. Fit, in double precision, every conversion to an integer truncating toward zero:
//     if W / H > w / h the picture is as tall as the area and centred across it:
//     left = (W - H * (w / h)) / 2, right = left + H * (w / h), top = 0, bottom = H;
//     otherwise it is as wide as the area and centred down it: v = W * (h / w),
//     top = (H - v) / 2, bottom = top + v, left = 0, right = W.
//  2. Known extensions: the first four characters of the extension (from the last period of
//     the last path element) equal ".tif", ".TIF", ".jpg", ".JPG", ".bmp" or ".BMP", so
//     ".tiff" is known and ".jpeg", ".png" and ".Jpg" are not. The empty path is unknown.
//  3. The picture is stretched without smoothing (nearest neighbour) and kept, so the area
//     paints it again whenever it is uncovered.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

struct PreviewRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const PreviewRect&, const PreviewRect&) = default;
};

// Note 1; w and h must be positive.
PreviewRect PreviewFitRect(int areaWidth, int areaHeight, int w, int h);
bool IsKnownPreviewExtension(const QString& path);
QString PlaceholderPicturePath();

class CPreviewStatic : public QWidget {
    Q_OBJECT
public:
    explicit CPreviewStatic(QWidget* parent = nullptr);

    // Clears the area to white at once.
    void Clear();
    // Keeps picture (decoded from path) for the rectangle and paints it there.
    void SetPicture(const QImage& picture, const PreviewRect& rect, const QString& path);

    bool HasPicture() const { return !m_picture.isNull(); }
    // The picture as kept: already stretched to the rectangle's size.
    const QImage& Picture() const { return m_picture; }
    PreviewRect PictureRect() const { return m_rect; }
    // The file the kept picture came from; empty while the area is blank.
    const QString& PicturePath() const { return m_path; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
    PreviewRect m_rect;
    QString m_path;
};
