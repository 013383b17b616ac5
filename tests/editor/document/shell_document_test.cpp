// Documents: untitled numbering, one document per path, multi-image files ("Read all?",
// "Play animation?"), save by extension with the safe replace, the Save As default names,
// the dialog's filter and suffix rules, the busy update handlers, the save-modified prompt.
#include "tests/editor/pictrel_fixture.h"

#include "editor/app/document_types.h"
#include "editor/app/file_dialogs.h"
#include "editor/app/resource.h"
#include "editor/formats/kernel_files.h"
#include "editor/formats/palette_files.h"
#include "tests/kit/unblocked_child.h"

#include <QLineEdit>

#include <functional>
#include <sys/stat.h>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file reads the same as an
// empty one; callers that must tell them apart check QFile::exists instead.
QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper returns only from this helper, not from the calling test, so a
// failed open leaves the test running with the file unwritten.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST_F(PictrelShell, NewDocumentsAreNumberedAndAPathOpensOnce)
{
    Start();
    EXPECT_TRUE(m_app->SendCommand(ID_FILE_NEW));
    EXPECT_TRUE(m_app->SendCommand(ID_FILE_NEW));
    // Each File New adds an untitled document with no image, numbered from 1 in the order they
    // were made.
    ASSERT_EQ(Docs().size(), 2);
    EXPECT_EQ(Docs()[0]->GetTitle(), QStringLiteral("Pictrel1"));
    EXPECT_EQ(Docs()[1]->GetTitle(), QStringLiteral("Pictrel2"));
    EXPECT_EQ(Docs()[0]->m_pImage, nullptr);
    EXPECT_FALSE(m_app->QueryCommand(ID_FILE_SAVE_AS).IsEnabled()) << "an empty document cannot be saved";

    auto img = Ramp(7, 5, 8);
    const QString path = FilePath(QStringLiteral("once.bmp"));
    ASSERT_TRUE(WriteFile(path, *img, kFormatBmp));
    // Opening the same path a second time hands back the document already open rather than a new
    // one.
    CDocument* first = m_app->OpenDocumentFile(path);
    CDocument* second = m_app->OpenDocumentFile(path);
    EXPECT_EQ(first, second);
    // Two untitled documents plus the one file: the repeated open added nothing, so the count is
    // 3.
    EXPECT_EQ(Docs().size(), 3);
    EXPECT_EQ(m_app->RecentFiles().value(0), path);
    // Another case of the same letters is another file on this system.
    EXPECT_EQ(m_app->OpenDocumentFile(FilePath(QStringLiteral("ONCE.bmp"))), nullptr);
}

// A FIFO named like a picture, a kernel file or a palette file is refused at once by each of the
// editor's readers, where opening the name plainly would wait for a writer forever. Each read
// runs in a child process, so a regression fails the test instead of hanging it.
TEST_F(PictrelShell, PipesNamedLikeItsFilesAreRefusedWithoutWaiting)
{
    Start();
    struct Reader {
        const char* what;
        const char* name;
        // Returns true when the reader turned the FIFO down without blocking.
        std::function<bool(const QString&)> refuses;
    };
    const Reader readers[] = {
        {"open", "scan.bmp", [&](const QString& p) { return m_app->OpenDocumentFile(p) == nullptr; }},
        {"kernel file", "kernel.dat",
         [](const QString& p) {
             CustomKernelFile k;
             return ReadCustomKernelFile(p, k) == KernelFileRead::CannotOpen;
         }},
        {"palette file", "colours.pal",
         [](const QString& p) {
             // 256 entries, zeroed, as the buffer size the call is told it may fill.
             RgbQuad palette[256] = {};
             return ReadPaletteFile(p, palette, 256).status == PaletteFileRead::CannotOpen;
         }},
    };
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.what);
        const QString path = FilePath(QString::fromLatin1(r.name));
        // mkfifo fails if the name already exists, so each reader needs its own name in the
        // temporary folder.
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // The child's result is 0 only when the reader refused the pipe, and 1 when it opened it
        // and returned; a reader that blocks never gets that far.
        EXPECT_EQ(RunUnblocked([&] { return r.refuses(path) ? 0 : 1; }), 0) << "-" << SIGALRM << ": waited on the name";
    }
}

