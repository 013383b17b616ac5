// The application's own commands: About, the sample pictures as documents, the three sample
// files written into the current folder, Create from Array, the web links, and Download from
// URL against a web server on 127.0.0.1.
#include "cmd_fixture.h"
#include "local_http_server.h"

#include "editor/commands/cmd_app.h"
#include "editor/dialogs/dlg_about.h"
#include "editor/dialogs/dlg_download_url.h"
#include "kit/codecs/raster_image_gif.h"

#include <QDesktopServices>
#include <QLabel>
#include <QRegularExpression>
#include <QUrl>

#include <vector>

namespace {

// The sample-file commands write into the current folder, so each test runs with the current
// folder switched to a cwd folder under the fixture's file area. TearDown switches back before the
// base teardown, so later tests see the old folder.
class AppCommands : public CommandShell {
protected:
    void SetUp() override
    {
        CommandShell::SetUp();
        m_oldCurrent = QDir::currentPath();
        QDir().mkpath(FilePath(QStringLiteral("cwd")));
        QDir::setCurrent(FilePath(QStringLiteral("cwd")));
    }
    void TearDown() override
    {
        QDir::setCurrent(m_oldCurrent);
        CommandShell::TearDown();
    }
    // Full path of a file inside that temporary current folder.
    QString InCurrent(const QString& name) const { return FilePath(QStringLiteral("cwd/") + name); }

    // Titles of all open documents, used only in failure messages.
    QStringList Titles() const
    {
        QStringList titles;
        for (CPictrelDoc* d : Docs()) titles << d->GetTitle();
        return titles;
    }
    // Returns the first document whose title matches exactly, or nullptr if none does.
    CPictrelDoc* DocTitled(const QString& title) const
    {
        for (CPictrelDoc* d : Docs())
            if (d->GetTitle() == title) return d;
        return nullptr;
    }

    // The next Download from URL dialog: url typed, then Download pressed; tune may change
    // the transfer's limits first.
    void AnswerDownload(const std::string& url, std::function<void(CDownloadFromUrlDlg&)> tune = {})
    {
        // tune runs inside the dialog before the address is typed, so limits it changes apply to
        // the download that follows. The address goes into control 1004, the same field the
        // proposal is read from in the tests below.
        Answer([url, tune](QDialog& d) {
            // The cast holds only when the next dialog is the Download from URL dialog.
            auto& dlg = static_cast<CDownloadFromUrlDlg&>(d);
            if (tune) tune(dlg);
            Type(d, 1004, QString::fromStdString(url));
        });
    }

    QString m_oldCurrent;
};

// The frames of a file, each decoded on its own.
std::vector<std::unique_ptr<RasterImage>> Frames(const QString& path, uint32_t format)
{
    // The file is first loaded only to learn its frame count, and an unreadable file yields an
    // empty vector. Each frame is then loaded into a fresh image whose frame index is set before
    // LoadFromFile, so that call decodes that frame.
    std::vector<std::unique_ptr<RasterImage>> frames;
    RasterImage first(QFile::encodeName(path).constData(), format);
    if (!first.HasImage()) return frames;
    for (int k = 0; k < first.FrameCount(); ++k) {
        auto f = std::make_unique<RasterImage>(format);
        f->SetFrameIndex(k);
        f->LoadFromFile(QFile::encodeName(path).constData(), format);
        frames.push_back(std::move(f));
    }
    return frames;
}

// Returns the whole file as a byte string, or an empty string if the file cannot be opened.
std::string FileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray b = f.readAll();
    return std::string(b.constData(), size_t(b.size()));
}

// ---- About, samples, Create from Array, web links ----------------------------------------

