// Saves that lose nothing: a failed save (disk full part-way, a folder in the way) says why and
// leaves the older file byte for byte; a save onto a symbolic link replaces the file it names;
// closing a busy modified document (window, File Close, Close All, Exit) and answering Yes
// waits for the running command and saves its finished result; Yes on a file with more
// pages, frames or icons than the document writes goes through Save As, and the original
// keeps them all.
#include "tests/editor/pictrel_fixture.h"

#include "editor/framework/file_names.h"
#include "editor/worker/image_dispatch.h"
#include "editor/commands/cmd_image.h"
#include "editor/app/resource.h"
#include "editor/app/file_dialogs.h"
#include "kit/safe_file.h"

#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct WriteFault {
    explicit WriteFault(int64_t bytes) { SetSafeFileWriteFault(bytes); }
    ~WriteFault() { SetSafeFileWriteFault(-1); }
};

// Hidden and plain names in a folder, sorted.
QStringList Entries(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

int ImagesIn(const QString& path, uint32_t format)
{
    RasterImage probe;
    return probe.LoadFromFile(QFile::encodeName(path).constData(), format) ? probe.FrameCount() : 0;
}

TEST_F(PictrelShell, FailedSavesSayWhyAndKeepTheOlderFile)
{
    auto img = Ramp(60, 40, 24);
    const QString source = FilePath(QStringLiteral("src.bmp"));
    ASSERT_TRUE(WriteFile(source, *img, kFormatBmp));
    Start({source});
    CPictrelDoc* doc = ActiveDoc();
    ASSERT_TRUE(doc);
    auto older = Ramp(9, 9, 8, 3);
    const QString target = FilePath(QStringLiteral("older.png"));
    ASSERT_TRUE(WriteFile(target, *older, kFormatPng));
    const QByteArray kept = ReadBytes(target);
    QDir().mkpath(FilePath(QStringLiteral("folder.png")));
    struct Row {
        const char* what;
        QString path;
        int64_t fault;
        QString message;
    } rows[] = {
        {"disk full at the first byte", target, 0, QStringLiteral("Cannot write %1: No space left on device").arg(target)},
        {"disk full part-way", target, 60, QStringLiteral("Cannot write %1: No space left on device").arg(target)},
        {"a folder in the way", FilePath(QStringLiteral("folder.png")), -1,
         QStringLiteral("Cannot create %1: Is a directory").arg(FilePath(QStringLiteral("folder.png")))},
    };
    const QStringList before = Entries(m_dir.path());
    for (const Row& r : rows) {
        m_runner.messages.clear();
        doc->SetModifiedFlag(true);
        {
            WriteFault full(r.fault);
            EXPECT_FALSE(doc->OnSaveDocument(r.path)) << r.what;
        }
        EXPECT_EQ(m_runner.messages, QStringList{r.message}) << r.what;
        EXPECT_TRUE(doc->IsModified()) << r.what;
        EXPECT_EQ(ReadBytes(target), kept) << r.what;
        EXPECT_EQ(Entries(m_dir.path()), before) << r.what << ": no temporary file left";
    }
}

TEST_F(PictrelShell, SaveOntoASymbolicLinkReplacesTheFileItNames)
{
    auto img = Ramp(12, 10, 24);
    const QString source = FilePath(QStringLiteral("src.bmp"));
    ASSERT_TRUE(WriteFile(source, *img, kFormatBmp));
    Start({source});
    QDir().mkpath(FilePath(QStringLiteral("files")));
    const QString real = FilePath(QStringLiteral("files/real.png"));
    ASSERT_TRUE(WriteFile(real, *Ramp(3, 3, 8), kFormatPng));
    const QString link = FilePath(QStringLiteral("link.png"));
    ASSERT_TRUE(QFile::link(QStringLiteral("files/real.png"), link));
    ASSERT_TRUE(ActiveDoc()->OnSaveDocument(link));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFile::symLinkTarget(link), real);
    RasterImage back(QFile::encodeName(real).constData(), kFormatPng);
    EXPECT_EQ(back.Width(), 12) << "the file the link names holds the document";
    EXPECT_EQ(Entries(FilePath(QStringLiteral("files"))), QStringList{QStringLiteral("real.png")});
}

