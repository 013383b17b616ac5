// The editor's file dialogs and names that are not UTF-8: the replace question asked by the
// name's own bytes (also through "Save changes?" on a multi-page file), such names listed and
// chosen by their bytes, and Up and New Folder working in the real folders.
#include "tests/editor/pictrel_fixture.h"

#include "editor/app/file_dialogs.h"
#include "editor/framework/file_names.h"

#include <QComboBox>
#include <QLineEdit>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace {

QByteArray Native(const QString& s) { return NativeFileName(s); }

bool Exists(const QByteArray& path)
{
    struct stat st {};
    return ::stat(path.constData(), &st) == 0;
}

bool Touch(const QByteArray& path, const QByteArray& data = "x")
{
    FILE* f = std::fopen(path.constData(), "wb");
    if (!f) return false;
    std::fwrite(data.constData(), 1, size_t(data.size()), f);
    return std::fclose(f) == 0;
}

int ImagesIn(const QByteArray& path)
{
    RasterImage probe;
    return probe.LoadFromFile(path.constData(), kFormatTif) ? probe.FrameCount() : 0;
}

// What the user does in the save dialog before pressing Save.
enum class Pick { Proposed, Listed, Typed };

TEST_F(PictrelShell, SaveAsAsksBeforeReplacingByTheNamesOwnBytes)
{
    Start();
    const QByteArray plain = QFile::encodeName(m_dir.path());
    const QByteArray latin = plain + "/d\xE9j\xE0";
    ASSERT_EQ(::mkdir(latin.constData(), 0700), 0);
    struct Row {
        const char* what;
        QByteArray folder;
        QByteArray existing;  // a file there before the dialog
        QByteArray proposed;  // the name the dialog starts with
        Pick pick;
        QByteArray typedOrListed;
        int answer;     // to the question, when one comes
        QString asked;  // the name the question shows ("": no question)
        QByteArray chosen;  // "": the dialog stays open (no file chosen)
    } rows[] = {
        {"the document's own name without extension, the suffix making it scan\xE9.tif, No", plain, "scan\xE9.tif",
         "scan\xE9", Pick::Proposed, "", IDNO, QStringLiteral("scan\u00E9.tif"), ""},
        {"the same, Yes", plain, "scan\xE9.tif", "scan\xE9", Pick::Proposed, "", IDYES, QStringLiteral("scan\u00E9.tif"),
         "scan\xE9.tif"},
        {"such a name in a folder whose name is not UTF-8 either", latin, "caf\xE9.tif", "caf\xE9.tif", Pick::Proposed,
         "", IDNO, QStringLiteral("caf\u00E9.tif"), ""},
        {"chosen from the list", latin, "na\xEFve.tif", "other.tif", Pick::Listed, "na\xEFve.tif", IDYES,
         QStringLiteral("na\u00EFve.tif"), "na\xEFve.tif"},
        {"a name that is UTF-8 and exists, typed", plain, "caf\xC3\xA9.tif", "x.tif", Pick::Typed, "caf\xC3\xA9.tif", IDNO,
         QStringLiteral("caf\u00E9.tif"), ""},
        {"a new name: no question", latin, "scan\xE9.tif", "scan\xE8.tif", Pick::Proposed, "", IDYES, QString(),
         "scan\xE8.tif"},
    };
    for (const Row& r : rows) {
        ASSERT_TRUE(Touch(r.folder + "/" + r.existing, "old")) << r.what;
        m_runner.messages.clear();
        m_runner.answers = {r.answer};
        QString name = FileNameFromNative(r.folder + "/" + r.proposed);
        int type = 6;  // TIF
        m_runner.dialogs.push_back([&](QDialog& d) {
            auto& dlg = static_cast<CFileDialog&>(d);
            if (r.pick == Pick::Listed) {
                EXPECT_TRUE(dlg.ChooseListed(FileNameFromNative(r.typedOrListed))) << r.what << ": listed";
            } else if (r.pick == Pick::Typed) {
                dlg.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromUtf8(r.typedOrListed));
            }
            dlg.accept();  // the Save button
            return dlg.result();
        });
        const bool chosen = PromptForImageFile(name, false, &type);
        EXPECT_EQ(chosen, !r.chosen.isEmpty()) << r.what;
        if (chosen) {
            EXPECT_EQ(Native(name), r.folder + "/" + r.chosen) << r.what;
        }
        const QStringList question = r.asked.isEmpty() ? QStringList()
                                                       : QStringList{r.asked + QStringLiteral(" already exists.\nDo you want to replace it?")};
        EXPECT_EQ(m_runner.messages, question) << r.what;
        EXPECT_TRUE(Exists(r.folder + "/" + r.existing)) << r.what;
    }
    std::filesystem::remove_all(latin.toStdString());
}