TEST_F(AppCommands, AboutNamesTheProgramAndItsLibraries)
{
    Start();
    QString title, text, components;
    bool icon = false;
    // The handler reads the window title, the two labels found by object name, and whether button
    // 1 carries an icon, while the dialog is still open.
    Answer([&](QDialog& d) {
        title = d.windowTitle();
        text = d.findChild<QLabel*>(QStringLiteral("about-title"))->text();
        components = d.findChild<QLabel*>(QStringLiteral("about-components"))->text();
        icon = !FindControlAs<QAbstractButton>(&d, 1)->icon().isNull();
    });
    ASSERT_TRUE(m_app->SendCommand(ID_APP_ABOUT));
    EXPECT_EQ(title, QStringLiteral("About pictrel"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Pictrel\nVersion ")));
    // The lines are those of the libraries this process links (tests/editor/dialogs).
    EXPECT_EQ(components, CPictrelAboutDlg::ComponentLines().join(QLatin1Char('\n')));
    // Spot-checks that each library name appears somewhere in the component lines.
    for (const char* name : {"Qt ", "libpng ", "zlib ", "LIBTIFF", "libemf2svg ", "librsvg ", "cairo ", "GLib "})
        EXPECT_TRUE(components.contains(QString::fromLatin1(name))) << name;
    EXPECT_TRUE(icon);
}

TEST_F(AppCommands, SamplePicturesOpenAsNumberedDocuments)
{
    struct Row {
        CommandId id;
        const char* title;
        uint32_t format;
    } rows[] = {
        {ID_IMAGE_FROM_RESOURCE, "BITMAP Resource Image %1", kFormatBmp},
        {ID_LOAD_JPEG_RESOURCE, "JPEG Resource Image %1", kFormatJpg},
        {ID_LOAD_ICON_RESOURCE, "Icon Resource Image %1", kFormatIco},
        {ID_LOAD_GIF_RESOURCE, "GIF Resource Image %1", kFormatGif},
        {ID_LOAD_PNG_RESOURCE, "PNG Resource Image %1", kFormatPng},
        {ID_LOAD_TIF_RESOURCE, "TIF Resource Image %1", kFormatTif},
    };
    Start();
    // Each command takes the next number of the application's counter in row order, so the n-th
    // row expects the starting counter plus n.
    int counter = m_app->m_nImageCounter;
    for (const Row& row : rows) {
        ASSERT_TRUE(m_app->SendCommand(row.id)) << row.title;
        const QString title = QString::fromLatin1(row.title).arg(counter++);
        CPictrelDoc* doc = DocTitled(title);
        ASSERT_TRUE(doc) << title.toStdString() << " among " << Titles().join(',').toStdString();
        ASSERT_TRUE(doc->m_pImage && doc->m_pImage->HasImage()) << row.title;
        EXPECT_EQ(doc->m_pImage->FormatId(), row.format) << row.title;
        // A sample document that has no path must not be marked modified.
        EXPECT_FALSE(doc->GetPathName().isEmpty() && doc->IsModified()) << row.title;
    }
    // A second run takes the next number of the same counter.
    ASSERT_TRUE(m_app->SendCommand(ID_LOAD_PNG_RESOURCE));
    EXPECT_TRUE(DocTitled(QStringLiteral("PNG Resource Image %1").arg(counter)));
    EXPECT_EQ(m_app->m_nImageCounter, counter + 1);
    // None of the sample commands shows a message box.
    EXPECT_TRUE(m_runner.messages.isEmpty());
}

TEST_F(AppCommands, CreateFromArrayComputesItsCorners)
{
    Start();
    const int counter = m_app->m_nImageCounter;
    ASSERT_TRUE(m_app->SendCommand(ID_CREATE_FROM_ARRAY));
    CPictrelDoc* doc = DocTitled(QStringLiteral("CreateFromArray Image %1").arg(counter));
    ASSERT_TRUE(doc && doc->m_pImage);
    const RasterImage& img = *doc->m_pImage;
    ASSERT_EQ(img.Width(), 256);
    ASSERT_EQ(img.BitsPerPixel(), 24);
    ASSERT_TRUE(img.HasAlpha());
    struct Row {
        int r, c;
        uint8_t red, green, blue, alpha;
    } rows[] = {{0, 0, 0, 127, 255, 128}, {255, 255, 0, 128, 255, 127}, {100, 40, 186, 97, 69, 158}};
    for (const Row& row : rows) {
        const RgbQuad p = img.PixelColorAt(row.c, row.r);
        EXPECT_EQ(p.rgbRed, row.red) << row.r << "," << row.c;
        EXPECT_EQ(p.rgbGreen, row.green) << row.r << "," << row.c;
        EXPECT_EQ(p.rgbBlue, row.blue) << row.r << "," << row.c;
        EXPECT_EQ(img.AlphaAt(row.c, row.r), row.alpha) << row.r << "," << row.c;
    }
}

// Stands in for the browser: QDesktopServices calls the named slot Open for each URL of a scheme
// routed to it. Open must therefore be a slot, which needs Q_OBJECT and the moc include at the end
// of the file.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void Open(const QUrl& url) { urls << url; }
};

TEST_F(AppCommands, WebLinksOpenTheirAddressesInTheBrowser)
{
    Start();
    UrlCatcher catcher;
    // Routing https to the catcher diverts both links, and the handler is unset right away so
    // later tests open nothing through it.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
    EXPECT_TRUE(m_app->SendCommand(ID_WEB_LINK_HOME));
    EXPECT_TRUE(m_app->SendCommand(ID_WEB_LINK_ARTICLE));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[0].toString(), QString::fromLatin1(kWebLinkHome));
    EXPECT_EQ(catcher.urls[1].toString(), QString::fromLatin1(kWebLinkArticle));
    EXPECT_NE(catcher.urls[0], catcher.urls[1]);
}

