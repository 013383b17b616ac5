// undo_ring.cpp: the undo history's pushes and swaps.
#include "editor/document/undo_ring.h"

#include <memory>
#include <utility>

namespace {

// Note 3 of the ring: the frame array follows the document's current image.
void HandOverFrames(RasterImage& from, RasterImage& to)
{
    // Frames move only from an image that has a frame array to one that has none; otherwise both
    // keep what they have.
    if (!from.HasFrameArray() || to.HasFrameArray()) return;
    to.FramesCreate();
    while (from.FrameArraySize() > 0) to.FrameAdd(from.FrameTake(0));
    from.FramesDestroy();
}

}  // namespace

bool UndoRing::Push(const RasterImage* current, std::string* error)
{
    std::unique_ptr<RasterImage> snapshot;
    // A failed copy returns before Add, so the slots and the level stay as they were.
    if (!Snapshot(current, snapshot, error)) return false;
    Add(std::move(snapshot));
    return true;
}

bool UndoRing::Snapshot(const RasterImage* current, std::unique_ptr<RasterImage>& snapshot, std::string* error)
{
    snapshot.reset();
    // A null or pixel-less image gives true with a null snapshot; Add then still discards the redo
    // states, and at level 8 the oldest state, but adds no step.
    if (!current || !current->HasImage()) return true;
    auto copy = std::make_unique<RasterImage>();
    if (!copy->CopyFrom(*current, true, true, true)) {
        if (error) *error = copy->LastErrorText();
        return false;
    }
    snapshot = std::move(copy);
    return true;
}

void UndoRing::Add(std::unique_ptr<RasterImage> snapshot)
{
    int32_t level = Level();
    // At level 8: slot 0 is deleted, slots 1..7 move down to 0..6, slot 7 is emptied and the level
    // becomes 7, so the new snapshot lands in slot 7 and the level returns to 8.
    if (level >= kLevels) {
        delete m_slots[0];
        for (int i = 0; i + 1 < kLevels; ++i) m_slots[size_t(i)] = m_slots[size_t(i) + 1];
        m_slots[kLevels - 1] = nullptr;
        level = kLevels - 1;
        SetLevel(level);
    }
    // The slots from the level upward hold the redo states, and every add deletes them.
    for (int i = level; i < kLevels; ++i) {
        delete m_slots[size_t(i)];
        m_slots[size_t(i)] = nullptr;
    }
    if (!snapshot) return;
    m_slots[size_t(level)] = snapshot.release();
    SetLevel(level + 1);
}

void UndoRing::Replace(RasterImage*& current, std::unique_ptr<RasterImage> image)
{
    if (!image) return;
    if (current) HandOverFrames(*current, *image);
    delete current;
    current = image.release();
}

bool UndoRing::Undo(RasterImage*& current)
{
    const int32_t level = Level();
    // The level must be 1..8 and the newest earlier slot must be filled.
    if (level <= 0 || level > kLevels || !m_slots[size_t(level) - 1]) return false;
    RasterImage*& slot = m_slots[size_t(level) - 1];
    if (current) HandOverFrames(*current, *slot);
    // After the swap the old current image sits in slot level - 1, which the new level makes the
    // redo state.
    std::swap(current, slot);
    SetLevel(level - 1);
    return true;
}

bool UndoRing::Redo(RasterImage*& current)
{
    if (!CanRedo()) return false;
    const int32_t level = Level();
    // CanRedo has checked that the level is below 8 and that this slot is filled.
    RasterImage*& slot = m_slots[size_t(level)];
    if (current) HandOverFrames(*current, *slot);
    std::swap(current, slot);
    SetLevel(level + 1);
    return true;
}

void UndoRing::Clear()
{
    for (RasterImage*& slot : m_slots) {
        delete slot;
        slot = nullptr;
    }
    SetLevel(0);
}
