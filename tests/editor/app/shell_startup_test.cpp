// Start-up and settings: defaults without a profile, the values of a profile (byte
// truncation, negative numbers, the single-precision JPEG quality), the round trip written at
// close, the command line taken as one name, and the three languages.
#include "tests/editor/pictrel_fixture.h"
#include "tests/editor/app/english_everywhere.h"

#include "editor/app/document_types.h"
#include "editor/app/logo_client.h"
#include "editor/app/resource.h"
#include "editor/framework/menu_kit.h"

#include <QDialogButtonBox>
#include <QDropEvent>
#include <QMenu>
#include <QPushButton>
#include <QMenuBar>
#include <QMimeData>
#include <QToolBar>

namespace {

// Collects the titles of the menus the frame shows, in menu-bar order.
QStringList MenuTitles(CMainFrame* frame)
{
    QStringList titles;
    for (QMenu* m : frame->ShownMenus()) titles << m->title();
    return titles;
}

// Returns an empty string when the file cannot be opened, so a profile that was never written
// parses to no keys instead of stopping the test.
QString ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST_F(PictrelShell, FirstStartWithoutProfileTakesTheDefaults)
{
    // No profile is written first, so every value below is a built-in default.
    CPictrelApp& app = Start();
    EXPECT_EQ(app.m_fJpegQuality, 90.0f);
    EXPECT_EQ(app.m_dwJpegOptions, 0u);
    EXPECT_EQ(app.m_dwRawOptions, 0u);
    EXPECT_EQ(app.m_nDocType, 0);
    EXPECT_EQ(Frame()->MenuStyle(), 1) << "flat menus";
    const TextBoxParams& t = app.m_textBoxParams;
    // lfFaceName is held as UTF-16 and is converted for the comparison.
    EXPECT_EQ(QString::fromStdU16String(t.font.lfFaceName), QStringLiteral("Times New Roman"));
    EXPECT_EQ(t.font.lfCharSet, 238);
    EXPECT_EQ(t.fcolor, 0xA0FFFFu);
    EXPECT_EQ(t.bcolor, 0xA05000u);
    EXPECT_EQ(t.opaque, 1);
    EXPECT_EQ(t.opacity, 0.0f);
    EXPECT_EQ(t.roundradius, 25);
    EXPECT_EQ(t.antialias, 1);
    EXPECT_EQ(QString::fromStdU16String(t.text), QStringLiteral("Sample Text")) << "InitTextBoxParams";
    // Start-up opens no document, so the frame keeps its three default menus and the plain program
    // title.
    EXPECT_TRUE(app.Documents().isEmpty()) << "no empty document is created";
    EXPECT_FALSE(Frame()->ShowsDocumentMenus());
    EXPECT_EQ(MenuTitles(Frame()), (QStringList{"&File", "&Edit", "&View"}));
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("Pictrel"));
    EXPECT_EQ(Frame()->StatusBar()->GetPaneText(0), QStringLiteral("Ready"));
    // The status bar has 8 panes, and pane 0 holds the idle text.
    EXPECT_EQ(Frame()->StatusBar()->PaneCount(), 8);
    EXPECT_NE(app.m_cfRasterImage, 0u);
}