// ---- sample files ------------------------------------------------------------------------

TEST_F(AppCommands, MultipageTifHoldsTheThreeSamples)
{
    Start();
    ASSERT_TRUE(m_app->SendCommand(ID_MULTIPAGE_TIF));
    // The pages are then read back from multipage.tif in the current folder.
    EXPECT_EQ(m_runner.messages, QStringList{QStringLiteral("file 'mulipage.tif' saved to disk")});
    const auto pages = Frames(InCurrent(QStringLiteral("multipage.tif")), kFormatTif);
    ASSERT_EQ(pages.size(), 3u);
    RasterImage tif, gif, jpg;
    ASSERT_TRUE(LoadSample(tif, SampleResource::Tif141));
    ASSERT_TRUE(LoadSample(gif, SampleResource::Gif136));
    ASSERT_TRUE(LoadSample(jpg, SampleResource::Jpeg));
    // Pages are compared by size with the samples they came from, in the order TIF, GIF, JPEG.
    const RasterImage* order[] = {&tif, &gif, &jpg};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(pages[k]->Width(), order[k]->Width()) << k;
        EXPECT_EQ(pages[k]->Height(), order[k]->Height()) << k;
    }
    EXPECT_EQ(pages[2]->BitsPerPixel(), 8) << "the JPEG page is reduced to 8 bits";
}

