// doc_template.cpp: CMultiDocTemplate, CRecentFileList.
#include "editor/framework/doc_template.h"

#include "editor/framework/document.h"
#include "editor/framework/file_names.h"
#include "editor/framework/frames.h"
#include "editor/framework/profile.h"
#include "editor/framework/view.h"
#include "editor/framework/win_app.h"

#include <QApplication>

// Splits the template string into fields: "\nDrawing\nx" gives "", "Drawing" and "x".
CMultiDocTemplate::CMultiDocTemplate(const QString& templateString, DocumentFactory makeDocument,
                                     FrameFactory makeFrame, ViewFactory makeView)
    : m_fields(templateString.split(QLatin1Char('\n'))),
      m_makeDocument(std::move(makeDocument)),
      m_makeFrame(std::move(makeFrame)),
      m_makeView(std::move(makeView))
{
}

// Clears the back-pointer of each document still listed, so a document destroyed later does not
// call RemoveDocument on a destroyed template.
CMultiDocTemplate::~CMultiDocTemplate()
{
    const QList<CDocument*> docs = m_docList;
    for (CDocument* doc : docs) doc->m_pDocTemplate = nullptr;
}

QString CMultiDocTemplate::GetDocString(int field) const
{
    return field >= 0 && field < m_fields.size() ? m_fields[field] : QString();
}

void CMultiDocTemplate::AddDocument(CDocument* doc)
{
    // Never lists a document twice, but always sets its back-pointer.
    if (!m_docList.contains(doc)) m_docList.append(doc);
    doc->m_pDocTemplate = this;
}

void CMultiDocTemplate::RemoveDocument(CDocument* doc)
{
    m_docList.removeAll(doc);
    // The back-pointer is cleared only when it points at this template.
    if (doc->m_pDocTemplate == this) doc->m_pDocTemplate = nullptr;
}

QString CMultiDocTemplate::StripEnclosingQuotes(const QString& path)
{
    QString p = path;
    // Only a leading quote triggers stripping: "\"a b\"" becomes a b, "\"a" becomes a, and "a\""
    // stays unchanged.
    if (p.startsWith(QLatin1Char('"'))) {
        p.remove(0, 1);
        if (p.endsWith(QLatin1Char('"'))) p.chop(1);
    }
    return p;
}

CDocument* CMultiDocTemplate::FindOpenDocument(const QString& absolutePath) const
{
    // Untitled documents have empty paths and never match.
    for (CDocument* doc : m_docList)
        if (!doc->GetPathName().isEmpty() && doc->GetPathName() == absolutePath) return doc;
    return nullptr;
}

// Uses the counter without advancing it; OpenDocumentFile advances it only after OnNewDocument
// succeeds, so a failed new document leaves its number for the next one.
void CMultiDocTemplate::SetDefaultTitle(CDocument* doc)
{
    // Note 1.
    doc->SetTitle(GetDocString(1) + QString::number(m_nUntitledCount + 1));
}

CMDIChildWnd* CMultiDocTemplate::CreateNewFrame(CDocument* doc)
{
    // Without a main window nothing is made.
    CMDIFrameWnd* main = AfxGetMainWnd();
    if (!main) return nullptr;
    CMDIChildWnd* frame = m_makeFrame();
    CView* view = m_makeView();
    // If either factory gives null, both results are deleted (deleting null does nothing).
    if (!frame || !view) {
        delete view;
        delete frame;
        return nullptr;
    }
    // The view goes into its frame before AddView, so Frames(), which finds frames through the
    // views' parent frames, already sees the new frame.
    frame->SetView(view);
    if (doc) doc->AddView(view);
    main->AddChildFrame(frame);
    return frame;
}

void CMultiDocTemplate::InitialUpdateFrame(CMDIChildWnd* frame, CDocument* doc, bool makeVisible)
{
    if (doc)
        for (CMDIChildWnd* f : doc->Frames()) f->OnUpdateFrameTitle();
    if (CView* view = frame->GetActiveView()) view->OnInitialUpdate();
    if (makeVisible) {
        frame->show();
        if (CMDIFrameWnd* main = AfxGetMainWnd()) main->MDIActivate(frame);
    }
    frame->OnUpdateFrameTitle();
}