TEST_F(PictrelShell, ProfileValuesAreReadWithTheirRules)
{
    // The profile mixes values out of range (lfCharSet 390, roundradius 300), a face name longer
    // than 31 characters, a negative option word and a fractional JPEG quality split over two
    // keys.
    WriteProfile(QStringLiteral("[TextTool]\nlfFaceName=DejaVu Sans Mono With A Name Longer Than Thirty-One\n"
                                "lfCharSet=390\nlfWeight=700\nopacity=50\nroundradius=300\nopaque=0\n"
                                "[Options]\nJpegQualityF=500\nJpegQualityI=75\nJpegOptions=-2\n"
                                "[General]\nDocType=-1\nMenuStyle=0\n[Screen]\nmaximized=1\n"));
    CPictrelApp& app = Start();
    const TextBoxParams& t = app.m_textBoxParams;
    // Every value is widened to double so one table can compare the byte, integer, float and
    // unsigned fields.
    struct Row {
        const char* what;
        double actual;
        double expected;
    } rows[] = {
        {"lfCharSet keeps its low byte (390 -> 134)", double(t.font.lfCharSet), 134},
        {"lfWeight is a full integer", double(t.font.lfWeight), 700},
        {"opacity 50 -> 0.5", double(t.opacity), 0.5},
        {"roundradius keeps its low byte (300 -> 44)", double(t.roundradius), 44},
        {"opaque read as written", double(t.opaque), 0},
        {"JPEG quality 75 + 500 x 0.001 in single precision", double(app.m_fJpegQuality), 75.5},
        {"negative option word read back as its bits", double(app.m_dwJpegOptions), double(0xFFFFFFFEu)},
        {"DocType -1 (Supported files)", double(app.m_nDocType), -1},
        {"MenuStyle 0 (classic)", double(Frame()->MenuStyle()), 0},
    };
    for (const Row& r : rows) EXPECT_EQ(r.actual, r.expected) << r.what;
    // The name is cut to 31 UTF-16 units.
    EXPECT_EQ(QString::fromStdU16String(t.font.lfFaceName).size(), 31) << "face name cut to 31 units";
    // maximized=1 in [Screen] sets m_bStartMaximized.
    EXPECT_TRUE(app.m_bStartMaximized);
}

TEST_F(PictrelShell, SettingsRoundTripThroughTheCloseOfTheMainFrame)
{
    WriteProfile(QStringLiteral("[Options]\nJpegQualityF=500\nJpegQualityI=75\n[TextTool]\nopacity=50\n"
                                "[General]\nMenuStyle=0\nDocType=6\n[Screen]\nleft=-20\ntop=30\nright=700\nbottom=500\n"));
    CPictrelApp& app = Start();
    // Both fields are changed in memory after start-up, so the written profile must take the
    // current values and not the ones read at start.
    app.m_textBoxParams.roundradius = 33;
    app.m_dwRawOptions = 7;
    // Closing the main frame writes the profile. The text is then parsed with FromText, not Load,
    // so that the raw text can also be inspected.
    ASSERT_TRUE(Frame()->close());
    const QString text = ReadFile(ProfilePath());
    IniProfile p;
    p.FromText(text);
    struct Row {
        const char* section;
        const char* key;
        int expected;
    } rows[] = {
        {"Options", "JpegQualityI", 75},  {"Options", "JpegQualityF", 500}, {"TextTool", "opacity", 50},
        {"TextTool", "roundradius", 33},  {"Options", "RawOptions", 7},     {"General", "MenuStyle", 0},
        {"General", "DocType", 6},        {"TextTool", "lfCharSet", 238},   {"Screen", "maximized", 0},
    };
    // The default of -12345 tells a missing key apart from one written as 0. JpegQuality is
    // written back split as 75 and 500, and lfCharSet is written with its default 238 although the
    // input never gave it.
    for (const Row& r : rows)
        EXPECT_EQ(p.GetProfileInt(QString::fromLatin1(r.section), QString::fromLatin1(r.key), -12345), r.expected)
            << r.section << "/" << r.key;
    // The section header must appear literally in the file text, not under some other spelling.
    EXPECT_TRUE(text.contains(QStringLiteral("\n[General]\n"))) << "a real [General] section, not [%General]";
    // The window was in its normal state, so its rectangle is written.
    EXPECT_TRUE(p.HasKey(QStringLiteral("Screen"), QStringLiteral("left")));
    EXPECT_EQ(p.GetProfileString(QStringLiteral("TextTool"), QStringLiteral("lfFaceName")), QStringLiteral("Times New Roman"));
}