TEST_F(AppCommands, AnimatedGifHasSevenFramesThereAndBack)
{
    Start();
    ASSERT_TRUE(m_app->SendCommand(ID_SAVE_ANIMATED_GIF));
    EXPECT_EQ(m_runner.messages, QStringList{QStringLiteral("file 'ani.gif' saved to disk")});
    const QString path = InCurrent(QStringLiteral("ani.gif"));
    const auto frames = Frames(path, kFormatGif);
    ASSERT_EQ(frames.size(), 7u);
    // Frame durations, with the middle frame held twice as long as the others.
    const int delays[] = {22, 22, 22, 44, 22, 22, 22};
    for (size_t k = 0; k < 7; ++k) {
        EXPECT_EQ(frames[k]->FrameDuration(), delays[k]) << k;
        EXPECT_TRUE(frames[k]->HasTransparency()) << k;
    }
    // The frames mirror around frame 3: frames 0 and 6, 1 and 5, and 2 and 4 are pixel-identical,
    // so the sequence plays there and back.
    for (auto [a, b] : {std::pair{0, 6}, std::pair{1, 5}, std::pair{2, 4}})
        EXPECT_EQ(Pixels(*frames[size_t(a)]), Pixels(*frames[size_t(b)])) << a << " and " << b;
    EXPECT_NE(Pixels(*frames[0]), Pixels(*frames[1])) << "+22 is lighter";
    // The third frame is the +44 picture upside down.
    RasterImage flipped(*frames[2]);
    ASSERT_TRUE(flipped.Flip());
    EXPECT_NE(Pixels(flipped), Pixels(*frames[2]));

    // The codec is used on the file's bytes directly because the comment text and loop count are
    // read from the codec object after decoding.
    RasterImageGIF codec;
    RasterImage first;
    const std::string bytes = FileBytes(path);
    RasterMemoryFile stream(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_TRUE(codec.Decode(stream, first));
    EXPECT_EQ(codec.CommentText(), "Pictrel");
    EXPECT_EQ(codec.LoopCount(), 3);
}

TEST_F(AppCommands, MultipageIcoHoldsThreeSizes)
{
    Start();
    ASSERT_TRUE(m_app->SendCommand(ID_MULTIPAGE_ICO));
    EXPECT_EQ(m_runner.messages, QStringList{QStringLiteral("file 'mulipage.ico' saved to disk")});
    const auto icons = Frames(InCurrent(QStringLiteral("multipage.ico")), kFormatIco);
    ASSERT_EQ(icons.size(), 3u);
    EXPECT_EQ(icons[0]->Width(), 32);
    EXPECT_EQ(icons[1]->Width(), 128);
    EXPECT_EQ(icons[2]->Width(), 256);
    // Only the 128 and 256 sizes are required to carry alpha.
    EXPECT_TRUE(icons[1]->HasAlpha());
    EXPECT_TRUE(icons[2]->HasAlpha());
}

TEST_F(AppCommands, ASampleFileThatCannotBeWrittenIsNotReportedSaved)
{
    Start();
    // A folder where the file should go: nothing can replace it.
    ASSERT_TRUE(QDir().mkpath(InCurrent(QStringLiteral("ani.gif"))));
    ASSERT_TRUE(m_app->SendCommand(ID_SAVE_ANIMATED_GIF));
    ASSERT_EQ(m_runner.messages.size(), 1);
    EXPECT_TRUE(m_runner.messages[0].startsWith(QStringLiteral("Cannot write "))) << m_runner.messages[0].toStdString();
    EXPECT_TRUE(QFileInfo(InCurrent(QStringLiteral("ani.gif"))).isDir());
}

// ---- Download from URL -------------------------------------------------------------------

std::string PngBytes(int w, int h)
{
    // A small 24-bit gradient encoded as PNG in memory, served as the HTTP body.
    RasterImage img(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.SetPixelColorAt(x, y, MakeRgbQuad(uint8_t(x * 30), uint8_t(y * 40), 90));
    std::vector<uint8_t> out;
    img.Encode(out, kFormatPng);
    return std::string(out.begin(), out.end());
}

TEST_F(AppCommands, DownloadOpensThePictureTitledByTheAddress)
{
    LocalHttpServer server;
    ASSERT_GT(server.Port(), 0);
    // A route maps a path to a status, a body and a flag that is false here and true only in the
    // stall test.
    server.Route("/shots/pic.png", {200, PngBytes(7, 5), false});
    Start();
    QString proposed;
    Answer([&](QDialog& d) {
        // What the dialog proposes in the address field is recorded before the server's address
        // replaces it.
        proposed = EditText(d, 1004);
        Type(d, 1004, QString::fromStdString(server.Url("/shots/pic.png")));
    });
    ASSERT_TRUE(m_app->SendCommand(ID_DOWNLOAD_URL));
    EXPECT_TRUE(proposed.endsWith(QStringLiteral("/tmp/test.jp2")));
    const QString url = QString::fromStdString(server.Url("/shots/pic.png"));
    // The new document is titled by the full address it was fetched from.
    CPictrelDoc* doc = DocTitled(url);
    ASSERT_TRUE(doc) << Titles().join(',').toStdString();
    ASSERT_TRUE(doc->m_pImage);
    EXPECT_EQ(doc->m_pImage->Width(), 7);
    EXPECT_EQ(doc->m_pImage->FormatId(), kFormatPng);
    EXPECT_TRUE(m_runner.messages.isEmpty()) << m_runner.messages.join('|').toStdString();
}

TEST_F(AppCommands, DownloadTakesTheAddressWithoutTheBlanksAroundIt)
{
    LocalHttpServer server;
    ASSERT_GT(server.Port(), 0);
    server.Route("/shots/pic.png", {200, PngBytes(3, 2), false});
    Start();
    const QString url = QString::fromStdString(server.Url("/shots/pic.png"));
    // Leading blanks plus a trailing space and tab are typed around the address. The document is
    // still found under the bare address, so the command trims it.
    Answer([&](QDialog& d) { Type(d, 1004, QStringLiteral("  ") + url + QStringLiteral(" \t")); });
    ASSERT_TRUE(m_app->SendCommand(ID_DOWNLOAD_URL));
    CPictrelDoc* doc = DocTitled(url);
    ASSERT_TRUE(doc) << Titles().join('|').toStdString();
    ASSERT_TRUE(doc->m_pImage);
    EXPECT_EQ(doc->m_pImage->FormatId(), kFormatPng);
    EXPECT_TRUE(m_runner.messages.isEmpty()) << m_runner.messages.join('|').toStdString();
}

// This test drives HttpDownload directly, without the application.
TEST(HttpDownloadChunks, ProgressIsToldPerChunkOf1024Bytes)
{
    LocalHttpServer server;
    ASSERT_GT(server.Port(), 0);
    server.Route("/body.bin", {200, std::string(3000, 'x'), false});
    HttpDownload download;
    std::vector<std::pair<int64_t, int64_t>> steps;
    ASSERT_TRUE(download.Get(server.Url("/body.bin"), [&](int64_t received, int64_t total) {
        steps.emplace_back(received, total);
    }));
    EXPECT_EQ(download.Data().size(), 3000u);
    // libcurl cuts the body where the transfer does (the headers share its first reads), so
    // the steps need not fall on 1024-byte boundaries: each adds at most 1024 bytes.
    ASSERT_GE(steps.size(), 3u);
    // Each progress step must raise the received count by 1 to 1024 bytes while total stays 3000.
    // Covering 3000 bytes therefore takes at least three steps, for example 1024 + 1024 + 952.
    int64_t before = 0;
    for (const auto& [received, total] : steps) {
        EXPECT_GT(received, before);
        EXPECT_LE(received - before, 1024);
        EXPECT_EQ(total, 3000);
        before = received;
    }
    EXPECT_EQ(steps.back().first, 3000);
}

TEST_F(AppCommands, DownloadOfSeveralFramesOpensOneDocumentPerFrame)
{
    const QString gifPath = FilePath(QStringLiteral("three.gif"));
    // A 3-frame GIF is written locally and served as the body.
    ASSERT_TRUE(WriteAnimatedGif(gifPath, 3));
    LocalHttpServer server;
    server.Route("/anim.gif", {200, FileBytes(gifPath), false});
    Start();
    AnswerDownload(server.Url("/anim.gif"));
    // IDOK answers the "Read all?" question that the multi-frame file raises.
    m_runner.answers.push_back(IDOK);
    ASSERT_TRUE(m_app->SendCommand(ID_DOWNLOAD_URL));
    const QString url = QString::fromStdString(server.Url("/anim.gif"));
    EXPECT_EQ(m_runner.messages, QStringList{QStringLiteral("File with 3 images. Read all?")});
    // The first frame takes the address as its title, and later frames add " (2)" and " (3)".
    for (const QString& title : {url, url + QStringLiteral(" (2)"), url + QStringLiteral(" (3)")}) {
        CPictrelDoc* doc = DocTitled(title);
        ASSERT_TRUE(doc) << title.toStdString();
        EXPECT_TRUE(doc->m_pImage && doc->m_pImage->HasImage()) << title.toStdString();
    }
}

TEST_F(AppCommands, DownloadFailuresSayWhatWentWrongAndOpenNothing)
{
    LocalHttpServer server;
    server.Route("/junk.png", {200, "this is no picture", false});
    server.Route("/big.png", {200, std::string(5000, 'x'), false});
    // A port where nobody listens: one that was just closed.
    int deadPort = 0;
    {
        LocalHttpServer gone;
        // The port of a server that is destroyed at the end of this scope.
        deadPort = gone.Port();
    }
    // Each row holds an address, a byte limit and the start of the expected message. The "no codec
    // reads it" row has an empty prefix, which matches any text, so the non-empty check after it
    // is what that row really asserts.
    struct Row {
        const char* name;
        std::string url;
        size_t maxBytes;
        const char* message;  // start of the message box text
    } rows[] = {
        {"404", server.Url("/missing.png"), HttpDownload::kDefaultMaxBytes, "The server answered with the HTTP status 404."},
        {"refused", "http://127.0.0.1:" + std::to_string(deadPort) + "/a.png", HttpDownload::kDefaultMaxBytes,
         "cannot connect to remote server"},
        {"not http", "ftp://127.0.0.1/a.png", HttpDownload::kDefaultMaxBytes, "Failed in call to HttpOpenRequest"},
        {"too large", server.Url("/big.png"), 4096, "The file is larger than 4096 bytes."},
        {"no codec reads it", server.Url("/junk.png"), HttpDownload::kDefaultMaxBytes, ""},
    };
    Start();
    for (const Row& row : rows) {
        // Messages are cleared and the document count is taken for each row, so every row is
        // judged on its own outcome.
        m_runner.messages.clear();
        const qsizetype before = Docs().size();
        // The byte limit is written into the dialog's download before the address is typed. The
        // "too large" row uses 4096, below its 5000-byte body.
        AnswerDownload(row.url, [&row](CDownloadFromUrlDlg& dlg) { dlg.m_download.m_maxBytes = row.maxBytes; });
        ASSERT_TRUE(m_app->SendCommand(ID_DOWNLOAD_URL)) << row.name;
        Settle();
        ASSERT_EQ(m_runner.messages.size(), 1) << row.name;
        EXPECT_TRUE(m_runner.messages[0].startsWith(QString::fromLatin1(row.message)))
            << row.name << ": " << m_runner.messages[0].toStdString();
        EXPECT_FALSE(m_runner.messages[0].isEmpty()) << row.name;
        EXPECT_EQ(Docs().size(), before) << row.name;
    }
}

TEST_F(AppCommands, DownloadThatStallsIsGivenUp)
{
    LocalHttpServer server;
    // The true flag marks this route as the slow one, and a one-second stall limit makes the
    // download give up.
    server.Route("/slow.png", {200, std::string(100, 'x'), true});
    Start();
    AnswerDownload(server.Url("/slow.png"), [](CDownloadFromUrlDlg& dlg) { dlg.m_download.m_stallSeconds = 1; });
    ASSERT_TRUE(m_app->SendCommand(ID_DOWNLOAD_URL));
    EXPECT_EQ(m_runner.messages, QStringList{QStringLiteral("An error occurred while downloading the file")});
    // A stalled download opens no document.
    EXPECT_TRUE(Docs().isEmpty());
}

TEST_F(AppCommands, DownloadOfAnAddressWithoutADotLeavesAnEmptyDocument)
{
    LocalHttpServer server;
    server.Route("/picture", {200, PngBytes(3, 3), false});
    Start();
    // The address uses localhost and ends in a path segment without a dot. The expected outcome is
    // one document whose m_pImage is null, and no message.
    AnswerDownload("http://localhost:" + std::to_string(server.Port()) + "/picture");
    ASSERT_TRUE(m_app->SendCommand(ID_DOWNLOAD_URL));
    ASSERT_EQ(Docs().size(), 1);
    EXPECT_EQ(Docs()[0]->m_pImage, nullptr);
    EXPECT_TRUE(m_runner.messages.isEmpty());
}

TEST_F(AppCommands, DownloadWithAnEmptyAddressWaitsForOne)
{
    Start();
    // An empty address is typed. m_lastStayedOpen then shows that the dialog did not close, and no
    // document is opened.
    Answer([](QDialog& d) { Type(d, 1004, QString()); });
    ASSERT_TRUE(m_app->SendCommand(ID_DOWNLOAD_URL));
    EXPECT_TRUE(m_lastStayedOpen);
    EXPECT_TRUE(Docs().isEmpty());
}

}  // namespace

#include "app_commands_test.moc"
