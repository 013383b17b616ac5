// Tests of the zoom ladder, its status texts and the frame wrap.
#include "editor/document/zoom_steps.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Steps the way a toolbar would, only while CanZoomIn allows, and records the text of each new
// level. From 1 the ladder runs 1.5, 2, 4, 8, 16. Texts below 1000 % are padded with a leading
// blank, so " 150 %" and "1600 %" have the same length. At the top, ZoomInStep(16) returns 16
// unchanged.
TEST(ZoomSteps, ZoomInFromOneWritesItsTextsUntilDisabled)
{
    float zoom = 1.0f;
    std::vector<std::string> texts;
    while (CanZoomIn(zoom, false)) {
        zoom = ZoomInStep(zoom);
        texts.push_back(ZoomInText(zoom));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{" 150 %", " 200 %", " 400 %", " 800 %", "1600 %"}));
    EXPECT_EQ(zoom, 16.0f);
    EXPECT_EQ(ZoomInStep(16.0f), 16.0f);
}

// Zoom-out texts keep one decimal ("12.5 %"), which the zoom-in texts never show. The loop stops
// at 0.125 because CanZoomOut is false there, even though ZoomOutStep(0.125) still gives 0.0625.
TEST(ZoomSteps, ZoomOutFromOneWritesItsTextsUntilDisabled)
{
    float zoom = 1.0f;
    std::vector<std::string> texts;
    while (CanZoomOut(zoom, false)) {
        zoom = ZoomOutStep(zoom);
        texts.push_back(ZoomOutText(zoom));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"75.0 %", "50.0 %", "25.0 %", "12.5 %"}));
    EXPECT_EQ(zoom, 0.125f);
}

// One row per starting level: the level expected after one step in and after one step out.
struct StepRow {
    const char* name;
    float from;
    float in, out;
};

TEST(ZoomSteps, SingleSteps)
{
    // Below 1 the ladder is 0.75, then 0.5, then halving; above 1 it is 1.5, then doubling. So 2
    // steps out to 1.5, not 1, and 0.5 steps in to 0.75, not 1. The floor is 0.0625, where zooming
    // out returns the same value.
    const StepRow rows[] = {
        {"0.75 goes to 1 and 0.5", 0.75f, 1.0f, 0.5f},
        {"0.5 goes to 0.75 and 0.25", 0.5f, 0.75f, 0.25f},
        {"0.25 doubles and halves", 0.25f, 0.5f, 0.125f},
        {"0.125 doubles; halving gives the hidden 0.0625", 0.125f, 0.25f, 0.0625f},
        {"0.0625 doubles back and stays put going out", 0.0625f, 0.125f, 0.0625f},
        {"1.5 goes to 2 and 1", 1.5f, 2.0f, 1.0f},
        {"2 doubles and goes to 1.5", 2.0f, 4.0f, 1.5f},
        {"8 doubles and halves", 8.0f, 16.0f, 4.0f},
    };
    for (const StepRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ZoomInStep(row.from), row.in);
        EXPECT_EQ(ZoomOutStep(row.from), row.out);
    }
}

// With true as the second argument, all three commands are off, even at a level where they would
// otherwise be on. CanZoomNormal is off at 1 itself.
TEST(ZoomSteps, UpdateTests)
{
    EXPECT_FALSE(CanZoomIn(2.0f, true));
    EXPECT_FALSE(CanZoomOut(2.0f, true));
    EXPECT_FALSE(CanZoomNormal(2.0f, true));
    EXPECT_FALSE(CanZoomNormal(1.0f, false));
    EXPECT_TRUE(CanZoomNormal(0.75f, false));
    EXPECT_FALSE(CanZoomOut(0.125f, false));
    EXPECT_TRUE(CanZoomOut(0.25f, false));
    EXPECT_FALSE(CanZoomIn(16.0f, false));
}

// The arguments read as current index, frame count and direction (true forward). Stepping forward
// from the last frame gives 0, and backward from 0 gives count - 1. With one frame, both
// directions stay at 0.
TEST(ZoomSteps, FramesWrapAtBothEnds)
{
    EXPECT_EQ(SteppedFrameIndex(2, 3, true), 0);
    EXPECT_EQ(SteppedFrameIndex(0, 3, true), 1);
    EXPECT_EQ(SteppedFrameIndex(0, 3, false), 2);
    EXPECT_EQ(SteppedFrameIndex(2, 3, false), 1);
    EXPECT_EQ(SteppedFrameIndex(0, 1, true), 0);
    EXPECT_EQ(SteppedFrameIndex(0, 1, false), 0);
}

}  // namespace
