// The main frame: the Toolbar item acting on toolbar 128 only, full-screen mode, New Window
// titles, the recent-file list in the profile, EXIF on JPEG open, the window list, the status
// panes' widths and the workspace text's face.
#include "tests/editor/pictrel_fixture.h"

#include "editor/app/logo_client.h"
#include "editor/app/resource.h"

#include <QFontInfo>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QToolBar>

namespace {

// Start() is called with no file, so the frame shows only its default menus. The two toolbars are
// found by object name, so renaming either one breaks these lookups before any check on the toggle
// runs.
TEST_F(PictrelShell, ToolbarItemTogglesToolbar128Only)
{
    Start();
    auto* bar128 = Frame()->findChild<QToolBar*>(QStringLiteral("toolbar128"));
    auto* bar171 = Frame()->findChild<QToolBar*>(QStringLiteral("toolbar171"));
    ASSERT_TRUE(bar128 && bar171);
    // Check() is optional here, so value_or(-1) makes an absent check state fail the test rather
    // than compare equal. The item starts checked, which matches toolbar128 being visible.
    EXPECT_EQ(m_app->QueryCommand(ID_VIEW_TOOLBAR).Check().value_or(-1), 1);
    // One ID_VIEW_TOOLBAR hides toolbar128 while toolbar171 stays visible, and the item's check
    // state drops to 0 along with it.
    EXPECT_TRUE(m_app->SendCommand(ID_VIEW_TOOLBAR));
    EXPECT_TRUE(bar128->isHidden());
    EXPECT_FALSE(bar171->isHidden());
    EXPECT_EQ(m_app->QueryCommand(ID_VIEW_TOOLBAR).Check().value_or(-1), 0);
    // The status bar has its own command, which leaves both toolbars as they were.
    EXPECT_TRUE(m_app->SendCommand(ID_VIEW_STATUS_BAR));
    EXPECT_TRUE(Frame()->StatusBar()->isHidden());
    EXPECT_FALSE(Frame()->IsHistogramVisible()) << "the histogram bar starts hidden";
}

TEST_F(PictrelShell, FullScreenHidesTheBarsAndLeavingShowsThemAll)
{
    Start();
    auto* bar128 = Frame()->findChild<QToolBar*>(QStringLiteral("toolbar128"));
    auto* bar171 = Frame()->findChild<QToolBar*>(QStringLiteral("toolbar171"));
    // toolbar128 is hidden before full screen is entered, so the later checks show that leaving
    // full screen shows every bar and does not restore the earlier hidden state.
    m_app->SendCommand(ID_VIEW_TOOLBAR);  // hidden before: shown again when leaving
    // Entering full screen sets m_bFullScreen and checks the item. It hides toolbar171 and the
    // status bar but keeps the menu bar.
    EXPECT_TRUE(m_app->SendCommand(ID_FULL_SCREEN));
    EXPECT_TRUE(Frame()->m_bFullScreen);
    EXPECT_EQ(m_app->QueryCommand(ID_FULL_SCREEN).Check().value_or(-1), 1);
    EXPECT_TRUE(bar171->isHidden());
    EXPECT_TRUE(Frame()->StatusBar()->isHidden());
    EXPECT_FALSE(Frame()->menuBar()->isHidden()) << "the menu bar stays";
    // The same command leaves full screen. All three bars return, toolbar128 included, and the
    // frame does not come back maximized.
    EXPECT_TRUE(m_app->SendCommand(ID_FULL_SCREEN));
    EXPECT_FALSE(Frame()->m_bFullScreen);
    EXPECT_FALSE(bar128->isHidden());
    EXPECT_FALSE(bar171->isHidden());
    EXPECT_FALSE(Frame()->StatusBar()->isHidden());
    EXPECT_FALSE(Frame()->isMaximized());
}

TEST_F(PictrelShell, NewWindowTitlesAndTheWindowList)
{
    // The picture is 6 pixels wide (the first argument of Ramp is the width, as the EXIF test
    // checks). Its size matters less here than the file name, which drives the titles.
    auto img = Ramp(6, 4, 8);
    const QString path = FilePath(QStringLiteral("two.bmp"));
    ASSERT_TRUE(WriteFile(path, *img, kFormatBmp));
    Start({path});
    // A second window on the same document numbers both titles with ":1" and ":2" and gives the
    // document two views.
    EXPECT_TRUE(m_app->SendCommand(ID_WINDOW_NEW));
    const QList<CMDIChildWnd*> frames = Frame()->ChildFrames();
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0]->windowTitle(), QStringLiteral("two.bmp:1"));
    EXPECT_EQ(frames[1]->windowTitle(), QStringLiteral("two.bmp:2"));
    EXPECT_EQ(ActiveDoc()->Views().size(), 2);
    // Closing one window of two loses nothing and asks nothing.
    ActiveDoc()->SetModifiedFlag(true);
    // The document is marked modified before this close. No message appears because another view
    // still shows it, and the remaining window's title loses its ":1".
    frames[1]->close();
    Settle();
    EXPECT_TRUE(m_runner.messages.isEmpty());
    ASSERT_EQ(Frame()->ChildFrames().size(), 1);
    EXPECT_EQ(Frame()->ChildFrames()[0]->windowTitle(), QStringLiteral("two.bmp"));
    // The Window menu lists the open windows.
    QMenu* window = Frame()->ShownMenus().last();
    emit window->aboutToShow();
    bool listed = false;
    for (QAction* a : window->actions())
        if (a->text() == QStringLiteral("&1 two.bmp")) listed = a->isChecked();
    EXPECT_TRUE(listed);
}