TEST_F(PictrelShell, MultipageTiffReadAllGivesOneDocumentPerPage)
{
    const QString path = FilePath(QStringLiteral("scan.TIF"));
    ASSERT_TRUE(WriteMultipageTif(path, 3));
    Start();
    // OK answers "Read all?", so every page of the three becomes its own document.
    m_runner.answers = {IDOK};
    ASSERT_TRUE(m_app->OpenDocumentFile(path));
    ASSERT_EQ(m_runner.messages.value(0), QStringLiteral("File with 3 images. Read all?"));
    QStringList titles;
    QList<int> widths;
    for (CPictrelDoc* d : Docs()) {
        titles << d->GetTitle();
        widths << (d->m_pImage ? d->m_pImage->Width() : -1);
    }
    // Titles and widths are sorted, so the order in which Docs() lists the pages does not matter;
    // the copies take " (2)" and " (3)" after the file's own name.
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"scan.TIF", "scan.TIF (2)", "scan.TIF (3)"}));
    std::sort(widths.begin(), widths.end());
    // Each page has its own width, 8, 9 and 10, so a document holding the wrong page shows up
    // here.
    EXPECT_EQ(widths, (QList<int>{8, 9, 10})) << "each document holds its own page";
}

TEST_F(PictrelShell, MultipageTiffCancelKeepsPageOne)
{
    const QString path = FilePath(QStringLiteral("scan.tif"));
    ASSERT_TRUE(WriteMultipageTif(path, 3));
    Start();
    // Cancel to "Read all?" leaves one document and asks nothing further for a TIFF.
    m_runner.answers = {IDCANCEL};
    ASSERT_TRUE(m_app->OpenDocumentFile(path));
    ASSERT_EQ(Docs().size(), 1);
    EXPECT_EQ(m_runner.messages.size(), 1) << "no animation question for a TIFF";
}

TEST_F(PictrelShell, AnimatedGifCancelThenYesPlaysTheAnimation)
{
    const QString path = FilePath(QStringLiteral("anim.gif"));
    ASSERT_TRUE(WriteAnimatedGif(path, 3));
    Start();
    QList<CommandId> sent;
    // Records every command the application sends, to see that the "Play animation?" Yes led to
    // ID_PLAY_ANIMATION.
    QObject::connect(m_app.get(), &CWinApp::commandSent, [&](CommandId id, bool) { sent << id; });
    // Answers are used in order: Cancel for "Read all?", then Yes for "Play animation?".
    m_runner.answers = {IDCANCEL, IDYES};
    ASSERT_TRUE(m_app->OpenDocumentFile(path));
    EXPECT_EQ(m_runner.messages, (QStringList{"File with 3 images. Read all?", "Play animation?"}));
    ASSERT_EQ(Docs().size(), 1);
    CPictrelDoc* doc = Docs()[0];
    ASSERT_TRUE(doc->m_pImage);
    EXPECT_TRUE(doc->m_pImage->FrameAt(0) != nullptr) << "the frames are kept for the animation";
    EXPECT_TRUE(sent.contains(ID_PLAY_ANIMATION));
}

