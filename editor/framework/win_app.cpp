// win_app.cpp: CWinApp.
#include "editor/framework/win_app.h"

#include "editor/framework/dialog_runner.h"
#include "editor/framework/document.h"
#include "editor/framework/frames.h"

#include <QCoreApplication>
#include <QPageSetupDialog>
#include <QPrinter>

#include <any>
#include <new>

namespace {
// Set by the constructor and cleared by the destructor only while it still points at that object.
CWinApp* g_app = nullptr;
}

CWinApp* AfxGetApp() { return g_app; }

CWinApp::CWinApp(int& argc, char** argv, const QString& appName)
    : QApplication(argc, argv), m_appName(appName)
{
    // Set first, so AfxGetApp already works for anything the rest of the constructor starts.
    g_app = this;
    m_profile.SetPath(IniProfile::ProfilePath(appName));
    MapCommand(ID_FILE_NEW, [this] { OnFileNew(); });
    MapCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, [this](CommandId id) { OnOpenRecentFile(id); });
    MapUpdateRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, [this](CCmdUI* ui) {
        // The id's offset from the first MRU id is the list index. With three recent files, MRU 1
        // to 3 are enabled and the fourth is disabled.
        ui->Enable(int(ui->m_nID - ID_FILE_MRU_FILE1) < RecentFiles().size());
    });
    MapCommand(ID_FILE_PRINT_SETUP, [this] { OnFilePrintSetup(); });
    MapCommand(ID_APP_EXIT, [this] { OnAppExit(); });
    // Note 4: the documents a command opened before it ran out of memory are closed again.
    CommandOutOfMemoryHandler() = CommandMemoryGuard{
        [this] { return std::any(Documents()); },
        [this](CommandId, const std::any& state) {
            // state is the document list taken when the command started. If it holds no list, the
            // pointer is null and every open document is closed. For example, before = {A} and now
            // {A, B} closes only B.
            const auto* before = std::any_cast<QList<CDocument*>>(&state);
            for (CDocument* doc : Documents())
                if (!before || !before->contains(doc)) {
                    // The flag is cleared first, so the half-made document is closed as
                    // unmodified.
                    doc->SetModifiedFlag(false);
                    doc->OnCloseDocument();
                }
            // The user is told only after the cleanup has run.
            ReportOutOfMemory();
        }};
}

void CWinApp::ReportOutOfMemory()
{
    AfxMessageBox(QCoreApplication::translate("CWinApp", "Not enough memory for this command."), MB_OK | MB_ICONERROR);
}

bool CWinApp::notify(QObject* receiver, QEvent* event)
{
    try {
        // Only std::bad_alloc is caught here; every other exception passes on.
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        // Note 4: the last defence, for what no command's guard covered.
        ReportOutOfMemory();
        return true;
    }
}

CWinApp::~CWinApp()
{
    // The guard's lambdas capture this, so it is emptied before the rest of the object goes away.
    CommandOutOfMemoryHandler() = CommandMemoryGuard{};
    // The main frame and its children go before the templates their documents point to.
    delete m_pMainWnd;
    m_pMainWnd = nullptr;
    m_templates.clear();
    // If another application object has registered since, its pointer is left alone.
    if (g_app == this) g_app = nullptr;
}

int CWinApp::ExitInstance()
{
    SaveStdProfileSettings();
    return 0;
}

void CWinApp::LoadStdProfileSettings(int mruCount)
{
    m_profile.Load();
    // Replaces any earlier list and fills it from the profile that was just loaded.
    m_recentFiles = std::make_unique<CRecentFileList>(mruCount);
    m_recentFiles->ReadList(m_profile);
}

void CWinApp::SaveStdProfileSettings()
{
    // Without LoadStdProfileSettings there is no list, but the profile file is still saved.
    if (m_recentFiles) m_recentFiles->WriteList(m_profile);
    m_profile.Save();
}

void CWinApp::AddDocTemplate(std::unique_ptr<CMultiDocTemplate> tmpl) { m_templates.push_back(std::move(tmpl)); }

CDocument* CWinApp::OpenDocumentFile(const QString& path)
{
    CMultiDocTemplate* tmpl = FirstTemplate();
    // Null when no template has been added.
    return tmpl ? tmpl->OpenDocumentFile(path) : nullptr;
}

QList<CDocument*> CWinApp::Documents() const
{
    QList<CDocument*> docs;
    for (const auto& t : m_templates) docs += t->Documents();
    return docs;
}

void CWinApp::AddToRecentFileList(const QString& path)
{
    if (m_recentFiles) m_recentFiles->Add(path);
}

bool CWinApp::SaveAllModified()
{
    // Stops at the first cancelled document; the documents after it are not asked.
    for (CDocument* doc : Documents())
        if (!doc->SaveModified()) return false;
    return true;
}

void CWinApp::CloseAllDocuments(bool)
{
    for (const auto& t : m_templates) t->CloseAllDocuments();
}

bool CWinApp::SendCommand(CommandId id)
{
    // With a main frame the command takes the frame's route; otherwise the route holds only the
    // application, and commandSent is emitted here.
    if (m_pMainWnd) return m_pMainWnd->SendCommand(id);
    const bool ran = ExecuteCommand(CommandRoute{nullptr, nullptr, nullptr, nullptr, this}, id);
    emit commandSent(id, ran);
    return ran;
}

CCmdUI CWinApp::QueryCommand(CommandId id)
{
    if (m_pMainWnd) return m_pMainWnd->QueryCommand(id);
    CCmdUI ui(id);
    UpdateCommandUi(CommandRoute{nullptr, nullptr, nullptr, nullptr, this}, ui);
    return ui;
}

QPrinter& CWinApp::Printer()
{
    // Created on first use and kept for the application's lifetime, so Print Setup choices carry
    // over to later print jobs.
    if (!m_printer) m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

void CWinApp::OnFileNew()
{
    if (CMultiDocTemplate* tmpl = FirstTemplate()) tmpl->OpenDocumentFile(QString());
}

void CWinApp::OnOpenRecentFile(CommandId id)
{
    // For example, MRU_FILE1 + 2 gives index 2; ids outside the current list do nothing.
    const int index = int(id - ID_FILE_MRU_FILE1);
    const QStringList files = RecentFiles();
    if (index < 0 || index >= files.size()) return;
    // The entry is dropped from the list only when opening it fails.
    if (!OpenDocumentFile(files[index]) && m_recentFiles) m_recentFiles->Remove(index);
}

void CWinApp::OnFilePrintSetup()
{
    QPageSetupDialog dlg(&Printer(), m_pMainWnd);
    DialogRunner::Current().RunModal(dlg);
}

void CWinApp::OnAppExit()
{
    if (m_pMainWnd) m_pMainWnd->close();
}
