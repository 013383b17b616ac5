// undo_ring.cpp: the undo history's pushes and swaps.
#include "editor/undo_ring.h"

#include <utility>

namespace {

// Note 3 of the ring: the frame array follows the document's current image.
void HandOverFrames(RasterImage& from, RasterImage& to)
{
    // Frames move only from an image that has a frame array to one that has none; otherwise
    // nothing moves. Taking index 0 each time keeps their order.
    if (!from.HasFrameArray() || to.HasFrameArray()) return;
    to.FramesCreate();
    while (from.FrameArraySize() > 0) to.FrameAdd(from.FrameTake(0));
    from.FramesDestroy();
}

}  // namespace

bool UndoRing::Push(const RasterImage* current, std::string* error)
{
    int level = m_nUndoLevel.load();
    // With level 8, slots 1..7 move to 0..6 and slot 7 is emptied, so the new snapshot goes into
    // slot 7.
    if (level >= kLevels) {
        for (int i = 0; i + 1 < kLevels; ++i) m_undoSlots[size_t(i)] = std::move(m_undoSlots[size_t(i) + 1]);
        m_undoSlots[kLevels - 1].reset();
        level = kLevels - 1;
        m_nUndoLevel.store(level);
    }
    // The redo states go before the copy is tried, so a failed copy still loses them.
    for (int i = level; i < kLevels; ++i) m_undoSlots[size_t(i)].reset();
    if (!current || !current->HasImage()) return true;

    auto snapshot = std::make_unique<RasterImage>();
    if (!snapshot->CopyFrom(*current, true, true, true)) {
        if (error) *error = snapshot->LastErrorText();
        return false;
    }
    m_undoSlots[size_t(level)] = std::move(snapshot);
    m_nUndoLevel.store(level + 1);
    return true;
}

bool UndoRing::Undo(std::unique_ptr<RasterImage>& current)
{
    const int level = Level();
    // The slot is tested too, so an empty slot below the level is refused.
    if (level <= 0 || !m_undoSlots[size_t(level) - 1]) return false;
    std::unique_ptr<RasterImage>& slot = m_undoSlots[size_t(level) - 1];
    // The frames move before the swap, so they end up in the image that becomes current.
    if (current) HandOverFrames(*current, *slot);
    std::swap(current, slot);
    m_nUndoLevel.store(level - 1);
    return true;
}

bool UndoRing::Redo(std::unique_ptr<RasterImage>& current)
{
    if (!CanRedo()) return false;
    const int level = Level();
    std::unique_ptr<RasterImage>& slot = m_undoSlots[size_t(level)];
    if (current) HandOverFrames(*current, *slot);
    std::swap(current, slot);
    m_nUndoLevel.store(level + 1);
    return true;
}

void UndoRing::Clear()
{
    for (auto& slot : m_undoSlots) slot.reset();
    m_nUndoLevel.store(0);
}