// A name that is not UTF-8 ("naïve.png" in Latin-1, the byte 0xEF) is saved under its own
// bytes, as it was opened, not under a name with U+FFFD in it.
TEST_F(PictrelShell, SavesKeepNamesThatAreNotUtf8)
{
    auto img = Ramp(7, 5, 24);
    const QString source = FilePath(QStringLiteral("src.bmp"));
    ASSERT_TRUE(WriteFile(source, *img, kFormatBmp));
    Start({source});
    const QByteArray native = QFile::encodeName(m_dir.path()) + "/na\xEFve.png";
    // The folder's names as bytes (Qt's listing cannot show a name that is not UTF-8).
    auto names = [&] {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(QFile::encodeName(m_dir.path()).toStdString()))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    };
    std::vector<std::string> expected = names();
    expected.push_back("na\xEFve.png");
    std::sort(expected.begin(), expected.end());
    ASSERT_TRUE(ActiveDoc()->OnSaveDocument(FileNameFromNative(native)));
    EXPECT_TRUE(m_runner.messages.isEmpty());
    RasterImage back(native.constData(), kFormatPng);
    EXPECT_EQ(back.Width(), 7) << "the file under its own bytes";
    EXPECT_EQ(names(), expected) << "that file and no other";
}

// A name outside UTF-8 keeps its bytes from the command line (relative, from its folder) to
// the title, the recent-file list and Save As, whose dialog starts in that folder and saves
// there.
TEST_F(PictrelShell, NamesThatAreNotUtf8KeepTheirBytesOnEveryPath)
{
    const QByteArray folder = QFile::encodeName(m_dir.path()) + "/d\xE9j\xE0";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    ASSERT_TRUE(Ramp(7, 5, 24)->SaveToFile((folder + "/caf\xE9.png").constData(), kFormatPng));
    const int back = ::open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(back, 0);
    ASSERT_EQ(::chdir(folder.constData()), 0);
    Start({FileNameFromNative("caf\xE9.png")});
    EXPECT_EQ(::fchdir(back), 0);
    ::close(back);
    EXPECT_TRUE(m_runner.messages.isEmpty()) << m_runner.messages.join(QLatin1Char('|')).toStdString();
    CPictrelDoc* doc = ActiveDoc();
    ASSERT_TRUE(doc && doc->m_pImage);
    EXPECT_EQ(NativeFileName(doc->GetPathName()), folder + "/caf\xE9.png");
    EXPECT_EQ(NativeFileName(doc->GetTitle()), QByteArray("caf\xE9.png"));
    ASSERT_FALSE(m_app->RecentFiles().isEmpty());
    EXPECT_EQ(NativeFileName(m_app->RecentFiles().first()), folder + "/caf\xE9.png");

    QString shownFolder;
    m_runner.dialogs.push_back([&](QDialog& d) {
        auto& dlg = static_cast<CFileDialog&>(d);
        shownFolder = dlg.directory();
        dlg.selectFile(QStringLiteral("copy.bmp"));
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(doc->DoSave(QString(), true));
    EXPECT_EQ(NativeFileName(shownFolder), folder) << "the folder itself, by its own bytes";
    RasterImage saved((folder + "/copy.bmp").constData(), kFormatBmp);
    EXPECT_EQ(saved.Width(), 7) << "saved in the folder itself";
    EXPECT_FALSE(QFile::exists(FilePath(QStringLiteral("copy.bmp"))));
    EXPECT_EQ(NativeFileName(doc->GetPathName()), folder + "/copy.bmp");
    m_app->CloseAllDocuments(false);
    std::filesystem::remove_all(folder.toStdString());  // Qt cannot name it to remove it
}

// ---- closing a busy document -------------------------------------------------------------

enum class CloseBy { Window, FileClose, CloseAll, Exit };

class BusyClose : public PictrelShell, public ::testing::WithParamInterface<CloseBy> {
};

// A real command, long enough to be running when the close comes: the median of a large
// picture. The first command (Negative) has finished and made the document modified.
TEST_P(BusyClose, YesWaitsForTheCommandAndSavesItsFinishedResult)
{
    const QString path = FilePath(QStringLiteral("busy.bmp"));
    ASSERT_TRUE(WriteFile(path, *Ramp(1400, 1000, 24), kFormatBmp));
    // What the document will hold: the file as opened, through both commands.
    RasterImage expected(QFile::encodeName(path).constData(), kFormatBmp);
    ASSERT_TRUE(DispatchImageCommand(ID_NEGATIVE, expected));
    ASSERT_TRUE(DispatchImageCommand(ID_MEDIAN, expected));
    Start({path});
    CPictrelDoc* doc = ActiveDoc();
    ASSERT_TRUE(doc);
    ASSERT_TRUE(m_app->SendCommand(ID_NEGATIVE));
    ASSERT_TRUE(WaitUntil([&] { return !doc->IsBusy() && doc->IsModified(); }));
    ASSERT_TRUE(m_app->SendCommand(ID_MEDIAN));
    ASSERT_TRUE(doc->IsBusy()) << "the close must meet the running command";

    m_runner.answers = {IDYES};
    switch (GetParam()) {
    case CloseBy::Window: Frame()->MDIGetActive()->close(); break;
    case CloseBy::FileClose: m_app->SendCommand(ID_FILE_CLOSE); break;
    case CloseBy::CloseAll: m_app->SendCommand(ID_CLOSE_ALL); break;
    case CloseBy::Exit: Frame()->close(); break;
    }
    Settle();
    EXPECT_EQ(m_runner.messages, QStringList{QStringLiteral("Save changes to busy.bmp?")});
    EXPECT_TRUE(Docs().isEmpty());

    // The file holds both commands' finished result.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(expected.Encode(bytes, kFormatBmp));
    const QByteArray saved = ReadBytes(path);
    EXPECT_TRUE(saved == QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
}

std::string CloseByName(const ::testing::TestParamInfo<CloseBy>& i)
{
    switch (i.param) {
    case CloseBy::Window: return "Window";
    case CloseBy::FileClose: return "FileClose";
    case CloseBy::CloseAll: return "CloseAll";
    case CloseBy::Exit: return "Exit";
    }
    return "?";
}

INSTANTIATE_TEST_SUITE_P(Editor, BusyClose,
                         ::testing::Values(CloseBy::Window, CloseBy::FileClose, CloseBy::CloseAll, CloseBy::Exit),
                         CloseByName);

// The answers to "Save changes to %1?" while a command runs. The command is held at a latch
// after it has written its progress; it gives up when it sees the abort flag, as the kit's
// operations do. No and Cancel must return while it is still held (a close that waited would
// never end); Yes must keep the event loop going, for the progress to be drawn and for the
// timer that opens the latch once the status bar shows that progress.
enum class Ending { No, Cancel, YesFails, YesResample };

struct HeldCommand {
    std::atomic<bool> open{false};
    std::atomic<bool> sawAbort{false};
    // Holds img at 40 % until the latch opens or the run is stopped.
    bool Hold(RasterImage& img)
    {
        img.SetProgressPercent(40);
        while (!open.load()) {
            if (img.AbortFlag() != 0) {
                sawAbort = true;
                return img.Fail("stopped");
            }
            std::this_thread::yield();
        }
        return true;
    }
};

class BusyAnswer : public PictrelShell, public ::testing::WithParamInterface<Ending> {
};

TEST_P(BusyAnswer, AskFirstAndNeverFreeze)
{
    const Ending ending = GetParam();
    const QString path = FilePath(QStringLiteral("held.bmp"));
    ASSERT_TRUE(WriteFile(path, *Ramp(60, 40, 24), kFormatBmp));
    const QByteArray original = ReadBytes(path);
    // The first command (Negative) has finished and made the document modified.
    RasterImage negative(QFile::encodeName(path).constData(), kFormatBmp);
    ASSERT_TRUE(DispatchImageCommand(ID_NEGATIVE, negative));
    Start({path});
    CPictrelDoc* doc = ActiveDoc();
    ASSERT_TRUE(doc);
    ASSERT_TRUE(m_app->SendCommand(ID_NEGATIVE));
    ASSERT_TRUE(WaitUntil([&] { return !doc->IsBusy() && doc->IsModified(); }));

    HeldCommand held;
    if (ending == Ending::YesResample)
        doc->StartCommand(ID_RESAMPLE, [&held](RasterImage& img) {
            return held.Hold(img) && RunResample(img, ResampleParams{150, 90, 3});
        });
    else if (ending == Ending::YesFails)
        doc->StartCommand(ID_MEDIAN, [&held](RasterImage& img) {
            return held.Hold(img) && img.Fail("Median: out of luck");
        });
    else
        doc->StartCommand(ID_MEDIAN, [&held](RasterImage& img) { return held.Hold(img); });
    ASSERT_TRUE(doc->IsBusy());

    const bool yes = ending == Ending::YesFails || ending == Ending::YesResample;
    QTimer opener;
    QString paneWhenOpened;
    if (yes) {
        QObject::connect(&opener, &QTimer::timeout, [&] {
            const QString pane = Frame()->IndicatorText(ID_INDICATOR_PROGRESS);
            if (pane != QLatin1String("40 %")) return;
            paneWhenOpened = pane;
            held.open = true;
            opener.stop();
        });
        opener.start(5);
    }
    m_runner.answers = {ending == Ending::No ? IDNO : ending == Ending::Cancel ? IDCANCEL : IDYES};
    Frame()->MDIGetActive()->close();
    Settle();
    ASSERT_FALSE(m_runner.messages.isEmpty());
    EXPECT_EQ(m_runner.messages.first(), QStringLiteral("Save changes to held.bmp?"));

    switch (ending) {
    case Ending::No:
        EXPECT_TRUE(Docs().isEmpty());
        EXPECT_TRUE(held.sawAbort) << "the command was stopped, not waited for";
        EXPECT_EQ(m_runner.messages.size(), 1) << "a stopped run says nothing";
        EXPECT_EQ(ReadBytes(path), original);
        break;
    case Ending::Cancel:
        ASSERT_EQ(Docs().size(), 1);
        EXPECT_TRUE(doc->IsBusy()) << "the command runs on";
        held.open = true;
        ASSERT_TRUE(WaitUntil([&] { return !doc->IsBusy() && !doc->WorkerThreads().IsPollerRunning(); }));
        Settle();
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(ReadBytes(path), original);
        break;
    case Ending::YesFails: {
        EXPECT_TRUE(Docs().isEmpty());
        EXPECT_EQ(paneWhenOpened, QStringLiteral("40 %")) << "progress drawn during the wait";
        EXPECT_EQ(m_runner.messages,
                  (QStringList{QStringLiteral("Save changes to held.bmp?"), QStringLiteral("Median: out of luck")}));
        RasterImage saved(QFile::encodeName(path).constData(), kFormatBmp);
        ASSERT_TRUE(saved.HasImage());
        EXPECT_EQ(saved.PixelColorAt(5, 7).rgbRed, negative.PixelColorAt(5, 7).rgbRed)
            << "the image as the failed command left it";
        EXPECT_NE(ReadBytes(path), original);
        break;
    }
    case Ending::YesResample: {
        EXPECT_TRUE(Docs().isEmpty());
        EXPECT_EQ(paneWhenOpened, QStringLiteral("40 %"));
        EXPECT_EQ(m_runner.messages.size(), 1);
        ASSERT_TRUE(RunResample(negative, ResampleParams{150, 90, 3}));
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(negative.Encode(bytes, kFormatBmp));
        EXPECT_TRUE(ReadBytes(path) == QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())))
            << "the finished, resampled picture";
        break;
    }
    }
}

std::string EndingName(const ::testing::TestParamInfo<Ending>& i)
{
    switch (i.param) {
    case Ending::No: return "No";
    case Ending::Cancel: return "Cancel";
    case Ending::YesFails: return "YesToACommandThatFails";
    case Ending::YesResample: return "YesToAResample";
    }
    return "?";
}

INSTANTIATE_TEST_SUITE_P(Editor, BusyAnswer,
                         ::testing::Values(Ending::No, Ending::Cancel, Ending::YesFails, Ending::YesResample),
                         EndingName);

// ---- names the kit cannot write by -------------------------------------------------------

// photo.png.bak opens by its contents; Yes to "Save changes" goes through Save As (cancelled:
// the window stays and the file is untouched; a name chosen: saved there, the window closes).
TEST_F(PictrelShell, YesOnANameTheKitCannotWriteGoesThroughSaveAs)
{
    const QString bak = FilePath(QStringLiteral("photo.png.bak"));
    ASSERT_TRUE(WriteFile(bak, *Ramp(9, 7, 24), kFormatPng));
    const QByteArray kept = ReadBytes(bak);
    Start({bak});
    CPictrelDoc* doc = ActiveDoc();
    ASSERT_TRUE(doc && doc->m_pImage);
    doc->SetModifiedFlag(true);
    m_runner.answers = {IDYES};
    Frame()->MDIGetActive()->close();
    Settle();
    EXPECT_EQ(m_runner.dialogTitles, QStringList{QStringLiteral("Save image file")});
    EXPECT_EQ(Docs().size(), 1) << "Save As cancelled: the window stays";

    const QString copy = FilePath(QStringLiteral("photo.png"));
    m_runner.answers = {IDYES};
    m_runner.dialogs.push_back([&](QDialog& d) {
        static_cast<CFileDialog&>(d).selectFile(copy);
        return int(QDialog::Accepted);
    });
    Frame()->MDIGetActive()->close();
    Settle();
    EXPECT_TRUE(Docs().isEmpty());
    EXPECT_EQ(ReadBytes(bak), kept);
    EXPECT_EQ(ImagesIn(copy, kFormatPng), 1);
}

// ---- files with more images than the document writes ---------------------------------------

TEST_F(PictrelShell, YesOnAFileWithMoreImagesGoesThroughSaveAs)
{
    const QString tif = FilePath(QStringLiteral("scan.tif"));
    const QString gif = FilePath(QStringLiteral("anim.gif"));
    const QString ico = FilePath(QStringLiteral("icons.ico"));
    const QString one = FilePath(QStringLiteral("single.tif"));
    ASSERT_TRUE(WriteMultipageTif(tif, 3));
    ASSERT_TRUE(WriteAnimatedGif(gif, 3));
    {
        std::vector<std::unique_ptr<RasterImage>> icons;
        std::vector<RasterImage*> raw;
        for (int k = 0; k < 3; ++k) {
            icons.push_back(Ramp(16 << k, 16 << k, 24, k));
            raw.push_back(icons.back().get());
        }
        FILE* f = std::fopen(QFile::encodeName(ico).constData(), "w+b");
        ASSERT_TRUE(f);
        RasterImage encoder;
        ASSERT_TRUE(encoder.EncodeMultipage(f, raw.data(), 3, kFormatIco));
        std::fclose(f);
    }
    ASSERT_TRUE(WriteFile(one, *Ramp(8, 6, 24), kFormatTif));
    Start();
    struct Row {
        const char* what;
        QString path;
        uint32_t format;
        QList<int> openAnswers;  // "Read all?" Cancel, and for the GIF "Play animation?" No
        int images;
    } rows[] = {
        {"3-page TIFF", tif, kFormatTif, {IDCANCEL}, 3},
        {"animated GIF", gif, kFormatGif, {IDCANCEL, IDNO}, 3},
        {"icon with three images", ico, kFormatIco, {IDCANCEL}, 3},
        {"one-page TIFF: saved in place, no dialog", one, kFormatTif, {}, 1},
    };
    for (const Row& r : rows) {
        m_runner.answers.assign(r.openAnswers.begin(), r.openAnswers.end());
        ASSERT_TRUE(m_app->OpenDocumentFile(r.path)) << r.what;
        CPictrelDoc* doc = ActiveDoc();
        ASSERT_TRUE(doc) << r.what;
        doc->SetModifiedFlag(true);
        const QByteArray kept = ReadBytes(r.path);
        m_runner.messages.clear();
        m_runner.dialogTitles.clear();

        if (r.images > 1) {
            // Save As cancelled: the close is cancelled too, the file is untouched.
            m_runner.answers = {IDYES};
            Frame()->MDIGetActive()->close();
            Settle();
            EXPECT_EQ(m_runner.dialogTitles, QStringList{QStringLiteral("Save image file")}) << r.what;
            EXPECT_EQ(Docs().size(), 1) << r.what << ": the window stays";
            EXPECT_EQ(ReadBytes(r.path), kept) << r.what;
        }
        // Yes again, the copy named in the dialog.
        const QString copy = FilePath(QStringLiteral("copy-%1").arg(QFileInfo(r.path).fileName()));
        m_runner.dialogTitles.clear();
        m_runner.answers = {IDYES};
        m_runner.dialogs.push_back([&](QDialog& d) {
            static_cast<CFileDialog&>(d).selectFile(copy);
            return int(QDialog::Accepted);
        });
        Frame()->MDIGetActive()->close();
        Settle();
        EXPECT_TRUE(Docs().isEmpty()) << r.what;
        EXPECT_EQ(ImagesIn(r.path, r.format), r.images) << r.what << ": the original keeps every image";
        if (r.images > 1) {
            EXPECT_EQ(m_runner.dialogTitles, QStringList{QStringLiteral("Save image file")}) << r.what;
            EXPECT_EQ(ReadBytes(r.path), kept) << r.what;
            EXPECT_EQ(ImagesIn(copy, r.format), 1) << r.what << ": the page the document held";
        } else {
            EXPECT_TRUE(m_runner.dialogTitles.isEmpty()) << r.what;
            EXPECT_FALSE(QFile::exists(copy)) << r.what;
            m_runner.dialogs.clear();
        }
    }
}

}  // namespace
