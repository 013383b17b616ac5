// The main frame: the Toolbar item acting on toolbar 128 only, full-screen mode, New Window
// titles, the recent-file list in the profile, EXIF on JPEG open, and the window list.
#include "tests/editor/pictrel_fixture.h"

#include "editor/app/resource.h"

#include <QMenu>
#include <QToolBar>

namespace {

TEST_F(PictrelShell, ToolbarItemTogglesToolbar128Only)
{
    Start();
    auto* bar128 = Frame()->findChild<QToolBar*>(QStringLiteral("toolbar128"));
    auto* bar171 = Frame()->findChild<QToolBar*>(QStringLiteral("toolbar171"));
    ASSERT_TRUE(bar128 && bar171);
    EXPECT_EQ(m_app->QueryCommand(ID_VIEW_TOOLBAR).Check().value_or(-1), 1);
    EXPECT_TRUE(m_app->SendCommand(ID_VIEW_TOOLBAR));
    EXPECT_TRUE(bar128->isHidden());
    EXPECT_FALSE(bar171->isHidden());
    EXPECT_EQ(m_app->QueryCommand(ID_VIEW_TOOLBAR).Check().value_or(-1), 0);
    EXPECT_TRUE(m_app->SendCommand(ID_VIEW_STATUS_BAR));
    EXPECT_TRUE(Frame()->StatusBar()->isHidden());
    EXPECT_FALSE(Frame()->IsHistogramVisible()) << "the histogram bar starts hidden";
}

TEST_F(PictrelShell, FullScreenHidesTheBarsAndLeavingShowsThemAll)
{
    Start();
    auto* bar128 = Frame()->findChild<QToolBar*>(QStringLiteral("toolbar128"));
    auto* bar171 = Frame()->findChild<QToolBar*>(QStringLiteral("toolbar171"));
    m_app->SendCommand(ID_VIEW_TOOLBAR);  // hidden before: shown again when leaving
    EXPECT_TRUE(m_app->SendCommand(ID_FULL_SCREEN));
    EXPECT_TRUE(Frame()->m_bFullScreen);
    EXPECT_EQ(m_app->QueryCommand(ID_FULL_SCREEN).Check().value_or(-1), 1);
    EXPECT_TRUE(bar171->isHidden());
    EXPECT_TRUE(Frame()->StatusBar()->isHidden());
    EXPECT_FALSE(Frame()->menuBar()->isHidden()) << "the menu bar stays";
    EXPECT_TRUE(m_app->SendCommand(ID_FULL_SCREEN));
    EXPECT_FALSE(Frame()->m_bFullScreen);
    EXPECT_FALSE(bar128->isHidden());
    EXPECT_FALSE(bar171->isHidden());
    EXPECT_FALSE(Frame()->StatusBar()->isHidden());
    EXPECT_FALSE(Frame()->isMaximized());
}

TEST_F(PictrelShell, NewWindowTitlesAndTheWindowList)
{
    auto img = Ramp(6, 4, 8);
    const QString path = FilePath(QStringLiteral("two.bmp"));
    ASSERT_TRUE(WriteFile(path, *img, kFormatBmp));
    Start({path});
    EXPECT_TRUE(m_app->SendCommand(ID_WINDOW_NEW));
    const QList<CMDIChildWnd*> frames = Frame()->ChildFrames();
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0]->windowTitle(), QStringLiteral("two.bmp:1"));
    EXPECT_EQ(frames[1]->windowTitle(), QStringLiteral("two.bmp:2"));
    EXPECT_EQ(ActiveDoc()->Views().size(), 2);
    // Closing one window of two loses nothing and asks nothing.
    ActiveDoc()->SetModifiedFlag(true);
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
        ASSERT_TRUE(WriteFile(path, *img, QString::fromLatin1(name).endsWith(QStringLiteral("png")) ? kFormatPng : kFormatBmp));
        m_app->OpenDocumentFile(path);
    }
    EXPECT_EQ(m_app->RecentFiles(), (QStringList{FilePath("r2.png"), FilePath("r1.bmp")}));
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
    EXPECT_EQ(ActiveDoc()->m_jpegInfo.Exif().width, 12);
    EXPECT_EQ(ActiveDoc()->m_jpegInfo.Exif().process, 192);
    m_app->OpenDocumentFile(FilePath(QStringLiteral("e.png")));
    EXPECT_EQ(ActiveDoc()->m_jpegInfo.Exif().width, 0);
}

}  // namespace
