// cmd_support.h: small pieces shared by the handlers of the commands reached by their ids.
//
//   TakeUndoStep     the undo step before a direct edit that cannot fail once it starts
//   UndoableEdit     a direct edit that may still fail after its undo copy is made: whole, or
//                    not at all
//   MemoryShort      whether a kit text says that a block could not be had
//   FailureText      the kit's text of a failed step, or the common memory text
//   WaitCursor       the wait cursor for the life of a scope
//
// Notes:
//  1. A snapshot that cannot be made (out of memory) is said in a message box and the edit
//     does not run, so no change is ever made without its undo step. The ring stays as it
//     was, its redo states included.
//  2. An UndoableEdit that is given up, or left by an exception, puts the snapshot back as
//     the document's image: the picture, the undo ring and the modified flag are as before
//     the command, however far the edit had gone. Only Commit files the snapshot as the undo
//     step and marks the document modified.
//  3. The kit's texts for a block it could not get all say "not enough memory"; other
//     failures (an empty rectangle, say) are the command's own business and keep their
//     documented outcome.
#pragma once

#include <QString>

#include <memory>

class CPictrelDoc;
class RasterImage;

// Note 1: false when the edit must not run.
bool TakeUndoStep(CPictrelDoc& doc);

// Note 2.
class UndoableEdit {
public:
    explicit UndoableEdit(CPictrelDoc& doc);
    ~UndoableEdit();
    UndoableEdit(const UndoableEdit&) = delete;
    UndoableEdit& operator=(const UndoableEdit&) = delete;

    // Makes the snapshot; false (said, nothing changed) when it cannot be made.
    bool Begin();
    // The snapshot becomes the undo step; the document is modified.
    void Commit();
    // The snapshot becomes the image again and text is said.
    void Abandon(const QString& text);

private:
    void PutBack();
    CPictrelDoc& m_doc;
    std::unique_ptr<RasterImage> m_snapshot;
    bool m_pending = false;
};

// Note 3.
bool MemoryShort(const char* kitText);
QString FailureText(const RasterImage& img);

class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};
