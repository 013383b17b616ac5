// document.cpp: CDocument.
#include "editor/framework/document.h"

#include "editor/framework/dialog_runner.h"
#include "editor/framework/doc_template.h"
#include "editor/framework/file_names.h"
#include "editor/framework/frames.h"
#include "editor/framework/view.h"
#include "editor/framework/win_app.h"

#include <QCoreApplication>

CDocument::CDocument() = default;

CDocument::~CDocument()
{
    // Takes itself out of its template's list before it goes away.
    if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(const QString& title)
{
    m_strTitle = title;
    for (CMDIChildWnd* frame : Frames()) frame->OnUpdateFrameTitle();
    emit titleChanged();
}

void CDocument::SetPathName(const QString& path, bool addToMru)
{
    // Note 2, by plain text operations: the name may hold bytes that are not UTF-8
    // (file_names.h).
    m_strPathName = AbsoluteFileName(path);
    // The title follows the file part of the absolute path; SetTitle refreshes the frame titles.
    SetTitle(FileNamePart(m_strPathName));
    if (addToMru)
        if (CWinApp* app = AfxGetApp()) app->AddToRecentFileList(m_strPathName);
}

void CDocument::AddView(CView* view)
{
    if (!m_viewList.contains(view)) m_viewList.append(view);
    view->m_pDocument = this;
    for (CMDIChildWnd* frame : Frames()) frame->OnUpdateFrameTitle();
}

void CDocument::RemoveView(CView* view)
{
    // Frame titles are refreshed after each change of the view list, as in AddView.
    m_viewList.removeAll(view);
    view->m_pDocument = nullptr;
    for (CMDIChildWnd* frame : Frames()) frame->OnUpdateFrameTitle();
    // Note 1.
    if (m_viewList.isEmpty() && m_bAutoDelete && !m_bClosing) OnCloseDocument();
}

void CDocument::UpdateAllViews(CView* sender, long hint, QObject* hintObject)
{
    // Iterates over a copy, since an OnUpdate may add or remove views.
    const QList<CView*> views = m_viewList;
    for (CView* v : views)
        if (v != sender) v->OnUpdate(sender, hint, hintObject);
}

bool CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnOpenDocument(const QString&)
{
    DeleteContents();
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnSaveDocument(const QString&)
{
    SetModifiedFlag(false);
    return true;
}

bool CDocument::DoSave(const QString& path, bool replace)
{
    if (path.isEmpty()) return false;  // the base knows no file dialog of its own
    // The path is replaced only after OnSaveDocument succeeds.
    if (!OnSaveDocument(path)) return false;
    if (replace) SetPathName(path);
    return true;
}

// An untitled document has an empty path, so this base save returns false.
bool CDocument::DoFileSave() { return DoSave(m_strPathName, true); }

bool CDocument::SaveModified()
{
    if (!IsModified()) return true;
    const QString text = QCoreApplication::translate("CDocument", "Save changes to %1?").arg(SavePromptName());
    // Yes saves, and the result depends on the save; No discards; Cancel or any other answer
    // returns false, so the close is abandoned.
    switch (AfxMessageBox(text, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: return DoFileSave();
    case IDNO: return true;
    default: return false;
    }
}

QString CDocument::SavePromptName() const
{
    // Untitled documents are named by their title.
    return m_strPathName.isEmpty() ? m_strTitle : FileNamePart(m_strPathName);
}

bool CDocument::CanCloseFrame(CMDIChildWnd* frame)
{
    // Another frame still shows the document: closing this one loses nothing.
    for (CMDIChildWnd* other : Frames())
        if (other != frame) return true;
    return SaveModified();
}

QList<CMDIChildWnd*> CDocument::Frames() const
{
    QList<CMDIChildWnd*> frames;
    // Each frame is listed once; views without a parent frame add nothing.
    for (CView* v : m_viewList)
        if (CMDIChildWnd* f = v->GetParentFrame(); f && !frames.contains(f)) frames.append(f);
    return frames;
}

void CDocument::OnCloseDocument()
{
    // Destroying the frames removes their views, and RemoveView would close again; the flag stops
    // that re-entry.
    if (m_bClosing) return;
    // Read before closing, because after delete this no member may be touched; only a document
    // that is kept resets its flag.
    const bool autoDelete = m_bAutoDelete;
    m_bClosing = true;
    for (CMDIChildWnd* frame : Frames()) frame->DestroyNow();
    DeleteContents();
    if (autoDelete) delete this;
    else m_bClosing = false;
}
