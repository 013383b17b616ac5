// undo_ring.h: the eight-step undo history of a document.
//
//   UndoRing   eight owned image copies and the undo level: Push (the body of
//              PushUndoSnapshot), Undo and Redo by swapping whole images, and the tests
//              the Edit menu's update handlers make
//
// The ring:
//  1. Slots below m_nUndoLevel hold earlier states, the newest at m_nUndoLevel - 1; slots
//     from m_nUndoLevel on hold the states that Redo brings back. m_nUndoLevel (0..8) is
//     also the number of undo steps available.
//  2. Push with a full ring drops the oldest state (slot 0) and moves the others down;
//     every push discards the redo states. An image without pixels adds no step.
//  3. A snapshot is a copy with pixels, palette, information record, selection plane and
//     alpha plane, but without the frame array: frames are the file's and no command
//     changes them, so Undo and Redo hand the frame array over from the outgoing image to
//     the incoming one instead of copying it eight times.
//  4. Push runs on the worker thread for worker commands and on the user-interface thread
//     for direct edits; Undo and Redo run on the user-interface thread while no worker
//     runs. The level is atomic because the Undo item's text shows it even while busy.
#pragma once

#include "kit/raster_image.h"

#include <array>
#include <atomic>
#include <memory>
#include <string>

class UndoRing {
public:
    static constexpr int kLevels = 8;

    UndoRing() = default;
    UndoRing(const UndoRing&) = delete;
    UndoRing& operator=(const UndoRing&) = delete;

    // Note 2. Returns false only when the copy could not be made (out of memory); then
    // no step is added, the redo states are already gone and error holds the kit's text.
    bool Push(const RasterImage* current, std::string* error = nullptr);

    int Level() const { return m_nUndoLevel.load(); }
    bool CanUndo() const { return Level() > 0; }
    // A redo state sits in slot m_nUndoLevel.
    bool CanRedo() const
    {
        const int level = Level();
        return level < kLevels && m_undoSlots[size_t(level)] != nullptr;
    }

    // Swaps current with the newest earlier state; current becomes the redo state.
    // False (nothing changes) when there is no step.
    bool Undo(std::unique_ptr<RasterImage>& current);
    // Swaps current with the redo state in slot m_nUndoLevel. False when there is none.
    bool Redo(std::unique_ptr<RasterImage>& current);

    void Clear();

    std::array<std::unique_ptr<RasterImage>, kLevels> m_undoSlots;
    std::atomic<int32_t> m_nUndoLevel{0};
};