TEST_F(PictrelShell, ClosingWritesTheWindowStateAsItIsShown)
{
    struct Row {
        const char* what;
        Qt::WindowStates state;
        bool fullScreen;
        int maximized;
        bool rectangle;
    } rows[] = {
        {"normal", Qt::WindowNoState, false, 0, true},
        {"maximised", Qt::WindowMaximized, false, 1, false},
        {"full screen", Qt::WindowNoState, true, 1, false},
        {"minimised", Qt::WindowMinimized, false, 0, false},
        {"minimised after being maximised", Qt::WindowMinimized | Qt::WindowMaximized, false, 0, false},
        {"minimised in full screen", Qt::WindowMinimized, true, 0, false},
    };
    // Each state starts from nothing. The fixture is torn down and the profile deleted before
    // SetUp() and Start(), so no earlier row's values carry over.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TearDown();
        QFile::remove(ProfilePath());
        SetUp();
        Start();
        // Full screen is entered before setWindowState, so the minimised-in-full-screen row
        // combines both states.
        if (r.fullScreen) Frame()->SendCommand(ID_FULL_SCREEN);
        Frame()->setWindowState(r.state);
        ASSERT_TRUE(Frame()->close());
        IniProfile p;
        p.FromText(ReadFile(ProfilePath()));
        // maximized=1 is written for maximised or full screen. Any minimised state writes 0, even
        // after being maximised. Only the normal state writes left, top, right and bottom.
        EXPECT_EQ(p.GetProfileInt(QStringLiteral("Screen"), QStringLiteral("maximized"), -1), r.maximized);
        for (const char* key : {"left", "top", "right", "bottom"})
            EXPECT_EQ(p.HasKey(QStringLiteral("Screen"), QString::fromLatin1(key)), r.rectangle) << key;
    }
}

TEST_F(PictrelShell, PlacementAtCloseIsClampedToTheScreen)
{
    const QSize screen(1024, 768);
    struct Row {
        const char* what;
        QRect frame;
        QPoint expected;
    } rows[] = {
        {"inside the screen", QRect(10, 20, 300, 200), QPoint(10, 20)},
        {"left beyond width - 100", QRect(1000, 20, 300, 200), QPoint(924, 20)},
        {"top beyond height - 100", QRect(10, 700, 300, 200), QPoint(10, 668)},
        {"negative values stay", QRect(-40, -5, 300, 200), QPoint(-40, -5)},
    };
    // ClampedPlacement keeps the left edge at most width - 100 and the top at most height - 100 of
    // the screen size. For example, left 1000 becomes 1024 - 100 = 924 and top 700 becomes 768 -
    // 100 = 668. Negative coordinates are not raised.
    for (const Row& r : rows) EXPECT_EQ(CMainFrame::ClampedPlacement(r.frame, screen).topLeft(), r.expected) << r.what;
}

TEST_F(PictrelShell, CommandLineIsOneName)
{
    // The arguments are joined with a single blank, and no arguments give a null QString.
    EXPECT_EQ(CPictrelApp::CommandLineName({"a", "b"}), QStringLiteral("a b"));
    EXPECT_EQ(CPictrelApp::CommandLineName({}), QString());
    // A name with a blank arrives as two arguments and still opens as one file.
    const QString path = FilePath(QStringLiteral("my pic.bmp"));
    auto img = Ramp(5, 4, 8);
    ASSERT_TRUE(WriteFile(path, *img, kFormatBmp));
    // The path "<dir>/my pic.bmp" is passed as "<dir>/my" and "pic.bmp", and the join rebuilds the
    // full name.
    Start({FilePath(QStringLiteral("my")), QStringLiteral("pic.bmp")});
    ASSERT_EQ(m_app->Documents().size(), 1);
    // The document title is the bare file name, and the frame title becomes "Pictrel - " followed
    // by it.
    EXPECT_EQ(m_app->Documents().first()->GetTitle(), QStringLiteral("my pic.bmp"));
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("Pictrel - my pic.bmp"));
    EXPECT_TRUE(Frame()->ShowsDocumentMenus());
}

