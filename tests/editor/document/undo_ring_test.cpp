// Tests of the undo history: its depth of eight, the loss of redo states on a new step,
// whole-image swaps with planes, and frames that stay with the current image.
#include "editor/document/undo_ring.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The two document members the ring works on, with their owner's clean-up.
struct Storage {
    UndoSlots undoSlots{};
    int32_t level = 0;
    UndoRing ring{undoSlots, level};
    RasterImage* current = nullptr;
    ~Storage()
    {
        ring.Clear();
        delete current;
    }
};

// A 2 x 2 24-bit image whose bytes all hold v: its "state".
RasterImage* State(uint8_t v)
{
    auto* img = new RasterImage(2, 2, 24);
    img->FillPixels(v);
    return img;
}
uint8_t Value(const RasterImage& img) { return img.Bits()[0]; }

// Runs a "command" on current: an undo step, then the change to v.
void Command(UndoRing& ring, RasterImage* current, uint8_t v)
{
    ASSERT_TRUE(ring.Push(current));
    current->FillPixels(v);
}

TEST(UndoRing, ThreeCommandsGiveThreeStepsAndUndoGivesARedo)
{
    Storage s;
    UndoRing& ring = s.ring;
    RasterImage*& current = s.current;
    current = State(0);
    for (uint8_t v = 1; v <= 3; ++v) Command(ring, current, v);
    EXPECT_EQ(ring.Level(), 3);
    EXPECT_FALSE(ring.CanRedo());
    ASSERT_TRUE(ring.Undo(current));
    EXPECT_EQ(ring.Level(), 2);
    EXPECT_EQ(Value(*current), 2);
    EXPECT_TRUE(ring.CanRedo());
    ASSERT_TRUE(ring.Redo(current));
    EXPECT_EQ(Value(*current), 3);
    EXPECT_EQ(ring.Level(), 3);
    EXPECT_FALSE(ring.CanRedo());
}

TEST(UndoRing, NineCommandsKeepOnlyTheLastEightStates)
{
    Storage s;
    UndoRing& ring = s.ring;
    RasterImage*& current = s.current;
    current = State(0);
    for (uint8_t v = 1; v <= 9; ++v) Command(ring, current, v);
    EXPECT_EQ(ring.Level(), 8);
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(ring.Undo(current));
    EXPECT_EQ(Value(*current), 1);  // the state before the first command is gone
    EXPECT_FALSE(ring.CanUndo());
    EXPECT_FALSE(ring.Undo(current));
    // All eight redo states are there, in order.
    for (uint8_t v = 2; v <= 9; ++v) {
        ASSERT_TRUE(ring.Redo(current));
        EXPECT_EQ(Value(*current), v);
    }
    EXPECT_FALSE(ring.CanRedo());
    EXPECT_FALSE(ring.Redo(current));
}

TEST(UndoRing, ANewCommandAfterUndoDiscardsTheRedoStates)
{
    Storage s;
    UndoRing& ring = s.ring;
    RasterImage*& current = s.current;
    current = State(0);
    for (uint8_t v = 1; v <= 4; ++v) Command(ring, current, v);
    ASSERT_TRUE(ring.Undo(current));
    ASSERT_TRUE(ring.Undo(current));
    Command(ring, current, 50);
    EXPECT_EQ(ring.Level(), 3);
    EXPECT_FALSE(ring.CanRedo());
    for (int level = 3; level < UndoRing::kLevels; ++level)
        EXPECT_EQ(s.undoSlots[size_t(level)], nullptr);
    ASSERT_TRUE(ring.Undo(current));
    EXPECT_EQ(Value(*current), 2);
}

TEST(UndoRing, AnImageWithoutPixelsAddsNoStep)
{
    Storage s;
    UndoRing& ring = s.ring;
    RasterImage empty;
    EXPECT_TRUE(ring.Push(&empty));
    EXPECT_TRUE(ring.Push(nullptr));
    EXPECT_EQ(ring.Level(), 0);
}

TEST(UndoRing, SnapshotsKeepPlanesRecordAndPalette)
{
    Storage s;
    UndoRing& ring = s.ring;
    RasterImage*& current = s.current;
    current = new RasterImage(3, 2, 8);
    current->SetPaletteEntry(5, 1, 2, 3);
    current->SetTransparentIndex(5);
    ASSERT_TRUE(current->AlphaAllocate());
    current->SetAlphaAt(1, 1, 7);
    ASSERT_TRUE(current->SelectionFillRect(0, 1, 0, 0, 255));
    ASSERT_TRUE(ring.Push(current));
    current->RemoveAlpha();
    current->SelectionDiscard();
    current->SetTransparentIndex(-1);
    ASSERT_TRUE(ring.Undo(current));
    EXPECT_EQ(current->PaletteEntry(5), MakeRgbQuad(1, 2, 3));
    EXPECT_EQ(current->TransparentIndex(), 5);
    ASSERT_TRUE(current->HasAlpha());
    EXPECT_EQ(current->AlphaAt(1, 1), 7);
    ASSERT_TRUE(current->HasSelection());
    EXPECT_EQ(current->SelectionBounds(), (SelectionBox{0, 2, 1, 0}));
}

TEST(UndoRing, FramesStayWithTheCurrentImage)
{
    Storage s;
    UndoRing& ring = s.ring;
    RasterImage*& current = s.current;
    current = State(0);
    current->FramesCreate();
    current->FrameAdd(std::unique_ptr<RasterImage>(State(100)));
    current->FrameAdd(std::unique_ptr<RasterImage>(State(101)));
    Command(ring, current, 1);
    ASSERT_TRUE(ring.Undo(current));
    ASSERT_EQ(current->FrameArraySize(), 2u);
    EXPECT_EQ(Value(*current->FrameAt(1)), 101);
    ASSERT_TRUE(ring.Redo(current));
    EXPECT_EQ(Value(*current), 1);
    ASSERT_EQ(current->FrameArraySize(), 2u);
    EXPECT_EQ(current->FrameAt(0)->Parent(), current);
}

}  // namespace
