// pictrel_app.cpp: CPictrelApp start-up, settings, Open and Close All.
#include "editor/app/pictrel_app.h"

#include "editor/app/child_frame.h"
#include "editor/app/document_types.h"
#include "editor/app/file_dialogs.h"
#include "editor/app/main_frame.h"
#include "editor/document/pictrel_doc.h"
#include "editor/document/pictrel_view.h"
#include "editor/app/resource.h"
#include "editor/framework/dialog_runner.h"
#include "editor/framework/file_names.h"

#include <algorithm>
#include <cmath>
#include <limits>

CPictrelApp* theApp() { return qobject_cast<CPictrelApp*>(AfxGetApp()); }

CPictrelApp::CPictrelApp(int& argc, char** argv) : CWinApp(argc, argv, QStringLiteral("pictrel"))
{
    setApplicationName(QStringLiteral("pictrel"));
    // Names keep the file system's bytes, whatever their encoding.
    for (int i = 1; i < argc; ++i) m_commandLine << FileNameFromNative(QByteArray(argv[i]));
    SetLanguage(LanguageFromEnvironment());
    MapCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
    MapCommand(ID_CLOSE_ALL, [this] { OnCloseAll(); });
    MapAppCommands();
    MapCommand(ID_OPTIONS, [this] { OnOptions(); });
}

CPictrelApp::~CPictrelApp() = default;

void CPictrelApp::SetLanguage(Language language)
{
    m_language = language;
    for (auto& t : m_translators) removeTranslator(t.get());
    m_translators.clear();
    if (language == Language::English) return;
    const QString suffix = LanguageSuffix(language);
    auto ours = std::make_unique<QTranslator>();
    if (ours->load(QStringLiteral(":/pictrel/translations/pictrel_") + suffix)) {
        installTranslator(ours.get());
        m_translators.push_back(std::move(ours));
    }
    if (auto qt = QtTranslatorFor(language)) {
        installTranslator(qt.get());
        m_translators.push_back(std::move(qt));
    }
}

CMainFrame* CPictrelApp::MainFrame() const { return static_cast<CMainFrame*>(m_pMainWnd); }

QString CPictrelApp::CommandLineName(const QStringList& arguments) { return arguments.join(QLatin1Char(' ')); }