TEST_F(PictrelShell, CommandLineQuotedNameOpensAndTwoNamesFail)
{
    const QString path = FilePath(QStringLiteral("a b.bmp"));
    auto img = Ramp(5, 4, 8);
    ASSERT_TRUE(WriteFile(path, *img, kFormatBmp));
    ASSERT_TRUE(WriteFile(FilePath(QStringLiteral("c.bmp")), *img, kFormatBmp));
    // The whole path is wrapped in double quotes, as a shell that keeps quotes would pass it.
    Start({QLatin1Char('"') + path + QLatin1Char('"')});
    EXPECT_EQ(m_app->Documents().size(), 1) << "enclosing quotes removed";
    TearDown();
    SetUp();
    ASSERT_TRUE(WriteFile(FilePath(QStringLiteral("c.bmp")), *img, kFormatBmp));
    ASSERT_TRUE(WriteFile(FilePath(QStringLiteral("d.bmp")), *img, kFormatBmp));
    // The two paths join into "<dir>/c.bmp <dir>/d.bmp", a file that does not exist. Both real
    // files are present, so the failure comes from the join, not from a missing file.
    Start({FilePath(QStringLiteral("c.bmp")), FilePath(QStringLiteral("d.bmp"))});
    EXPECT_TRUE(m_app->Documents().isEmpty()) << "two names are one name that does not exist";
    ASSERT_EQ(m_runner.messages.size(), 1) << "the kit's error text is shown";
    // One message is recorded, with the caption "pictrel".
    EXPECT_EQ(m_runner.captions.value(0), QStringLiteral("pictrel"));
    EXPECT_TRUE(Frame() != nullptr) << "the program keeps running";
}

TEST(Languages, TheEnvironmentIsReadAsGettextReadsIt)
{
    struct Row {
        const char* what;
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        Language expected;
    } rows[] = {
        {"Macau writes Traditional", "", "", "", "zh_MO.UTF-8", Language::TraditionalChinese},
        {"Singapore writes Simplified", "", "", "", "zh_SG.UTF-8", Language::SimplifiedChinese},
        {"LANGUAGE comes first", "zh_TW", "", "", "en_US.UTF-8", Language::TraditionalChinese},
        {"LANGUAGE is not read under LC_ALL=C", "zh_TW", "C", "", "zh_CN.UTF-8", Language::English},
        {"nor under POSIX", "zh_TW", "", "", "POSIX", Language::English},
        {"nor without any locale", "zh_TW", "", "", "", Language::English},
        {"C.UTF-8 reads LANGUAGE", "zh_TW", "C.UTF-8", "", "", Language::TraditionalChinese},
        {"an empty entry is skipped", ":zh_CN", "", "", "en_US.UTF-8", Language::SimplifiedChinese},
        {"a language without texts is passed over", "fr:zh_TW", "", "", "en_US.UTF-8", Language::TraditionalChinese},
        {"English first stays English", "en:zh_TW", "", "", "zh_CN.UTF-8", Language::English},
        {"no listed language has texts: English", "fr:de", "", "", "zh_TW.UTF-8", Language::English},
        {"a C entry is English", "C:zh_TW", "", "", "en_US.UTF-8", Language::English},
        {"LC_ALL before LC_MESSAGES and LANG", "", "en_US.UTF-8", "zh_TW", "zh_TW", Language::English},
        {"LC_MESSAGES before LANG", "", "", "zh_HK.UTF-8", "en_US.UTF-8", Language::TraditionalChinese},
    };
    // The four variables are read in this order. The state of each is saved so the end of the test
    // can restore it.
    const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    QByteArray saved[4];
    // wasSet is kept apart from the value, so a variable that was absent is unset again rather
    // than left set to empty.
    bool wasSet[4];
    for (int i = 0; i < 4; ++i) {
        wasSet[i] = qEnvironmentVariableIsSet(names[i]);
        saved[i] = qgetenv(names[i]);
    }
    for (const Row& r : rows) {
        const char* values[] = {r.language, r.lcAll, r.lcMessages, r.lang};
        // Every row sets all four variables, and an empty value counts as not given. A row with
        // LC_ALL=C ignores LANGUAGE, while C.UTF-8 still reads it. Entries in LANGUAGE are tried
        // left to right: "fr:zh_TW" passes over fr, which has no texts, and "en" or "C" first
        // gives English.
        for (int i = 0; i < 4; ++i) qputenv(names[i], values[i]);
        EXPECT_EQ(LanguageFromEnvironment(), r.expected) << r.what;
    }
    // Each variable is restored to its saved value, or unset if it was not set before the test.
    for (int i = 0; i < 4; ++i) {
        if (wasSet[i]) qputenv(names[i], saved[i]);
        else qunsetenv(names[i]);
    }
}