// "Save changes?" Yes on a 3-page TIFF whose name is not UTF-8 goes through Save As, which
// proposes that very file: Save asks before replacing it, and No keeps all three pages.
TEST_F(PictrelShell, YesOnAMultiPageFileNamedOutsideUtf8AsksBeforeReplacingIt)
{
    const QByteArray path = QFile::encodeName(m_dir.path()) + "/scan\xE9.tif";
    // The fixture writes by Qt's names, which cannot carry the byte: written, then renamed.
    ASSERT_TRUE(WriteMultipageTif(FilePath(QStringLiteral("three.tif")), 3));
    ASSERT_EQ(::rename(QFile::encodeName(FilePath(QStringLiteral("three.tif"))).constData(), path.constData()), 0);
    ASSERT_EQ(ImagesIn(path), 3);
    Start();
    m_runner.answers = {IDCANCEL};  // "Read all?": the first page only
    ASSERT_TRUE(m_app->OpenDocumentFile(FileNameFromNative(path)));
    CPictrelDoc* doc = ActiveDoc();
    ASSERT_TRUE(doc && doc->m_pImage);
    doc->SetModifiedFlag(true);
    m_runner.messages.clear();
    m_runner.answers = {IDYES, IDNO};  // save changes; do not replace
    m_runner.dialogs.push_back([&](QDialog& d) {
        d.accept();  // Save on the proposed name
        return d.result();
    });
    Frame()->MDIGetActive()->close();
    Settle();
    ASSERT_EQ(m_runner.messages.size(), 2) << m_runner.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(m_runner.messages[1], QStringLiteral("scan\u00E9.tif already exists.\nDo you want to replace it?"));
    EXPECT_EQ(Docs().size(), 1) << "the close is cancelled with the dialog";
    EXPECT_EQ(ImagesIn(path), 3);
    m_app->CloseAllDocuments(false);
}