TEST_F(PictrelShell, SaveByExtension)
{
    auto img = Ramp(6, 4, 24);
    const QString source = FilePath(QStringLiteral("src.bmp"));
    ASSERT_TRUE(WriteFile(source, *img, kFormatBmp));
    Start({source});
    CPictrelDoc* doc = ActiveDoc();
    ASSERT_TRUE(doc);
    // Both files exist before the save, so the rows that must not write can check that their old
    // contents survive.
    WriteBytes(FilePath(QStringLiteral("keep.xyz")), "keep");
    WriteBytes(FilePath(QStringLiteral("keep.nef")), "keep");
    struct Row {
        const char* what;
        const char* name;
        bool saved;
        // nullptr means the file must not exist at all after the save.
        const char* magic;    // the file's first bytes after the save
        int messages;         // message boxes shown
    } rows[] = {
        {"png by its extension", "out.png", true, "\x89PNG", 0},
        {"upper-case extension", "OUT.JPG", true, "\xFF\xD8", 0},
        {"24-bit gif: the warning, then the save", "out.gif", true, "GIF8", 1},
        {"unknown extension writes nothing, keeps the file", "keep.xyz", false, "keep", 0},
        {"no extension writes nothing", "noext", false, nullptr, 0},
        {"a failing codec keeps the existing file (safe replace)", "keep.nef", false, "keep", 1},
    };
    for (const Row& r : rows) {
        m_runner.messages.clear();
        const QString path = FilePath(QString::fromLatin1(r.name));
        EXPECT_EQ(doc->OnSaveDocument(path), r.saved) << r.what;
        EXPECT_EQ(m_runner.messages.size(), r.messages) << r.what;
        // A row with a magic checks the start of whatever is on disk, which for the refused saves
        // is the untouched "keep".
        if (r.magic) EXPECT_TRUE(ReadBytes(path).startsWith(QByteArray(r.magic))) << r.what;
        else EXPECT_FALSE(QFile::exists(path)) << r.what;
    }
    // After the loop the messages are those of the last row, the failing codec, whose one message
    // must have text.
    EXPECT_TRUE(m_runner.messages.isEmpty() || !m_runner.messages[0].isEmpty());
    // No temporary file is left beside the targets.
    const QStringList left = QDir(m_dir.path()).entryList(QStringList{QStringLiteral(".*.??????")}, QDir::Hidden | QDir::Files);
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
}

TEST_F(PictrelShell, SaveAsDefaultNames)
{
    auto img = Ramp(6, 4, 8);
    QDir().mkpath(FilePath(QStringLiteral("photos")));
    const QString dotted = FilePath(QStringLiteral("photos/a.b.bmp"));
    ASSERT_TRUE(WriteFile(dotted, *img, kFormatBmp));
    Start({dotted});
    struct Proposal {
        QString directory;
        QString name;
        QString filter;
        QString suffix;
    };
    // Each call queues a dialog handler that records what Save As proposed and then rejects, so
    // DoSave returns false; the handler writes into p by reference and so must run within DoSave,
    // before ask returns.
    auto ask = [&](CPictrelDoc* doc) {
        Proposal p;
        m_runner.dialogs.push_back([&p](QDialog& d) {
            auto& dlg = static_cast<CFileDialog&>(d);
            p.directory = dlg.directory();
            p.name = dlg.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
            p.filter = dlg.selectedNameFilter();
            p.suffix = dlg.defaultSuffix();
            return int(QDialog::Rejected);
        });
        EXPECT_FALSE(doc->DoSave(QString(), true)) << "cancelled";
        return p;
    };
    CPictrelDoc* doc = ActiveDoc();
    ASSERT_TRUE(doc);
    Proposal p = ask(doc);
    EXPECT_EQ(p.directory, FilePath(QStringLiteral("photos")));
    // Only the last extension is dropped: "a.b.bmp" becomes "a.b".
    EXPECT_EQ(p.name, QStringLiteral("a.b")) << "the path without its extension";
    EXPECT_EQ(p.filter, QStringLiteral("BMP files (*.bmp)")) << "starts on the image's own type";

    ASSERT_TRUE(m_app->SendCommand(ID_FILE_NEW));
    doc = ActiveDoc();
    doc->SetImage(Ramp(6, 4, 8));
    doc->m_pImage->SetFormatId(kFormatJpg);
    doc->SetTitle(QStringLiteral("Copy 3 of a.jpg"));
    // An untitled document's title gives the name: "Copy 3 of a.jpg" loses ".jpg".
    EXPECT_EQ(ask(doc).name, QStringLiteral("Copy 3 of a"));
    doc->SetTitle(QStringLiteral("web/x.jpg"));
    // A title with a slash in it is not used, and the generic name is proposed instead.
    EXPECT_EQ(ask(doc).name, QStringLiteral("UntitledImage"));

    // A camera-RAW image starts on "Supported files" with the RAW pattern's suffix.
    doc->m_pImage->SetFormatId(kFormatRaw);
    // The document's image kept its format from above; only the format id changes here.
    p = ask(doc);
    EXPECT_TRUE(p.filter.startsWith(QStringLiteral("Supported files (")));
    EXPECT_EQ(p.suffix, QStringLiteral("nef"));
}

