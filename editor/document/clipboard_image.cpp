// clipboard_image.cpp: the clipboard contents of an image and the way back.
#include "editor/document/clipboard_image.h"

#include "editor/framework/raster_qimage.h"
#include "imageops/serialized_image.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace {

void PutLe32(QByteArray& b, int at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = char(uint8_t(v >> (8 * i)));
}

// Note 6: an uninitialised buffer for a whole picture; std::bad_alloc when it cannot be had.
QByteArray PictureBytes(size_t size)
{
    if (size > size_t(std::numeric_limits<qsizetype>::max()) || LargeAllocationRefused(size)) throw std::bad_alloc();
    return QByteArray(qsizetype(size), Qt::Uninitialized);
}

constexpr const char* kPngMimeType = "image/png";

// Note 7: the PNG of a copy, from its serialized block when it has one (which keeps the
// alpha plane and the transparent index), else from its bitmap. Empty when it cannot be
// made, whatever the reason: this runs inside the platform's answer to another program.
QByteArray EncodePng(const QByteArray& block, const QByteArray& bmp) noexcept
{
    try {
        RasterImage img;
        bool ok = !block.isEmpty() &&
                  DeserializeImage(img, reinterpret_cast<const uint8_t*>(block.constData()), size_t(block.size())) ==
                      size_t(block.size());
        if (!ok)
            ok = bmp.size() > 14 &&
                 img.CreateFromGlobalHandle(reinterpret_cast<const uint8_t*>(bmp.constData()) + 14, size_t(bmp.size() - 14));
        if (!ok) return {};
        // Best speed (zlib level 1): a paste elsewhere waits for it (note 7).
        img.SetFormatOptions(2u << 1, kFormatPng);
        std::vector<uint8_t> file;
        if (!img.EncodeConsuming(file, kFormatPng) || file.empty()) return {};
        QByteArray bytes = PictureBytes(file.size());
        std::memcpy(bytes.data(), file.data(), file.size());
        return bytes;
    } catch (...) {
        return {};
    }
}

// The contents Copy offers (notes 1 and 7): bytes made when Copy ran, and image/png, which is
// encoded from them the first time another program asks for it and then kept. Qt's platform
// layer asks hasFormat right before it fetches a format for another program: a PNG that
// cannot be made is answered there as a format not offered, which the asking program sees as
// a refused conversion, and the contents stay as they are for the next request.
class ClipboardImageMime : public QMimeData {
public:
    explicit ClipboardImageMime(const QString& blockType) : m_blockType(blockType) {}

    QStringList formats() const override
    {
        // The stored formats only (the base class's list): its hasFormat would ask this one.
        QStringList list = QMimeData::formats();
        if (list.contains(QLatin1String(kBmpMimeType))) list.append(QString::fromLatin1(kPngMimeType));
        return list;
    }

    bool hasFormat(const QString& type) const override
    {
        if (type == QLatin1String(kPngMimeType)) return MakePng();
        return QMimeData::formats().contains(type);
    }

protected:
    QVariant retrieveData(const QString& type, QMetaType preferred) const override
    {
        if (type == QLatin1String(kPngMimeType)) return MakePng() ? QVariant(m_png) : QVariant();
        return QMimeData::retrieveData(type, preferred);
    }

private:
    bool MakePng() const noexcept
    {
        if (!m_png.isEmpty()) return true;
        try {
            const QStringList stored = QMimeData::formats();
            if (!stored.contains(QLatin1String(kBmpMimeType))) return false;
            const QByteArray block =
                !m_blockType.isEmpty() && stored.contains(m_blockType) ? QMimeData::data(m_blockType) : QByteArray();
            m_png = EncodePng(block, QMimeData::data(QString::fromLatin1(kBmpMimeType)));
        } catch (...) {
            m_png.clear();
        }
        return !m_png.isEmpty();
    }

    const QString m_blockType;
    mutable QByteArray m_png;
};

}  // namespace

bool NeedsSerializedImage(const RasterImage& img)
{
    return img.HasImage() && (img.HasSelection() || img.HasTransparency() || img.HasAlpha());
}

QByteArray BmpFileOf(const RasterImage& img)
{
    // Note 6: the file is written straight from the image's own block, one copy.
    const uint8_t* dib = img.DibBlock();
    const size_t dibSize = img.DibSize();
    if (!dib || dibSize == 0 || dibSize > UINT32_MAX - 14) return {};
    QByteArray file = PictureBytes(14 + dibSize);
    std::memset(file.data(), 0, 14);
    file[0] = 'B';
    file[1] = 'M';
    const uint32_t paletteBytes = img.PaletteColorCount() * 4;
    PutLe32(file, 2, uint32_t(14 + dibSize));
    PutLe32(file, 10, 14 + 40 + paletteBytes);
    std::memcpy(file.data() + 14, dib, dibSize);
    return file;
}

QMimeData* ClipboardImageData(const RasterImage& img, const QString& rasterImageMime, ClipboardParts* made)
{
    ClipboardParts parts;
    if (made) *made = parts;
    if (!img.HasImage()) return nullptr;
    auto data = std::make_unique<ClipboardImageMime>(rasterImageMime);
    // Note 6: each piece on its own; what memory allows goes on the clipboard, and the caller
    // learns what did not.
    try {
        QByteArray bmp = BmpFileOf(img);
        if (!bmp.isEmpty()) {
            data->setData(QString::fromLatin1(kBmpMimeType), bmp);
            parts.bitmap = true;
        }
    } catch (const std::bad_alloc&) {
    }
    if (NeedsSerializedImage(img) && !rasterImageMime.isEmpty()) {
        try {
            const size_t size = SerializedSize(img);
            QByteArray block = PictureBytes(size);
            if (SerializeImage(img, reinterpret_cast<uint8_t*>(block.data()), size) == size) {
                data->setData(rasterImageMime, block);
                parts.block = true;
            }
        } catch (const std::bad_alloc&) {
        }
    }
    if (made) *made = parts;
    if (!parts.bitmap && !parts.block) return nullptr;
    return data.release();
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
    // Note 5: the pasted bitmap's block (header and 24-bit rows) stays within 2^28 bytes.
    const uint64_t rowBytes = (uint64_t(width) * 24 + 31) / 32 * 4;
    if (uint64_t(width) > uint64_t(INT32_MAX) || uint64_t(height) > uint64_t(INT32_MAX) ||
        40 + rowBytes * uint64_t(height) > kMaxPastedMetafileBytes)
        return dst.Fail("EMF: the metafile's picture is too large");
    return RenderEnhancedMetafile(dst, data, size, int32_t(width), int32_t(height));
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