namespace {

// A stored number truncated toward zero for an integer key. A value no int holds (a
// hand-edited profile can give a quality of 2^31) is held at the ends of the int range, and a
// value that is not a number is written as 0, rather than converted with undefined results.
int ProfileWhole(double v)
{
    if (!std::isfinite(v)) return 0;
    return int(std::clamp(v, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

const QString kTextTool = QStringLiteral("TextTool");
const QString kOptions = QStringLiteral("Options");
const QString kGeneral = QStringLiteral("General");
const QString kScreen = QStringLiteral("Screen");

void FaceNameFromText(char16_t* face, const QString& text)
{
    // Cut to 31 units and a terminator; copied as text, never interpreted.
    std::u16string units = text.toStdU16String();
    for (size_t i = 0; i < 32; ++i) face[i] = i < 31 && i < units.size() ? units[i] : 0;
}

}  // namespace

void CPictrelApp::ReadSettings()
{
    // Note 2: byte-sized fields keep the low byte of what the profile holds.
    auto byteOf = [this](const QString& key, int def) { return uint8_t(GetProfileInt(kTextTool, key, def) & 0xFF); };
    TextBoxParams& t = m_textBoxParams;
    FaceNameFromText(t.font.lfFaceName, GetProfileString(kTextTool, QStringLiteral("lfFaceName"),
                                                         QStringLiteral("Times New Roman")));
    t.font.lfCharSet = byteOf(QStringLiteral("lfCharSet"), 238);
    t.font.lfWeight = GetProfileInt(kTextTool, QStringLiteral("lfWeight"), 0);
    t.font.lfItalic = byteOf(QStringLiteral("lfItalic"), 0);
    t.font.lfUnderline = byteOf(QStringLiteral("lfUnderline"), 0);
    t.fcolor = ColorRef(GetProfileInt(kTextTool, QStringLiteral("fcolor"), 0xA0FFFF));
    t.bcolor = ColorRef(GetProfileInt(kTextTool, QStringLiteral("bcolor"), 0xA05000));
    t.opaque = byteOf(QStringLiteral("opaque"), 1);
    t.opacity = float(GetProfileInt(kTextTool, QStringLiteral("opacity"), 0)) * 0.01f;
    t.roundradius = byteOf(QStringLiteral("roundradius"), 25);
    t.antialias = byteOf(QStringLiteral("antialias"), 1);

    // Note 3.
    const int qualityF = GetProfileInt(kOptions, QStringLiteral("JpegQualityF"), 0);
    const int qualityI = GetProfileInt(kOptions, QStringLiteral("JpegQualityI"), 90);
    m_fJpegQuality = float(qualityI) + float(qualityF) * 0.001f;
    m_dwJpegOptions = uint32_t(GetProfileInt(kOptions, QStringLiteral("JpegOptions"), 0));
    m_dwRawOptions = uint32_t(GetProfileInt(kOptions, QStringLiteral("RawOptions"), 0));
    m_nDocType = GetProfileInt(kGeneral, QStringLiteral("DocType"), 0);
    m_nMenuStyle = GetProfileInt(kGeneral, QStringLiteral("MenuStyle"), 1);
}

void CPictrelApp::WriteSettings()
{
    const TextBoxParams& t = m_textBoxParams;
    WriteProfileString(kTextTool, QStringLiteral("lfFaceName"), QString::fromStdU16String(t.font.lfFaceName));
    WriteProfileInt(kTextTool, QStringLiteral("lfCharSet"), t.font.lfCharSet);
    WriteProfileInt(kTextTool, QStringLiteral("lfWeight"), t.font.lfWeight);
    WriteProfileInt(kTextTool, QStringLiteral("lfItalic"), t.font.lfItalic);
    WriteProfileInt(kTextTool, QStringLiteral("lfUnderline"), t.font.lfUnderline);
    WriteProfileInt(kTextTool, QStringLiteral("fcolor"), int(t.fcolor));
    WriteProfileInt(kTextTool, QStringLiteral("bcolor"), int(t.bcolor));
    WriteProfileInt(kTextTool, QStringLiteral("opaque"), t.opaque);
    // Opacity x 100 truncated toward zero; the product is single precision.
    WriteProfileInt(kTextTool, QStringLiteral("opacity"), ProfileWhole(t.opacity * 100.0f));
    WriteProfileInt(kTextTool, QStringLiteral("roundradius"), t.roundradius);
    WriteProfileInt(kTextTool, QStringLiteral("antialias"), t.antialias);
    const int whole = ProfileWhole(m_fJpegQuality);
    WriteProfileInt(kOptions, QStringLiteral("JpegQualityI"), whole);
    // (quality - whole part) x 1000 in single precision, + 0.5, truncated toward zero.
    const float thousandths = std::isfinite(m_fJpegQuality) ? (m_fJpegQuality - float(whole)) * 1000.0f : 0.0f;
    WriteProfileInt(kOptions, QStringLiteral("JpegQualityF"), ProfileWhole(double(thousandths) + 0.5));
    WriteProfileInt(kOptions, QStringLiteral("JpegOptions"), int(m_dwJpegOptions));
    WriteProfileInt(kOptions, QStringLiteral("RawOptions"), int(m_dwRawOptions));
    WriteProfileInt(kGeneral, QStringLiteral("DocType"), m_nDocType);
    WriteProfileInt(kGeneral, QStringLiteral("MenuStyle"), m_nMenuStyle);
}

bool CPictrelApp::InitInstance()
{
    // 1. Three-dimensional controls: the Qt styles draw them already.
    // 2. The profile and the nine-entry recent-file list.
    LoadStdProfileSettings(9);
    // 3. The document template.
    auto tmpl = std::make_unique<CMultiDocTemplate>(
        QStringLiteral("\nPictrel\nPictrel\n\n\nPictrel.Document\nPictrel Document"),
        [] { return new CPictrelDoc; }, [] { return new CChildFrame; }, [] { return new CPictrelView; });
    m_pDocTemplate = tmpl.get();
    AddDocTemplate(std::move(tmpl));
    AfxSetMessageBoxCaption(tr("pictrel"));
    // 4. The main frame from resource 128 (its OnCreate restores the stored rectangle).
    auto* frame = new CMainFrame;
    if (!frame->LoadFrame()) {
        delete frame;
        return false;
    }
    m_pMainWnd = frame;
    // 5. The two menus.
    frame->BuildMenus();
    // 6. The command line is processed with "nothing" as its command: no empty document.
    // 7, 8. Settings.
    InitTextBoxParams(&m_textBoxParams);
    ReadSettings();
    frame->SetMenuStyle(m_nMenuStyle);
    // 9. Remembered dialog parameters take their defaults with their commands.
    // 10, 11. Show the main window (maximized when the profile says so); dropped files open.
    m_bStartMaximized = GetProfileInt(kScreen, QStringLiteral("maximized"), 0) != 0;
    if (m_bStartMaximized) frame->showMaximized();
    else frame->show();
    // 12. The private clipboard format.
    m_strRasterImageMime = QStringLiteral("application/x-pictrel-rasterimage");
    m_cfRasterImage = 0xC000u | (qHash(QStringLiteral("CF_RASTERIMAGE")) & 0x3FFFu);
    // 13. The command line as one name.
    const QString name = CommandLineName(m_commandLine);
    if (!name.isEmpty()) OpenDocumentFile(name);
    frame->UpdateCommandUi();
    return true;
}

int CPictrelApp::ExitInstance() { return CWinApp::ExitInstance(); }

void CPictrelApp::OnFileOpen()
{
    QString name;
    int type = -1;
    if (!PromptForImageFile(name, true, &type)) return;
    OpenDocumentFile(name);
}

void CPictrelApp::OnCloseAll()
{
    // Every modified document may ask first; Cancel stops the whole Close All.
    for (CDocument* doc : Documents()) {
        if (!Documents().contains(doc)) continue;
        if (!doc->SaveModified()) return;
        doc->OnCloseDocument();
    }
}