TEST_F(PictrelShell, SaveAsWritesTheChosenNameAndRemembersTheType)
{
    auto img = Ramp(6, 4, 8);
    const QString source = FilePath(QStringLiteral("in.bmp"));
    ASSERT_TRUE(WriteFile(source, *img, kFormatBmp));
    Start({source});
    const QString typed = FilePath(QStringLiteral("typed"));
    m_runner.dialogs.push_back([&](QDialog& d) {
        auto& dlg = static_cast<CFileDialog&>(d);
        // Row 4 of the save filters is the PNG row; the file name has no suffix, so the dialog's
        // default suffix is what adds ".png".
        dlg.selectNameFilter(dlg.nameFilters().value(4));  // PNG files
        dlg.setDefaultSuffix(QStringLiteral("png"));
        dlg.selectFile(typed);
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(m_app->SendCommand(ID_FILE_SAVE_AS));
    EXPECT_TRUE(ReadBytes(typed + QStringLiteral(".png")).startsWith("\x89PNG")) << "the default suffix was appended";
    // Save As stores the type chosen in the dialog on the application for the next dialog.
    EXPECT_EQ(m_app->m_nDocType, kFormatPng);
    EXPECT_EQ(ActiveDoc()->GetTitle(), QStringLiteral("typed.png"));
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("Pictrel - typed.png"));
    EXPECT_FALSE(ActiveDoc()->IsModified());
}

TEST_F(PictrelShell, FilterIndexAndDefaultExtensionRules)
{
    struct IndexRow {
        int format;
        bool open;
        int position;
    } index[] = {{-1, true, 0}, {1, true, 1}, {17, true, 5}, {4, false, 4}, {10, true, 11},
                 {10, false, -1}, {11, false, 11}, {19, false, -1}, {20, true, 19}, {16, true, -1}};
    for (const IndexRow& r : index) {
        EXPECT_EQ(TypeToFilterIndex(r.format, r.open), r.position) << r.format << " open " << r.open;
        // The reverse mapping is checked only for types that have a row.
        if (r.position >= 0) {
            EXPECT_EQ(FilterIndexToType(r.position, r.open), r.format);
        }
    }
    // The open list has 20 rows and the save list 17; the three extra open rows are among the
    // types mapped to -1 for saving above.
    EXPECT_EQ(BuildOpenSaveFilter(true).size(), 20);
    EXPECT_EQ(BuildOpenSaveFilter(false).size(), 17);
    EXPECT_EQ(BuildOpenSaveFilter(false)[3], QStringLiteral("JPG files (*.jpg *.jpeg)"));

    Start();
    struct DialogRow {
        const char* what;
        bool open;
        int type;
        const char* filterStart;
        const char* suffix;
    } dialogs[] = {
        {"open: Supported files, suffix of its first pattern", true, -1, "Supported files", "bmp"},
        {"no type (0) means BMP", false, 0, "BMP files", "bmp"},
        {"JPEG", false, 3, "JPG files", "jpg"},
        {"TIFF", false, 6, "TIF files", "tif"},
        {"JP2", false, 11, "JP2 files", "j2k"},
        {"WMF is not offered for saving: first row, own suffix", false, 10, "Supported files", "wmf"},
    };
    for (const DialogRow& r : dialogs) {
        CFileDialog dlg(r.open);
        ConfigureImageFileDialog(dlg, QString(), r.open, r.type);
        EXPECT_TRUE(dlg.selectedNameFilter().startsWith(QString::fromLatin1(r.filterStart))) << r.what;
        EXPECT_EQ(dlg.defaultSuffix(), QString::fromLatin1(r.suffix)) << r.what;
        EXPECT_EQ(dlg.windowTitle(), r.open ? QStringLiteral("Open image file") : QStringLiteral("Save image file"));
    }
    // The chosen row comes back by position ("Supported files" gives -1).
    QString name = FilePath(QStringLiteral("x"));
    // Type 3 is JPEG, whose suffix "jpg" the dialog takes as its default.
    int type = 3;
    m_runner.dialogs.push_back([&](QDialog& d) {
        auto& dlg = static_cast<CFileDialog&>(d);
        // Row 0 is "Supported files", which maps to no type, so type comes back as -1 while the
        // name still gains the initial type's suffix.
        dlg.selectNameFilter(dlg.nameFilters().value(0));
        dlg.selectFile(name);
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(PromptForImageFile(name, false, &type));
    EXPECT_EQ(type, -1);
    EXPECT_EQ(name, FilePath(QStringLiteral("x.jpg"))) << "the initial type's suffix";
}

TEST_F(PictrelShell, UpdateHandlersDisableSaveAsWhileBusy)
{
    auto img = Ramp(6, 4, 8);
    const QString source = FilePath(QStringLiteral("busy.bmp"));
    ASSERT_TRUE(WriteFile(source, *img, kFormatBmp));
    Start({source});
    CPictrelDoc* doc = ActiveDoc();
    ASSERT_TRUE(doc);
    EXPECT_TRUE(m_app->QueryCommand(ID_FILE_SAVE_AS).IsEnabled());
    EXPECT_FALSE(m_app->QueryCommand(ID_FILE_SAVE).IsEnabled()) << "Save is always disabled";
    // A nonzero worker handle alone makes the document count as busy here, without any command
    // running.
    doc->m_hWorker = 1;
    EXPECT_FALSE(m_app->QueryCommand(ID_FILE_SAVE_AS).IsEnabled());
    EXPECT_FALSE(m_app->SendCommand(ID_FILE_SAVE_AS)) << "a sent command re-checks its update handler";
    EXPECT_TRUE(m_runner.dialogTitles.isEmpty()) << "no dialog appeared";
    // Refreshes every QAction from the update handlers, so the menu items must agree with
    // QueryCommand.
    Frame()->UpdateCommandUi();
    for (QAction* a : Frame()->findChildren<QAction*>())
        if (a->data().toUInt() == ID_FILE_SAVE_AS) {
            EXPECT_FALSE(a->isEnabled());
        }
    // Clearing the handle brings Save As back; leaving it set would make later closes meet a busy
    // document.
    doc->m_hWorker = 0;
    EXPECT_TRUE(m_app->QueryCommand(ID_FILE_SAVE_AS).IsEnabled());
}

TEST_F(PictrelShell, ClosingAModifiedDocumentAsks)
{
    auto img = Ramp(6, 4, 8);
    const QString source = FilePath(QStringLiteral("mod.bmp"));
    ASSERT_TRUE(WriteFile(source, *img, kFormatBmp));
    Start({source});
    ActiveDoc()->SetModifiedFlag(true);
    m_runner.answers = {IDCANCEL};
    // Cancel to the prompt from Close All leaves the document open; Settle lets the queued close
    // finish before the checks.
    m_app->SendCommand(ID_CLOSE_ALL);
    Settle();
    EXPECT_EQ(m_runner.messages, (QStringList{"Save changes to mod.bmp?"}));
    EXPECT_EQ(Docs().size(), 1) << "Cancel keeps the window";
    m_runner.answers = {IDCANCEL};
    // Exit asks again and stops on Cancel, so close() reports that the window stayed.
    EXPECT_FALSE(Frame()->close()) << "Cancel stops the exit too";
    m_runner.answers = {IDNO};
    ASSERT_TRUE(Frame()->GetActiveView());
    Frame()->MDIGetActive()->close();
    Settle();
    EXPECT_TRUE(Docs().isEmpty());
    EXPECT_FALSE(Frame()->ShowsDocumentMenus()) << "back to the default menu";
    // An unmodified document closes without a word.
    m_app->OpenDocumentFile(source);
    m_runner.messages.clear();
    m_app->SendCommand(ID_CLOSE_ALL);
    EXPECT_TRUE(m_runner.messages.isEmpty());
    EXPECT_TRUE(Docs().isEmpty());
}

}  // namespace