TEST_F(PictrelShell, RecentFilesAreKeptInTheProfile)
{
    auto img = Ramp(6, 4, 24);
    Start();
    for (const char* name : {"r1.bmp", "r2.png"}) {
        const QString path = FilePath(QString::fromLatin1(name));
        // Each file is written in the format its extension names.
        ASSERT_TRUE(WriteFile(path, *img, QString::fromLatin1(name).endsWith(QStringLiteral("png")) ? kFormatPng : kFormatBmp));
        m_app->OpenDocumentFile(path);
    }
    // The most recently opened file comes first: r2.png was opened after r1.bmp.
    EXPECT_EQ(m_app->RecentFiles(), (QStringList{FilePath("r2.png"), FilePath("r1.bmp")}));
    // Closing the frame writes the profile. The newest file is then stored under File1 in "Recent
    // File List".
    ASSERT_TRUE(Frame()->close());
    IniProfile p(ProfilePath());
    ASSERT_TRUE(p.Load());
    EXPECT_EQ(p.GetProfileString(QStringLiteral("Recent File List"), QStringLiteral("File1")), FilePath("r2.png"));
}

TEST_F(PictrelShell, JpegOpenFillsTheExifRecordAndPngLeavesItEmpty)
{
    auto img = Ramp(12, 9, 24);
    ASSERT_TRUE(WriteFile(FilePath(QStringLiteral("e.jpg")), *img, kFormatJpg));
    ASSERT_TRUE(WriteFile(FilePath(QStringLiteral("e.png")), *img, kFormatPng));
    Start({FilePath(QStringLiteral("e.jpg"))});
    ASSERT_TRUE(ActiveDoc());
    // The EXIF record of a JPEG carries the picture's 12-pixel width.
    EXPECT_EQ(ActiveDoc()->m_jpegInfo.Exif().width, 12);
    EXPECT_EQ(ActiveDoc()->m_jpegInfo.Exif().process, 192);
    // The PNG becomes the active document, and its record stays empty with a width of 0.
    m_app->OpenDocumentFile(FilePath(QStringLiteral("e.png")));
    EXPECT_EQ(ActiveDoc()->m_jpegInfo.Exif().width, 0);
}

