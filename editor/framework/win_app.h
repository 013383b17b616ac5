// win_app.h: CWinApp, the application object of the class-library layer.
//
//   CWinApp   a QApplication with a message map: the profile, the document templates,
//             the recent-file list, New / Open recent / Print Setup / Exit, Close All,
//             saving every modified document, and the command route of the main frame
//   AfxGetApp the one application object
//
// Notes:
//  1. LoadStdProfileSettings loads the profile file and the recent-file list;
//     SaveStdProfileSettings writes the list back and saves the file.
//  2. OpenDocumentFile goes to the first template (the programs here have one).
//  3. SendCommand runs an id through the active route exactly as a menu item would (the
//     update handler first); tests and the program's own code use it for commands that no
//     menu carries.
//  4. No allocation failure on the user-interface thread ends the program. A command that
//     runs out of memory (cmd_target.h, note 4) has the documents it opened closed again, so
//     the documents are as they were, and the user reads "Not enough memory for this
//     command."; anything else that throws std::bad_alloc out of an event handler is caught
//     by notify, the last defence, and told the same way.
#pragma once

#include "editor/framework/cmd_target.h"
#include "editor/framework/doc_template.h"
#include "editor/framework/profile.h"

#include <QApplication>
#include <QPointer>

#include <memory>
#include <vector>

class CDocument;
class CMDIFrameWnd;
class QPrinter;

class CWinApp : public QApplication, public CCmdTarget {
    Q_OBJECT
public:
    CWinApp(int& argc, char** argv, const QString& appName);
    ~CWinApp() override;

    virtual bool InitInstance() { return true; }
    // Note 4.
    bool notify(QObject* receiver, QEvent* event) override;
    void ReportOutOfMemory();
    // Called once the program ends (or a test is done with the object).
    virtual int ExitInstance();

    const QString& AppName() const { return m_appName; }

    // Note 1.
    void LoadStdProfileSettings(int mruCount);
    void SaveStdProfileSettings();
    IniProfile& Profile() { return m_profile; }
    int GetProfileInt(const QString& section, const QString& key, int defaultValue) const
    {
        return m_profile.GetProfileInt(section, key, defaultValue);
    }
    QString GetProfileString(const QString& section, const QString& key, const QString& defaultValue = QString()) const
    {
        return m_profile.GetProfileString(section, key, defaultValue);
    }
    void WriteProfileInt(const QString& section, const QString& key, int value)
    {
        m_profile.WriteProfileInt(section, key, value);
    }
    void WriteProfileString(const QString& section, const QString& key, const QString& value)
    {
        m_profile.WriteProfileString(section, key, value);
    }

    void AddDocTemplate(std::unique_ptr<CMultiDocTemplate> tmpl);
    CMultiDocTemplate* FirstTemplate() const { return m_templates.empty() ? nullptr : m_templates.front().get(); }
    // Note 2.
    virtual CDocument* OpenDocumentFile(const QString& path);
    QList<CDocument*> Documents() const;

    void AddToRecentFileList(const QString& path);
    QStringList RecentFiles() const { return m_recentFiles ? m_recentFiles->Files() : QStringList(); }

    // Asks every modified document (SaveModified); false when one was cancelled.
    bool SaveAllModified();
    // Closes every document without asking.
    void CloseAllDocuments(bool endSession);

    // Note 3.
    bool SendCommand(CommandId id);
    CCmdUI QueryCommand(CommandId id);

    QPrinter& Printer();

    // The standard handlers (mapped by the constructor).
    void OnFileNew();
    void OnOpenRecentFile(CommandId id);
    void OnFilePrintSetup();
    void OnAppExit();

    CMDIFrameWnd* m_pMainWnd = nullptr;

signals:
    // Every command sent through the main frame, with whether a handler ran.
    void commandSent(CommandId id, bool ran);

protected:
    QString m_appName;
    IniProfile m_profile;
    std::unique_ptr<CRecentFileList> m_recentFiles;
    std::vector<std::unique_ptr<CMultiDocTemplate>> m_templates;
    std::unique_ptr<QPrinter> m_printer;
};

CWinApp* AfxGetApp();
