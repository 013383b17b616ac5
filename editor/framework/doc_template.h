// doc_template.h: CMultiDocTemplate, which makes documents with their frames and views,
// and CRecentFileList.
//
//   CMultiDocTemplate   new and opened documents, untitled numbering, activating an already
//                       open path, new frames for a document
//   CRecentFileList     the most-recently-used file list (size fixed at construction)
//
// Notes:
//  1. The template string is the class library's: fields separated by '\n'; field 1 is the
//     document name, so "\nPictrel\n..." names untitled documents "Pictrel1", "Pictrel2".
//     The counter advances once for every new document without a file that opened
//     successfully, whatever title the caller gives it afterwards.
//  2. OpenDocumentFile with a path removes one pair of enclosing double quotes, makes the
//     path absolute, and activates the document already open under that exact path (paths
//     compare case-sensitively) instead of opening it twice.
//  3. A failed OnNewDocument or OnOpenDocument closes the new window again and returns null.
//  4. The recent-file list keeps absolute paths, newest first, without duplicates (exact
//     comparison); it is read from and written to the profile section "Recent File List"
//     as keys File1 .. FileN.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class CDocument;
class CView;
class CMDIChildWnd;
class IniProfile;

class CMultiDocTemplate {
public:
    using DocumentFactory = std::function<CDocument*()>;
    using FrameFactory = std::function<CMDIChildWnd*()>;
    using ViewFactory = std::function<CView*()>;

    CMultiDocTemplate(const QString& templateString, DocumentFactory makeDocument,
                      FrameFactory makeFrame, ViewFactory makeView);
    ~CMultiDocTemplate();
    CMultiDocTemplate(const CMultiDocTemplate&) = delete;
    CMultiDocTemplate& operator=(const CMultiDocTemplate&) = delete;

    // Field n of the template string (note 1); empty when missing.
    QString GetDocString(int field) const;

    // Null path: a new untitled document. Otherwise open the file (note 2). Null when the
    // document could not be made or opened (note 3).
    CDocument* OpenDocumentFile(const QString& path, bool makeVisible = true);
    CDocument* FindOpenDocument(const QString& absolutePath) const;

    CMDIChildWnd* CreateNewFrame(CDocument* doc);
    void InitialUpdateFrame(CMDIChildWnd* frame, CDocument* doc, bool makeVisible = true);

    const QList<CDocument*>& Documents() const { return m_docList; }
    void AddDocument(CDocument* doc);
    void RemoveDocument(CDocument* doc);
    void CloseAllDocuments();
    int UntitledCount() const { return m_nUntitledCount; }

    static QString StripEnclosingQuotes(const QString& path);

private:
    void SetDefaultTitle(CDocument* doc);

    QStringList m_fields;
    DocumentFactory m_makeDocument;
    FrameFactory m_makeFrame;
    ViewFactory m_makeView;
    QList<CDocument*> m_docList;
    int m_nUntitledCount = 0;
};

class CRecentFileList {
public:
    explicit CRecentFileList(int size) : m_nSize(size) {}
    int Size() const { return m_nSize; }
    const QStringList& Files() const { return m_files; }
    // Note 4.
    void Add(const QString& path);
    void Remove(int index);
    void ReadList(const IniProfile& profile);
    void WriteList(IniProfile& profile) const;

private:
    int m_nSize;
    QStringList m_files;
};
