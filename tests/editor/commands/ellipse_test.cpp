// The Ellipse transform command: what happens to the selection and the planes, and its undo
// step.
#include "doc_commands_fixture.h"

namespace {

// Every pixel a different colour: (x, y, x + y).
std::unique_ptr<RasterImage> Coordinates(int w, int h)
{
    auto img = std::make_unique<RasterImage>(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img->SetPixelColorAt(x, y, MakeRgbQuad(uint8_t(x), uint8_t(y), uint8_t(x + y)));
    return img;
}

}  // namespace

TEST_F(DocCommands, EllipseTransformDropsTheSelectionKeepsAlphaAndCanBeUndone)
{
    Start();
    auto img = Coordinates(40, 40);
    img->AlphaAllocate();
    img->SetAlphaAt(0, 0, 7);
    img->SelectionFillRect(0, 10, 10, 0, 255);
    CPictrelDoc* doc = NewDoc(std::move(img));
    ASSERT_TRUE(doc);
    ASSERT_TRUE(m_app->QueryCommand(ID_ELLIPSE_TRANSFORM).IsEnabled());
    ASSERT_TRUE(m_app->SendCommand(ID_ELLIPSE_TRANSFORM));
    EXPECT_FALSE(doc->m_pImage->HasSelection());
    ASSERT_TRUE(doc->m_pImage->HasAlpha());
    EXPECT_EQ(doc->m_pImage->AlphaAt(0, 0), 7) << "the alpha plane is not warped";
    EXPECT_EQ(doc->m_pImage->PixelColorAt(0, 0), MakeRgbQuad(255, 255, 255));
    ASSERT_TRUE(m_app->SendCommand(ID_EDIT_UNDO));
    EXPECT_EQ(doc->m_pImage->PixelColorAt(0, 0), MakeRgbQuad(0, 0, 0));
    EXPECT_TRUE(doc->m_pImage->HasSelection());
}
