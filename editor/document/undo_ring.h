// undo_ring.h: the eight-step undo history of a document.
//
//   UndoSlots  the document's eight owned image copies (m_undoSlots)
//   UndoRing   a view of a document's slots and undo level (m_nUndoLevel): Push (the body of
//              PushUndoSnapshot), Snapshot and Add (the same in two steps, for an edit that
//              may still fail after its copy is made), Undo and Redo by swapping whole
//              images, Replace (an edit given up), Clear, and the tests the Edit menu's update
//              handlers make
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
//  4. A snapshot that cannot be made (memory short) leaves the ring exactly as it was, its
//     redo states included: nothing is dropped before the copy exists.
//  5. Push runs on the worker thread for worker commands and on the user-interface thread
//     for direct edits; Undo and Redo run on the user-interface thread while no worker
//     runs. The level is read and written atomically (std::atomic_ref), because the Undo
//     item's text shows it even while a worker pushes.
#pragma once

#include "kit/raster_image.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

using UndoSlots = std::array<RasterImage*, 8>;

class UndoRing {
public:
    static constexpr int kLevels = 8;

    UndoRing(UndoSlots& undoSlots, int32_t& level) : m_slots(undoSlots), m_level(level) {}

    // Note 2. Returns false only when the copy could not be made (out of memory); then
    // nothing changes (note 4) and error holds the kit's text.
    bool Push(const RasterImage* current, std::string* error = nullptr);

    // Note 3: the copy Push would file, made without touching the ring. True with a null
    // snapshot for an image without pixels; false (error: the kit's text) when the copy could
    // not be made.
    static bool Snapshot(const RasterImage* current, std::unique_ptr<RasterImage>& snapshot,
                         std::string* error = nullptr);
    // Note 2 with a snapshot made before: the oldest state goes when the ring is full, the
    // redo states go, and a non-null snapshot becomes the newest earlier state.
    void Add(std::unique_ptr<RasterImage> snapshot);
    // image becomes the current one and the old current image is deleted; the frame array,
    // which snapshots leave out, goes over to it. Gives up an edit (image: its snapshot) and
    // shows a stored frame.
    static void Replace(RasterImage*& current, std::unique_ptr<RasterImage> image);

    int32_t Level() const { return std::atomic_ref<int32_t>(m_level).load(); }
    bool CanUndo() const { return Level() > 0; }
    // A redo state sits in slot m_nUndoLevel.
    bool CanRedo() const
    {
        const int32_t level = Level();
        return level >= 0 && level < kLevels && m_slots[size_t(level)] != nullptr;
    }

    // Swaps current with the newest earlier state; current becomes the redo state.
    // False (nothing changes) when there is no step.
    bool Undo(RasterImage*& current);
    // Swaps current with the redo state in slot m_nUndoLevel. False when there is none.
    bool Redo(RasterImage*& current);

    // Deletes every slot and sets the level to 0.
    void Clear();

private:
    void SetLevel(int32_t level) { std::atomic_ref<int32_t>(m_level).store(level); }

    UndoSlots& m_slots;
    int32_t& m_level;
};
