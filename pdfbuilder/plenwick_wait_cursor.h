// plenwick_wait_cursor.h: WaitCursor, the wait cursor while the dialog works without answering.
#pragma once

#include <QApplication>

// Keeps the wait cursor up for the life of a scope, or until Release.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { Release(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    void Release()
    {
        if (m_active) QApplication::restoreOverrideCursor();
        m_active = false;
    }

private:
    bool m_active = true;
};