TEST_F(PictrelShell, StatusPanesShowTheirWidestTextsWhole)
{
    // Each row pairs a pane with the widest text it must show. The rows cover picture sizes, the
    // progress timer, the zoom factor and format names.
    struct Row {
        const char* what;
        CommandId pane;
        const char* text;
    } rows[] = {
        {"the widest picture", ID_INDICATOR_SIZE, "(262144x1024x24)"},
        {"a large square with alpha", ID_INDICATOR_SIZE, "(16384x16384x32)"},
        {"a picture of one row", ID_INDICATOR_SIZE, "(268435456x1x24)"},
        {"a small picture", ID_INDICATOR_SIZE, "(1x1x1)"},
        {"an hour-long command", ID_INDICATOR_PROGRESS, "Time (s): 4000.125"},
        {"a zoom factor", ID_INDICATOR_PROGRESS, "1600 %"},
        {"a wide format name", ID_INDICATOR_FORMAT, "WMF"},
        {"another", ID_INDICATOR_FORMAT, "MNG"},
    };
    // Each language is run against a fresh application, because its fonts and texts can change the
    // width a pane needs.
    for (Language language : {Language::English, Language::SimplifiedChinese}) {
        SCOPED_TRACE(LanguageSuffix(language).toStdString());
        Start({}, language);
        CStatusBar* bar = Frame()->StatusBar();
        ASSERT_TRUE(bar);
        Settle();
        for (const Row& r : rows) {
            // The text is set and events are settled before the pane's geometry is read, so the
            // measurement uses the layout after the text changed.
            Frame()->SetIndicatorText(r.pane, QString::fromLatin1(r.text));
            Settle();
            QLabel* pane = bar->Pane(bar->CommandToIndex(r.pane));
            ASSERT_TRUE(pane) << r.what;
            // A framed label indents its text by half an x.
            const QFontMetrics fm = pane->fontMetrics();
            // QLabel::indent() of -1 makes a framed label indent by half the width of 'x', so the
            // test computes the same indent itself.
            const int indent = pane->indent() >= 0 ? pane->indent() : fm.horizontalAdvance(QLatin1Char('x')) / 2;
            // The text fits when its advance plus the indent plus the margin on both sides is no
            // wider than contentsRect().
            EXPECT_LE(fm.horizontalAdvance(QString::fromLatin1(r.text)) + indent + 2 * pane->margin(),
                      pane->contentsRect().width())
                << r.what << ": " << r.text << " is cut";
        }
        // The panes are still at least as wide as their strings of blanks.
        QLabel* size = bar->Pane(bar->CommandToIndex(ID_INDICATOR_SIZE));
        // The size pane must also stay at least as wide as 28 blanks, however short its current
        // text.
        EXPECT_GE(size->width(), size->fontMetrics().horizontalAdvance(QString(28, QLatin1Char(' '))));
        // TearDown() and SetUp() give the next language a clean fixture before Start() runs again.
        TearDown();
        SetUp();
    }
}

TEST_F(PictrelShell, TheWorkspaceTextTakesAnInstalledFixedPitchSerifFace)
{
    // Fixed-pitch faces with serifs (the Courier design and its free clones); a monospace
    // sans face or a proportional serif face is what the request does not mean.
    const QStringList fixedPitchSerif = {QStringLiteral("Nimbus Mono PS"), QStringLiteral("FreeMono"),
                                         QStringLiteral("Courier New"),    QStringLiteral("Courier"),
                                         QStringLiteral("Nimbus Mono L"),  QStringLiteral("TeX Gyre Cursor"),
                                         QStringLiteral("Courier 10 Pitch")};
    // The check depends on fontconfig's fc-list, so the test is skipped when fc-list cannot be
    // found.
    if (QStandardPaths::findExecutable(QStringLiteral("fc-list")).isEmpty()) GTEST_SKIP() << "fc-list is not installed";
    QProcess fcList;
    // The ":spacing=mono" pattern lists only monospaced fonts, and "family" prints just their
    // family names. Several names can share one line, separated by commas.
    fcList.start(QStringLiteral("fc-list"), {QStringLiteral(":spacing=mono"), QStringLiteral("family")});
    // The wait is capped at 60 seconds, since the first font-cache scan can be slow.
    ASSERT_TRUE(fcList.waitForFinished(60000));
    QStringList installed;
    // Every comma-separated name is trimmed and kept only if it is one of the listed fixed-pitch
    // serif faces.
    for (const QString& line : QString::fromUtf8(fcList.readAllStandardOutput()).split(QLatin1Char('\n')))
        for (const QString& name : line.split(QLatin1Char(',')))
            if (fixedPitchSerif.contains(name.trimmed())) installed << name.trimmed();
    Start();
    auto* logo = Frame()->findChild<CLogoClientWnd*>();
    ASSERT_TRUE(logo);
    const QFontInfo resolved(logo->TextFont());
    // Fixed pitch and italic are checked before the skip below, so they hold even on a system
    // without any listed face.
    EXPECT_TRUE(resolved.fixedPitch()) << resolved.family().toStdString();
    EXPECT_TRUE(resolved.italic()) << resolved.family().toStdString();
    if (installed.isEmpty()) GTEST_SKIP() << "no fixed-pitch serif face is installed (fonts-urw-base35 has one)";
    // Qt names a family that two foundries give as "Name [foundry]".
    const QString family = resolved.family().section(QStringLiteral(" ["), 0, 0);
    EXPECT_TRUE(installed.contains(family))
        << resolved.family().toStdString() << " is not among the installed " << installed.join(", ").toStdString();
    // The cell stays 35 pixels high.
    EXPECT_LE(QFontMetrics(logo->TextFont()).height(), 35);
    EXPECT_GE(QFontMetrics(logo->TextFont()).height(), 30);
}

}  // namespace