CDocument* CMultiDocTemplate::OpenDocumentFile(const QString& pathIn, bool makeVisible)
{
    QString path;
    // A null path means a new document; a non-null path that strips to empty (for example "\"\"")
    // skips the lookup and still goes to OnOpenDocument.
    if (!pathIn.isNull()) {
        // Note 2.
        path = StripEnclosingQuotes(pathIn);
        if (!path.isEmpty()) {
            // By plain text operations: the name may hold bytes that are not UTF-8 (file_names.h).
            path = AbsoluteFileName(path);
            // An open document is returned as it is, with its first frame activated; no second
            // document is made.
            if (CDocument* open = FindOpenDocument(path)) {
                const QList<CMDIChildWnd*> frames = open->Frames();
                if (!frames.isEmpty())
                    if (CMDIFrameWnd* main = AfxGetMainWnd()) main->MDIActivate(frames.first());
                return open;
            }
        }
    }
    CDocument* doc = m_makeDocument();
    if (!doc) return nullptr;
    // Registered before the frame is made, so the destructor's RemoveDocument takes it out again
    // if the frame cannot be made.
    AddDocument(doc);
    CMDIChildWnd* frame = CreateNewFrame(doc);
    if (!frame) {
        delete doc;
        return nullptr;
    }
    if (pathIn.isNull()) {
        SetDefaultTitle(doc);
        if (!doc->OnNewDocument()) {
            frame->DestroyNow();  // its view leaves and the document closes with it
            return nullptr;
        }
        // Counted only after OnNewDocument succeeds.
        ++m_nUntitledCount;
    } else {
        bool opened;
        {
            // The override cursor is pushed and restored around the open only.
            QApplication::setOverrideCursor(Qt::WaitCursor);
            opened = doc->OnOpenDocument(path);
            QApplication::restoreOverrideCursor();
        }
        if (!opened) {
            frame->DestroyNow();
            return nullptr;
        }
        // The path is set only after a successful open, so a failed open leaves no name behind.
        doc->SetPathName(path);
    }
    InitialUpdateFrame(frame, doc, makeVisible);
    return doc;
}

void CMultiDocTemplate::CloseAllDocuments()
{
    // Iterates over a copy because OnCloseDocument can delete the document and remove it from
    // m_docList; the contains check skips documents already closed as a side effect of an earlier
    // close.
    const QList<CDocument*> docs = m_docList;
    for (CDocument* doc : docs)
        if (m_docList.contains(doc)) doc->OnCloseDocument();
}

void CRecentFileList::Add(const QString& path)
{
    // With size 4 and [b,c,d,e], Add(d) gives [d,b,c,e] and Add(f) gives [f,b,c,d]; with size 0 or
    // less nothing is kept.
    if (path.isEmpty() || m_nSize <= 0) return;
    m_files.removeAll(path);
    m_files.prepend(path);
    while (m_files.size() > m_nSize) m_files.removeLast();
}

void CRecentFileList::Remove(int index)
{
    if (index >= 0 && index < m_files.size()) m_files.removeAt(index);
}

namespace {
const QString kRecentSection = QStringLiteral("Recent File List");
}

void CRecentFileList::ReadList(const IniProfile& profile)
{
    m_files.clear();
    // Reads File1 .. FileN, skipping empty and repeated entries, so gaps close up.
    for (int i = 0; i < m_nSize; ++i) {
        const QString f = profile.GetProfileString(kRecentSection, QStringLiteral("File%1").arg(i + 1));
        if (!f.isEmpty() && !m_files.contains(f)) m_files.append(f);
    }
}

void CRecentFileList::WriteList(IniProfile& profile) const
{
    for (int i = 0; i < m_nSize; ++i) {
        const QString key = QStringLiteral("File%1").arg(i + 1);
        // Keys past the list are emptied only when they already exist, so the profile gains no
        // empty keys.
        if (i < m_files.size()) profile.WriteProfileString(kRecentSection, key, m_files[i]);
        else if (profile.HasKey(kRecentSection, key)) profile.WriteProfileString(kRecentSection, key, QString());
    }
}