TEST_F(PictrelShell, NamesThatAreNotUtf8OpenFromTheCommandLineADropAndTheRecentFiles)
{
    // "café.bmp" in Latin-1: the byte 0xE9 is no UTF-8.
    const QByteArray native = QFile::encodeName(m_dir.path()) + "/caf\xE9.bmp";
    auto img = Ramp(5, 4, 8);
    // The file is saved through the raw byte path, so its name on disk keeps the 0xE9 byte.
    ASSERT_TRUE(img->SaveToFile(native.constData(), kFormatBmp));
    // The application keeps argc and argv for its whole life.
    static QByteArray arg0("editor_tests"), arg1;
    arg1 = native;
    static char* argv[] = {arg0.data(), nullptr, nullptr};
    argv[1] = arg1.data();
    static int argc = 2;
    // The application is built directly rather than through Start(), so that argv carries the raw
    // bytes.
    m_app = std::make_unique<CPictrelApp>(argc, argv);
    // InitInstance opens the file named on the command line without any error message.
    ASSERT_TRUE(m_app->InitInstance());
    ASSERT_EQ(m_app->Documents().size(), 1) << "the command line";
    ASSERT_TRUE(ActiveDoc()->m_pImage);
    EXPECT_EQ(ActiveDoc()->m_pImage->Width(), 5);
    EXPECT_TRUE(m_runner.messages.isEmpty());

    // All documents are closed first, so the count of 1 after the drop counts only the dropped
    // file.
    m_app->CloseAllDocuments(false);
    Settle();
    QMimeData dropped;
    // The directory is percent-encoded with "/" kept as is, and the file name is written as
    // "caf%E9.bmp", so the URI holds the Latin-1 byte.
    dropped.setData(QStringLiteral("text/uri-list"),
                    "file://" + QFile::encodeName(m_dir.path()).toPercentEncoding("/") + "/caf%E9.bmp\r\n");
    // Qt hands a drop only to the window that took the drag as it entered.
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    // The enter event is sent before the drop, so the frame has accepted the drag when the drop
    // arrives.
    QCoreApplication::sendEvent(Frame(), &enter);
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Frame(), &drop);
    ASSERT_EQ(m_app->Documents().size(), 1) << "a dropped file";
    EXPECT_TRUE(ActiveDoc()->m_pImage);
    EXPECT_EQ(ActiveDoc()->m_pImage->Width(), 5);
    EXPECT_TRUE(m_runner.messages.isEmpty());

    // The recent-file list keeps the name through the profile into the next run.
    ASSERT_TRUE(Frame()->close());
    TearDown();
    SetUp();
    Start();
    ASSERT_EQ(m_app->RecentFiles().size(), 1);
    // The first recent-file entry reopens the file without an error.
    ASSERT_TRUE(m_app->SendCommand(ID_FILE_MRU_FILE1));
    ASSERT_EQ(m_app->Documents().size(), 1) << "the recent file";
    EXPECT_TRUE(ActiveDoc()->m_pImage);
    EXPECT_TRUE(m_runner.messages.isEmpty());
}

