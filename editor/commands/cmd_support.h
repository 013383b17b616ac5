// cmd_support.h: small pieces shared by the handlers of the commands reached by their ids.
//
//   TakeUndoStep   the undo step before a direct edit on the user-interface thread
//   WaitCursor     the wait cursor for the life of a scope
//
// Notes:
//  1. A snapshot that cannot be made (out of memory) is said in a message box and the edit
//     does not run, so no change is ever made without its undo step.
#pragma once

class CPictrelDoc;

// Note 1: false when the edit must not run.
bool TakeUndoStep(CPictrelDoc& doc);

class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};
