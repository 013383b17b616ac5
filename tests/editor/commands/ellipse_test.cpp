// The Ellipse transform command: what happens to the selection and the planes, and its undo
// step.
#include "doc_commands_fixture.h"

#include "tests/imageops/image_fixtures.h"

using fixtures::Coordinates;

TEST_F(DocCommands, EllipseTransformDropsTheSelectionKeepsAlphaAndCanBeUndone)
{
    Start();
    // A 40 x 40 picture with an alpha plane holding 7 at (0, 0) and a 255 selection over columns
    // 0..10 and rows 0..10, so the command runs with all three planes present.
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
    // The warp turns pixel (0, 0) white. A single Undo must bring back both the black pixel and
    // the dropped selection, so one undo step covers the colour and selection planes together.
    EXPECT_EQ(doc->m_pImage->PixelColorAt(0, 0), MakeRgbQuad(255, 255, 255));
    ASSERT_TRUE(m_app->SendCommand(ID_EDIT_UNDO));
    EXPECT_EQ(doc->m_pImage->PixelColorAt(0, 0), MakeRgbQuad(0, 0, 0));
    EXPECT_TRUE(doc->m_pImage->HasSelection());
}