TEST_F(PictrelShell, ChineseInterfacesKeepTheEnglishTextsOfTheFrameTheDocumentAndCapture)
{
    for (Language language : {Language::TraditionalChinese, Language::SimplifiedChinese}) {
        SCOPED_TRACE(LanguageSuffix(language).toStdString());
        Start({}, language);
        // Every context and text pair in kEnglishEverywhere must translate to itself under the
        // Chinese interfaces.
        for (const auto& [context, text] : kEnglishEverywhere)
            EXPECT_EQ(QCoreApplication::translate(context, text), QString::fromUtf8(text)) << context;
        // The same words elsewhere keep their Chinese texts.
        EXPECT_NE(QCoreApplication::translate("CDecreaseBppDlg", "Standard"), QStringLiteral("Standard"));
        EXPECT_NE(QCoreApplication::translate("Dialogs", "OK"), QStringLiteral("OK"));
        // As the frame shows them.
        EXPECT_EQ(Frame()->StatusBar()->GetPaneText(0), QStringLiteral("Ready"));
        QStringList bars;
        for (QToolBar* bar : Frame()->findChildren<QToolBar*>()) bars << bar->windowTitle();
        // The toolbar titles "Standard" and "Image" stay in English.
        EXPECT_TRUE(bars.contains(QStringLiteral("Standard")) && bars.contains(QStringLiteral("Image"))) << bars.join(',').toStdString();
        // A new document is given a picture so that ID_DUPLICATE has something to copy. The copy's
        // title starts with "Copy 1 of ".
        ASSERT_TRUE(m_app->SendCommand(ID_FILE_NEW));
        auto* doc = qobject_cast<CPictrelDoc*>(Frame()->GetActiveDocument());
        ASSERT_TRUE(doc);
        doc->SetImage(Ramp(4, 3, 24));
        ASSERT_TRUE(m_app->SendCommand(ID_DUPLICATE));
        EXPECT_TRUE(Frame()->GetActiveDocument()->GetTitle().startsWith(QStringLiteral("Copy 1 of "))) << "Duplicate";
        m_app->CloseAllDocuments(false);
        Settle();
        // The application is destroyed before the next language starts a new one.
        m_app.reset();
    }
}

