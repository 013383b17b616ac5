// The clipboard contents of a copied picture as other programs read them: exactly the
// bitmap, the serialized block when the picture needs it, and a PNG made when first asked
// for, with the picture's pixels, alpha plane and transparent index; and a PNG that memory
// does not allow refused as a format not there, the rest of the contents untouched.
#include "tests/editor/pictrel_fixture.h"

#include "editor/document/clipboard_image.h"

#include <QMimeData>

#include <memory>

namespace {

const QString kBlockType = QStringLiteral("application/x-pictrel-rasterimage");
const QString kBmp = QStringLiteral("image/bmp");
const QString kPng = QStringLiteral("image/png");

struct AllocationFault {
    explicit AllocationFault(size_t bytes) { SetLargeAllocationFault(bytes); }
    ~AllocationFault() { SetLargeAllocationFault(0); }
};

class ClipboardImage : public PictrelShell {
protected:
    // The PNG offered, decoded by the kit; false when none could be had.
    static bool PngOf(const QMimeData& data, RasterImage& back)
    {
        const QByteArray png = data.data(kPng);
        if (!png.startsWith("\x89PNG\r\n\x1a\n")) return false;
        return back.Decode(reinterpret_cast<const uint8_t*>(png.constData()), size_t(png.size()), kFormatPng);
    }
};

TEST_F(ClipboardImage, ThePngOfferedHoldsThePictureWithItsAlphaAndTransparentIndex)
{
    struct Row {
        const char* what;
        int bpp;
        bool alpha;
        int32_t transparentIndex;  // -1: none
    } rows[] = {
        {"24 bits", 24, false, -1},
        {"8-bit palette", 8, false, -1},
        {"4-bit palette", 4, false, -1},
        {"1 bit", 1, false, -1},
        {"24 bits with an alpha plane", 24, true, -1},
        {"8 bits with a transparent index", 8, false, 5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::unique_ptr<RasterImage> img = Ramp(9, 5, r.bpp);
        if (r.alpha) {
            ASSERT_TRUE(img->AlphaAllocate());
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 9; ++x) img->SetAlphaAt(x, y, uint8_t(x * 25 + y));
        }
        if (r.transparentIndex >= 0) img->SetTransparentIndex(r.transparentIndex);
        std::unique_ptr<QMimeData> data(ClipboardImageData(*img, kBlockType));
        ASSERT_TRUE(data);
        QStringList expected{kBmp};
        if (NeedsSerializedImage(*img)) expected.append(kBlockType);
        expected.append(kPng);
        EXPECT_EQ(data->formats(), expected);
        EXPECT_FALSE(data->hasImage()) << "Qt's image would be encoded by the platform, out of reach";

        RasterImage back;
        ASSERT_TRUE(PngOf(*data, back)) << back.LastErrorText();
        ASSERT_EQ(back.Width(), 9);
        ASSERT_EQ(back.Height(), 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 9; ++x) {
                EXPECT_EQ(back.PixelColorAt(x, y), img->PixelColorAt(x, y)) << x << "," << y;
                EXPECT_EQ(back.AlphaAt(x, y), img->AlphaAt(x, y)) << x << "," << y;
            }
        EXPECT_EQ(back.HasAlpha(), r.alpha);
        if (r.transparentIndex >= 0) {
            EXPECT_EQ(back.TransparentIndex(), r.transparentIndex);
        }
    }
}

// The PNG is made when asked for; when memory does not allow it, it is refused as a format
// not there (which the platform answers to the asking program as a refused conversion),
// nothing is thrown, and the bitmap and block made by Copy are served as before. With memory
// back, the same contents make it.
TEST_F(ClipboardImage, APngThatMemoryDoesNotAllowIsRefusedAndTheRestStays)
{
    struct Row {
        const char* what;
        bool alpha;  // the PNG comes from the serialized block, else from the bitmap
    } rows[] = {
        {"from the bitmap", false},
        {"from the serialized block", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::unique_ptr<RasterImage> img = Ramp(300, 200, 24);
        if (r.alpha) {
            ASSERT_TRUE(img->AlphaAllocate());
        }
        std::unique_ptr<QMimeData> data(ClipboardImageData(*img, kBlockType));
        ASSERT_TRUE(data);
        const QByteArray bmp = data->data(kBmp);
        const QByteArray block = data->data(kBlockType);
        {
            AllocationFault fault(64 * 1024);
            EXPECT_TRUE(data->formats().contains(kPng));
            EXPECT_FALSE(data->hasFormat(kPng));
            EXPECT_TRUE(data->data(kPng).isEmpty());
            EXPECT_TRUE(data->hasFormat(kBmp));
            EXPECT_TRUE(data->data(kBmp) == bmp);
            EXPECT_TRUE(data->data(kBlockType) == block);
        }
        EXPECT_TRUE(data->hasFormat(kPng));
        RasterImage back;
        ASSERT_TRUE(PngOf(*data, back)) << back.LastErrorText();
        EXPECT_EQ(back.PixelColorAt(299, 199), img->PixelColorAt(299, 199));
    }
}

}  // namespace