// The list shows sub-folders and the files of the chosen type by their own names, and a listed
// name is opened by its bytes.
TEST_F(PictrelShell, NamesThatAreNotUtf8AreListedAndChosenByTheirBytes)
{
    Start();
    const QByteArray folder = QFile::encodeName(m_dir.path()) + "/d\xE9j\xE0";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    ASSERT_EQ(::mkdir((folder + "/sub\xFC").constData(), 0700), 0);
    for (const char* name : {"scan\xE9.tif", "UPPER.TIF", "plain.bmp", "notes.txt", ".hidden.tif", "caf\xC3\xA9.jpg"})
        ASSERT_TRUE(Touch(folder + "/" + name)) << name;
    struct Row {
        const char* what;
        int type;
        std::vector<QByteArray> listed;
    } rows[] = {
        {"TIF files, matched without regard to case", 6, {"sub\xFC/", "scan\xE9.tif", "UPPER.TIF"}},
        {"BMP files", 1, {"sub\xFC/", "plain.bmp"}},
        {"Supported files", -1, {"sub\xFC/", "caf\xC3\xA9.jpg", "plain.bmp", "scan\xE9.tif", "UPPER.TIF"}},
    };
    for (const Row& r : rows) {
        CFileDialog dlg(true);
        ConfigureImageFileDialog(dlg, FileNameFromNative(folder + "/x.tif"), true, r.type);
        std::vector<QByteArray> listed;
        for (const QString& n : dlg.ListedNames()) listed.push_back(Native(n));
        EXPECT_EQ(listed, r.listed) << r.what;
    }

    QString name = FileNameFromNative(folder + "/");
    int type = 6;
    QString shownFolder;
    m_runner.messages.clear();
    m_runner.dialogs.push_back([&](QDialog& d) {
        auto& dlg = static_cast<CFileDialog&>(d);
        shownFolder = dlg.findChild<QComboBox*>(QStringLiteral("lookInCombo"))->currentText();
        EXPECT_TRUE(dlg.ChooseListed(FileNameFromNative("scan\xE9.tif")));
        EXPECT_EQ(dlg.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(), QStringLiteral("scan\u00E9.tif"));
        dlg.accept();  // Open
        return dlg.result();
    });
    ASSERT_TRUE(PromptForImageFile(name, true, &type));
    EXPECT_EQ(Native(name), folder + "/scan\xE9.tif");
    EXPECT_TRUE(m_runner.messages.isEmpty()) << "the file was found";
    EXPECT_EQ(shownFolder, m_dir.path() + QStringLiteral("/d\u00E9j\u00E0")) << "Look in shows the folder itself";

    // A name typed as shown is the UTF-8 of what was typed: a different, missing file.
    CFileDialog dlg(true);
    ConfigureImageFileDialog(dlg, FileNameFromNative(folder + "/x.tif"), true, 6);
    dlg.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("scan\u00E9.tif"));
    dlg.accept();
    EXPECT_EQ(dlg.result(), int(QDialog::Rejected));
    EXPECT_EQ(m_runner.messages,
              QStringList{QStringLiteral("scan\u00E9.tif\nFile not found.\nPlease verify the correct file name was given.")});
    std::filesystem::remove_all(folder.toStdString());
}

// Up leads to the real parent, a folder's name typed enters it, and New Folder makes a folder
// there that stays: the dialog never passes through a folder of its own.
TEST_F(PictrelShell, UpAndNewFolderWorkInTheRealFolders)
{
    Start();
    const QByteArray parent = QFile::encodeName(m_dir.path());
    const QByteArray folder = parent + "/d\xE9j\xE0";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    QByteArray made;
    {
        CFileDialog dlg(false);
        ConfigureImageFileDialog(dlg, FileNameFromNative(folder + "/out.bmp"), false, 1);
        struct Step {
            const char* what;
            std::function<void()> act;
            QByteArray folder;  // shown afterwards
        } steps[] = {
            {"Up", [&] { dlg.GoUp(); }, parent},
            {"the folder's name typed and OK",
             [&] {
                 dlg.selectFile(FileNameFromNative("d\xE9j\xE0"));
                 dlg.accept();
             },
             folder},
            {"New Folder", [&] { made = Native(dlg.NewFolder()); }, folder},
        };
        for (const Step& s : steps) {
            s.act();
            EXPECT_EQ(Native(dlg.directory()), s.folder) << s.what;
            EXPECT_EQ(dlg.result(), int(QDialog::Rejected)) << s.what << ": the dialog stays open";
        }
        EXPECT_EQ(made, folder + "/New Folder");
        EXPECT_TRUE(dlg.ListedNames().contains(QStringLiteral("New Folder/")));
        dlg.selectFile(QStringLiteral("New Folder"));
        dlg.accept();
        EXPECT_EQ(Native(dlg.directory()), made) << "entered";
    }
    EXPECT_TRUE(Exists(made)) << "the new folder stays after the dialog";
    std::filesystem::remove_all(folder.toStdString());
}

}  // namespace