TEST_F(PictrelShell, ThreeLanguages)
{
    // Taiwan and Hong Kong give Traditional Chinese. Singapore and a bare "zh" give Simplified
    // Chinese. Other locales, including C, give English.
    EXPECT_EQ(LanguageFromLocaleName(QStringLiteral("zh_TW.UTF-8")), Language::TraditionalChinese);
    EXPECT_EQ(LanguageFromLocaleName(QStringLiteral("zh_HK")), Language::TraditionalChinese);
    EXPECT_EQ(LanguageFromLocaleName(QStringLiteral("zh_SG.UTF-8")), Language::SimplifiedChinese);
    EXPECT_EQ(LanguageFromLocaleName(QStringLiteral("zh")), Language::SimplifiedChinese);
    EXPECT_EQ(LanguageFromLocaleName(QStringLiteral("de_DE.UTF-8")), Language::English);
    EXPECT_EQ(LanguageFromLocaleName(QStringLiteral("C")), Language::English);

    struct Row {
        Language language;
        const char* file;
        const char* image;
        const char* logo;
        bool dither;
        bool opacityNotOptions;
        const char* ok;  // the standard OK button: Qt's own texts in the language
    } rows[] = {
        {Language::English, "&File", "&Image", "Talvery Co. ", true, true, "OK"},
        {Language::TraditionalChinese, "檔案(&F)", "Pictrel(&I)", "Quorvant", false, false, "確定"},
        {Language::SimplifiedChinese, "文件(&F)", "Pictrel(&I)", "Quorvant", false, false, "确定"},
    };
    auto img = Ramp(5, 4, 8);
    ASSERT_TRUE(WriteFile(FilePath(QStringLiteral("p.bmp")), *img, kFormatBmp));
    for (const Row& r : rows) {
        SCOPED_TRACE(LanguageSuffix(r.language).toStdString());
        Start({FilePath(QStringLiteral("p.bmp"))}, r.language);
        const QList<QMenu*> menus = Frame()->ShownMenus();
        // With a document open the frame shows six menus. Index 3 is the Image menu and index 4 is
        // the Colors menu.
        ASSERT_EQ(menus.size(), 6);
        EXPECT_EQ(menus[0]->title(), QString::fromUtf8(r.file));
        EXPECT_EQ(menus[3]->title(), QString::fromUtf8(r.image));
        const QString colors = DescribeMenu(menus[4]).join(QLatin1Char(' '));
        const QString image = DescribeMenu(menus[3]).join(QLatin1Char(' '));
        // DescribeMenu writes each command id after a '|'. English has Dither and Opacity, while
        // both Chinese menus replace Opacity with Options and have no Dither.
        EXPECT_EQ(colors.contains(QStringLiteral("|32798")), r.dither) << "Dither... (32798)";
        EXPECT_EQ(image.contains(QStringLiteral("|32851")), r.opacityNotOptions) << "Opacity... (32851)";
        EXPECT_EQ(image.contains(QStringLiteral("|32797")), !r.opacityNotOptions) << "Options... (32797)";
        auto* logo = Frame()->findChild<CLogoClientWnd*>();
        ASSERT_TRUE(logo);
        EXPECT_EQ(logo->Text(), QString::fromUtf8(r.logo));
        // A standard OK button shows Qt's own translation, which checks that Qt's texts for the
        // language are loaded.
        QDialogButtonBox box(QDialogButtonBox::Ok);
        EXPECT_EQ(box.button(QDialogButtonBox::Ok)->text(), QString::fromUtf8(r.ok));
        if (r.language != Language::English) {
            // Type descriptions are translated as well: type 1 and type -1 (the supported-files
            // entry).
            EXPECT_EQ(GetTypeDescription(1), QStringLiteral("BMP 文件"));
            EXPECT_EQ(GetTypeDescription(-1), QStringLiteral("支持文件"));
        }
        // Each row starts from a fresh fixture, and p.bmp is written again before the next
        // Start().
        TearDown();
        SetUp();
        ASSERT_TRUE(WriteFile(FilePath(QStringLiteral("p.bmp")), *img, kFormatBmp));
    }
}

TEST_F(PictrelShell, MenusShowTheirIconsAndDisableCommandsThatDoNotExistYet)
{
    auto img = Ramp(5, 4, 8);
    ASSERT_TRUE(WriteFile(FilePath(QStringLiteral("p.bmp")), *img, kFormatBmp));
    Start();
    // Exit has no icon in the default menu (toolbar 128 only) ...
    QAction* exit128 = nullptr;
    for (QAction* a : Frame()->ShownMenus()[0]->actions())
        if (a->data().toUInt() == ID_APP_EXIT) exit128 = a;
    ASSERT_TRUE(exit128);
    EXPECT_TRUE(exit128->icon().isNull());
    // Opening a document switches the frame to the document menus, whose Exit carries an icon.
    m_app->OpenDocumentFile(FilePath(QStringLiteral("p.bmp")));
    // ... and one in the document menu (strip 149).
    QAction* exit129 = nullptr;
    for (QAction* a : Frame()->ShownMenus()[0]->actions())
        if (a->data().toUInt() == ID_APP_EXIT) exit129 = a;
    ASSERT_TRUE(exit129);
    EXPECT_FALSE(exit129->icon().isNull());
    // Commands without a handler are disabled (Cut has none, the panes do not exist).
    for (CommandId id : {ID_EDIT_CUT, ID_NEXT_PANE, ID_PREV_PANE})
        EXPECT_FALSE(m_app->QueryCommand(id).IsEnabled()) << id;
    EXPECT_TRUE(m_app->QueryCommand(ID_FILE_NEW).IsEnabled());
    EXPECT_TRUE(m_app->QueryCommand(ID_FULL_SCREEN).IsEnabled());
}

}  // namespace
