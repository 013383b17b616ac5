// clipboard_image.cpp: the clipboard contents of an image and the way back.
#include "editor/document/clipboard_image.h"

#include "editor/framework/raster_qimage.h"
#include "imageops/serialized_image.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

void PutLe32(QByteArray& b, int at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = char(uint8_t(v >> (8 * i)));
}

}  // namespace

bool NeedsSerializedImage(const RasterImage& img)
{
    return img.HasImage() && (img.HasSelection() || img.HasTransparency() || img.HasAlpha());
}

QByteArray BmpFileOf(const RasterImage& img)
{
    const std::vector<uint8_t> dib = img.CopyToGlobalHandle();
    if (dib.empty()) return {};
    QByteArray file(14, '\0');
    file[0] = 'B';
    file[1] = 'M';
    const uint32_t paletteBytes = img.PaletteColorCount() * 4;
    PutLe32(file, 2, uint32_t(14 + dib.size()));
    PutLe32(file, 10, 14 + 40 + paletteBytes);
    file.append(reinterpret_cast<const char*>(dib.data()), qsizetype(dib.size()));
    return file;
}

QMimeData* ClipboardImageData(const RasterImage& img, const QString& rasterImageMime)
{
    if (!img.HasImage()) return nullptr;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kBmpMimeType), BmpFileOf(img));
    data->setImageData(RasterToQImage(img));
    if (NeedsSerializedImage(img) && !rasterImageMime.isEmpty()) {
        const std::vector<uint8_t> block = SerializeImage(img);
        data->setData(rasterImageMime,
                      QByteArray(reinterpret_cast<const char*>(block.data()), qsizetype(block.size())));
    }
    return data;
}

bool RasterImageFromClipboardData(const QMimeData& data, const QString& rasterImageMime, RasterImage& dst)
{
    if (!rasterImageMime.isEmpty() && data.hasFormat(rasterImageMime)) {
        const QByteArray block = data.data(rasterImageMime);
        if (DeserializeImage(dst, reinterpret_cast<const uint8_t*>(block.constData()), size_t(block.size())))
            return true;
    }
    if (data.hasFormat(QString::fromLatin1(kBmpMimeType))) {
        const QByteArray file = data.data(QString::fromLatin1(kBmpMimeType));
        if (file.size() > 14 && file.startsWith("BM") &&
            dst.CreateFromGlobalHandle(reinterpret_cast<const uint8_t*>(file.constData()) + 14, size_t(file.size() - 14)))
            return true;
    }
    if (data.hasImage()) {
        const QImage image = qvariant_cast<QImage>(data.imageData());
        if (QImageToRaster(image, dst)) return true;
    }
    if (!dst.LastErrorText()[0]) dst.Fail("The clipboard holds no image");
    return false;
}

bool EnhancedMetafilePasteSize(const EmfHeader& header, int64_t& width, int64_t& height)
{
    // Note 3: the bounds' units to pixels, truncated toward zero.
    constexpr double kUnitsToPixels = 0.39370078740157477;
    width = int64_t(double(int64_t(header.boundsRight) - header.boundsLeft) * kUnitsToPixels);
    height = int64_t(double(int64_t(header.boundsBottom) - header.boundsTop) * kUnitsToPixels);
    return width >= 1 && height >= 1;
}

bool RasterImageFromEnhancedMetafile(const QByteArray& bytes, RasterImage& dst)
{
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const size_t size = size_t(bytes.size());
    EmfHeader header;
    if (!ReadEmfHeader(data, size, header)) return dst.Fail("EMF: not an enhanced metafile");
    int64_t width = 0, height = 0;
    if (!EnhancedMetafilePasteSize(header, width, height)) return dst.Fail("EMF: the metafile's bounds are empty");
    // Sizes beyond 32 bits are refused by the kit's limits all the same.
    const int32_t w = int32_t(std::min<int64_t>(width, INT32_MAX));
    const int32_t h = int32_t(std::min<int64_t>(height, INT32_MAX));
    return RenderEnhancedMetafile(dst, data, size, w, h);
}

std::function<bool(QMimeData*)>& ClipboardHandOver()
{
    static std::function<bool(QMimeData*)> handOver;
    return handOver;
}

bool PutOnClipboard(QMimeData* data)
{
    if (!data) return false;
    if (const auto& handOver = ClipboardHandOver()) return handOver(data);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(data);
    // Note 4.
    return clipboard->ownsClipboard() || clipboard->mimeData() == data;
}
