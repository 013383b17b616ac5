// cmd_support.cpp: TakeUndoStep, UndoableEdit, MemoryShort, FailureText, WaitCursor.
#include "editor/commands/cmd_support.h"

#include "editor/document/pictrel_doc.h"
#include "editor/document/undo_ring.h"
#include "editor/framework/dialog_runner.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstring>
#include <string>

// The document makes and files the snapshot itself and fills error when it cannot; the text is
// shown here, so a caller only has to return on false.
bool TakeUndoStep(CPictrelDoc& doc)
{
    std::string error;
    if (doc.PushUndoSnapshot(&error)) return true;
    AfxMessageBox(QString::fromUtf8(error.c_str()), MB_OK);
    return false;
}

UndoableEdit::UndoableEdit(CPictrelDoc& doc) : m_doc(doc) {}

// Runs on every way out of the caller's scope, an early return or an exception included, so an
// edit begun and never committed or abandoned still gets its picture back.
UndoableEdit::~UndoableEdit()
{
    if (m_pending) PutBack();
}

bool UndoableEdit::Begin()
{
    std::string error;
    if (!UndoRing::Snapshot(m_doc.m_pImage, m_snapshot, &error)) {
        AfxMessageBox(QString::fromUtf8(error.c_str()), MB_OK);
        return false;
    }
    // Set only once the snapshot exists, so a failed Begin leaves nothing for Abandon or the
    // destructor to put back.
    m_pending = true;
    return true;
}

void UndoableEdit::Commit()
{
    // A second Commit, a Commit after Abandon, or one without a successful Begin files nothing and
    // leaves the modified flag alone.
    if (!m_pending) return;
    m_pending = false;
    // The ring is built over the document's own slots and level for this one call; the snapshot
    // moves into it, so nothing is left to put back.
    UndoRing(m_doc.m_undoSlots, m_doc.m_nUndoLevel).Add(std::move(m_snapshot));
    m_doc.SetModifiedFlag(true);
}

void UndoableEdit::Abandon(const QString& text)
{
    // The picture is restored before the views are told to update, so they redraw the image as it
    // was before the command.
    if (m_pending) PutBack();
    m_doc.UpdateAllViews(nullptr, 0);
    AfxMessageBox(text, MB_OK);
}

void UndoableEdit::PutBack()
{
    // Cleared first, so the destructor that runs later does not restore a second time.
    m_pending = false;
    // An image without pixels has no snapshot and was not changed by an edit that needs them.
    if (m_snapshot) UndoRing::Replace(m_doc.m_pImage, std::move(m_snapshot));
}

bool MemoryShort(const char* kitText)
{
    if (!kitText) return false;
    std::string lower(kitText);
    // Lower-cases only the ASCII letters A to Z, independent of the locale, so "Not Enough Memory"
    // anywhere in the text matches.
    for (char& c : lower) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower.find("not enough memory") != std::string::npos;
}

QString FailureText(const RasterImage& img)
{
    // A kit text whose first character is the terminator counts as no text, and the common memory
    // message stands in.
    if (img.LastErrorText()[0]) return QString::fromUtf8(img.LastErrorText());
    return QCoreApplication::translate("CWinApp", "Not enough memory for this command.");
}

WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }
