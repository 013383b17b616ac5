// document.h: CDocument, the document of the document/view model.
//
//   CDocument   title, path, modified flag, its views; new, open, save, close, the
//               save-modified prompt; UpdateAllViews
//
// Notes:
//  1. A document lives while it has views: removing the last view closes it (OnCloseDocument),
//     which deletes it when it is auto-deleting (the default).
//  2. SetPathName makes the path absolute, titles the document with the file-name part and
//     puts the path on the recent-file list.
//  3. SaveModified asks "Save changes to %1?" (Yes, No, Cancel) only for a modified
//     document; Yes saves through DoSave with the document's path (or none), Cancel keeps
//     the document open and stops a Close All or Exit.
#pragma once

#include "editor/framework/cmd_target.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class CView;
class CMultiDocTemplate;
class CMDIChildWnd;

class CDocument : public QObject, public CCmdTarget {
    Q_OBJECT
public:
    CDocument();
    ~CDocument() override;

    const QString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const QString& title);
    const QString& GetPathName() const { return m_strPathName; }
    virtual void SetPathName(const QString& path, bool addToMru = true);
    CMultiDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    virtual bool IsModified() const { return m_bModified; }
    virtual void SetModifiedFlag(bool modified = true) { m_bModified = modified; }

    // Views, in the order they were added; the first is the "first view".
    const QList<CView*>& Views() const { return m_viewList; }
    CView* FirstView() const { return m_viewList.isEmpty() ? nullptr : m_viewList.first(); }
    void AddView(CView* view);
    void RemoveView(CView* view);
    // Calls OnUpdate of every view except sender.
    void UpdateAllViews(CView* sender, long hint = 0, QObject* hintObject = nullptr);

    virtual bool OnNewDocument();
    virtual bool OnOpenDocument(const QString& path);
    virtual bool OnSaveDocument(const QString& path);
    // Saves under path (null: ask for a name); replace sets the new path and title.
    virtual bool DoSave(const QString& path, bool replace = true);
    // Save (the document's path, or a new name for an untitled document).
    bool DoFileSave();
    // Note 3.
    virtual bool SaveModified();
    // The name "Save changes to %1?" shows: the file's name, or the title without a file.
    QString SavePromptName() const;
    // True when frame may close: other frames show the document, or SaveModified agreed.
    virtual bool CanCloseFrame(CMDIChildWnd* frame);
    // Closes every frame of the document and deletes it (note 1).
    virtual void OnCloseDocument();
    virtual void DeleteContents() {}

    // The frames of the document's views.
    QList<CMDIChildWnd*> Frames() const;

    bool m_bAutoDelete = true;

signals:
    void titleChanged();

protected:
    friend class CMultiDocTemplate;
    QString m_strTitle;
    QString m_strPathName;
    CMultiDocTemplate* m_pDocTemplate = nullptr;
    bool m_bModified = false;
    bool m_bClosing = false;

private:
    QList<CView*> m_viewList;
};
