// plenwick_dlg_test.cpp: Plenwick's dialog offscreen: list commands and their messages, the
// preview, PDF creation end to end, the typing rule, texts, keys and the context menu.
#include "fixture_images.h"
#include "pdf_inspect.h"
#include "pdfbuilder/plenwick_create_pdf.h"
#include "pdfbuilder/plenwick_dlg.h"
#include "pdfbuilder/plenwick_preview.h"
#include "pdfbuilder/plenwick_resource.h"
#include "pdfbuilder/plenwick_texts.h"
#include "pdfbuilder/plenwick_ui.h"
#include "kit/safe_file.h"
#include "tests/kit/codecs/heap_meter.h"
#include "tests/kit/unblocked_child.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QAbstractProxyModel>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

#include <tiffio.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

// Creates the single QApplication on first call and returns it on every later call, so each test
// and fixture can call it freely. The application is never deleted. argc and argv are static
// because QApplication keeps referring to them for as long as it lives.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "pdfbuilder_dlg_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Answers every question at once and writes down what was asked, in order.
class FakeUi : public PlenwickUi {
public:
    std::vector<std::string> events;      // "message:<text>", "open:<path>", "modal:<id>", ...
    // Holds only the texts given to MessageBox, without the "message:" prefix, so tests can
    // compare them directly with the text constants below.
    std::vector<QString> messages;
    QString lastTitle;
    std::vector<QStringList> openAnswers;  // one per add dialog; none left = cancel
    QString saveAnswer;
    QString popupChoice;                   // objectName of the action to choose; empty = none
    QString addDialogTitle, addDialogFilter;
    // Starts as AnyFile, so a test can tell whether the add dialog really switched itself to
    // ExistingFiles before it ran.
    QFileDialog::FileMode addDialogMode = QFileDialog::AnyFile;
    QString saveDefaultSuffix;
    QStringList saveFilters;
    // Stays false until a save dialog has run; after that it describes the last save dialog only.
    bool saveConfirmsOverwrite = false;
    QString modalTitle, modalText;
    // When set, they see the real file dialogs before the answer (the save hook gives it).
    std::function<void(QFileDialog&)> inspectAddDialog;
    // When set, its result is returned instead of saveAnswer, so a test can drive the real dialog,
    // for example by selecting a typed name.
    std::function<QString(QFileDialog&)> answerSaveDialog;

    void MessageBox(QWidget*, const QString& title, const QString& text) override
    {
        lastTitle = title;
        messages.push_back(text);
        events.push_back("message:" + text.toStdString());
    }
    // Shows nothing. It records the title and, if the dialog has a label named AboutText, that
    // label's text, then returns Accepted as if the user closed the box.
    int RunModal(QDialog& dlg) override
    {
        modalTitle = dlg.windowTitle();
        if (auto* text = dlg.findChild<QLabel*>(QStringLiteral("AboutText"))) modalText = text->text();
        events.push_back("modal:" + dlg.objectName().toStdString());
        return QDialog::Accepted;
    }
    // Records the dialog's setup, lets the inspect hook look at the real dialog, then returns and
    // removes the oldest queued answer, so answers are used in the order they were pushed.
    QStringList RunOpenDialog(QFileDialog& dlg) override
    {
        addDialogTitle = dlg.windowTitle();
        addDialogFilter = dlg.nameFilters().join(QLatin1Char('|'));
        addDialogMode = dlg.fileMode();
        events.push_back("add-dialog");
        if (inspectAddDialog) inspectAddDialog(dlg);
        // An empty list is what a cancelled dialog gives; the "cancel" list step relies on this.
        if (openAnswers.empty()) return {};
        QStringList answer = openAnswers.front();
        openAnswers.erase(openAnswers.begin());
        return answer;
    }
    QString RunSaveDialog(QFileDialog& dlg) override
    {
        saveDefaultSuffix = dlg.defaultSuffix();
        saveFilters = dlg.nameFilters();
        // Counts as confirming only when the dialog is in save mode and the DontConfirmOverwrite
        // option is not set.
        saveConfirmsOverwrite = !dlg.testOption(QFileDialog::DontConfirmOverwrite) &&
                                dlg.acceptMode() == QFileDialog::AcceptSave;
        events.push_back("save-dialog");
        if (answerSaveDialog) return answerSaveDialog(dlg);
        return saveAnswer;
    }
    // Chooses the action whose objectName equals popupChoice. Menu actions are named by their
    // numeric IDs, so tests set popupChoice with QString::number. With no match it returns null,
    // as a dismissed menu would.
    QAction* RunPopupMenu(QMenu& menu, const QPoint&) override
    {
        events.push_back("popup");
        for (QAction* a : menu.actions())
            if (a->objectName() == popupChoice) return a;
        return nullptr;
    }
    // Records the path instead of handing it to the desktop, so a test can check which file would
    // have been opened and in what order.
    void ShellOpen(const QString& path) override { events.push_back("open:" + path.toStdString()); }
};

// Installs the fake for the fixture's lifetime and installs null again on destruction, so no later
// test reaches a FakeUi that no longer exists.
class ScopedUi {
public:
    explicit ScopedUi(PlenwickUi* ui) { PlenwickUi::Install(ui); }
    ~ScopedUi() { PlenwickUi::Install(nullptr); }
};

// Texts of the default set.
const QString kNoPictures = QStringLiteral("您还没有图片！\n请先添加图片文件!");
const QString kSelectFirst = QStringLiteral("请先选择一张再操作!");
const QString kFirstRow = QStringLiteral("已经位于第一行!");
const QString kLastRow = QStringLiteral("已经位于最末行!");
const QString kNoPath = QStringLiteral("请先设置存放路径!");
const QString kSuccess = QStringLiteral("操作成功!");
// The one message that every failing PDF creation in this file is expected to show, whatever the
// cause.
const QString kFailure = QStringLiteral("操作失败!请重启后再试!");

class PlenwickDlgTest : public testing::Test {
protected:
    // Each test gets a new dialog. App() must run before any widget is built, and OnInitDialog
    // must run before show so the controls exist when the dialog first appears.
    void SetUp() override
    {
        App();
        dlg = std::make_unique<CPlenwickDlg>();
        dlg->OnInitDialog();
        dlg->show();
    }

    // A small JPEG of its own size in the temporary folder; returns its path.
    QString Jpeg(const std::string& name, int w = 40, int h = 30)
    {
        // TempDir's "/" gives a std::string path. The parent folders are created so names such as
        // "other/a.jpg" work.
        const std::string path = dir / name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The seed comes from the name's length, so names of equal length, such as "a.jpg" and
        // "b.jpg", get the same seed; their sizes can still differ through w and h.
        WriteJpeg(path, JpegSpec{.width = w, .height = h, .seed = unsigned(name.size())});
        return QString::fromStdString(path);
    }
    QString Tiff(const std::string& name, const TiffSpec& spec = {})
    {
        const std::string path = dir / name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        WriteTiff(path, spec);
        return QString::fromStdString(path);
    }
    // Queues exactly one answer and then runs the add command, so each call stands for one dialog
    // that returns these paths together.
    void Add(const QStringList& paths)
    {
        ui.openAnswers.push_back(paths);
        dlg->OnAddImage();
    }
    // The file names of the rows, top to bottom.
    std::vector<std::string> Names() const
    {
        // Column 1 holds the full path and column 0 the row's number; only the file name is kept,
        // so rows from different folders can share a name.
        std::vector<std::string> names;
        for (int i = 0; i < dlg->RowCount(); ++i)
            names.push_back(QFileInfo(dlg->ItemText(i, 1)).fileName().toStdString());
        return names;
    }
    // True when column 0 reads "1", "2", … from the top. An empty list is also in sequence.
    bool NumbersInSequence() const
    {
        for (int i = 0; i < dlg->RowCount(); ++i)
            if (dlg->ItemText(i, 0) != QString::number(i + 1)) return false;
        return true;
    }
    std::string PreviewName() const
    {
        // An empty picture path gives "", which the cases use for a blank preview area.
        return QFileInfo(dlg->Preview()->PicturePath()).fileName().toStdString();
    }
    void Click(int row)
    {
        // Clicks the centre of the row's path cell in the viewport, so the selection goes through
        // the same mouse handling a user's click would.
        const QRect r = dlg->ListCtrl()->visualRect(dlg->ListCtrl()->model()->index(row, 1));
        QTest::mouseClick(dlg->ListCtrl()->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Output paths lie in the same temporary folder as the pictures, so folder listings in the
    // creation tests include them.
    QString Out(const std::string& name = "out.pdf") const { return QString::fromStdString(dir / name); }

    // Declared before dlg, so the folder is removed only after the dialog that refers to its files
    // has been destroyed.
    TempDir dir;
    FakeUi ui;
    // Members are destroyed in reverse order: dlg goes first, then the fake is uninstalled, and
    // only then is ui itself destroyed.
    ScopedUi scoped{&ui};
    std::unique_ptr<CPlenwickDlg> dlg;
};

// ---- list commands as a table ----------------------------------------------------------------

struct ListStep {
    std::string command;  // "add a.jpg b.jpg", "cancel", "up", "down", "top", "bottom", "delete",
                          // "clear", "reorder", "click N"
};

struct ListCase {
    // Also becomes the test's name suffix through the naming lambda of the instantiation.
    const char* name;
    std::vector<std::string> steps;
    std::vector<std::string> rows;       // file names top to bottom afterwards
    int selected;                        // m_nSelected afterwards
    std::vector<QString> messages;       // shown, in order
    std::string preview;                 // file name shown, "" for a blank area
};

class ListCommands : public PlenwickDlgTest, public testing::WithParamInterface<ListCase> {
protected:
    // Reads the first word of the step as the verb; the rest of the stream supplies file names or
    // the row number.
    void Run(const std::string& step)
    {
        std::istringstream in(step);
        std::string verb;
        in >> verb;
        if (verb == "add") {
            QStringList paths;
            for (std::string name; in >> name;) {
                // "other/a.jpg": a file of the same title in another folder.
                const bool tiff = name.size() > 4 && name.compare(name.size() - 4, 4, ".tif") == 0;
                // A name ending in ".tif" becomes a TIFF; any other name becomes a JPEG whose
                // width grows with the name's length, for example "a.jpg" gives 25 by 30.
                paths << (tiff ? Tiff(name) : Jpeg(name, 20 + int(name.size()), 30));
            }
            // All names of one "add" step go into a single dialog answer, so they are added
            // together.
            Add(paths);
        } else if (verb == "cancel") {
            // No answer is queued, so the fake returns an empty list and the add is cancelled.
            dlg->OnAddImage();
        } else if (verb == "up") {
            dlg->OnMoveUp();
        } else if (verb == "down") {
            dlg->OnMoveDown();
        } else if (verb == "top") {
            dlg->OnMoveTop();
        } else if (verb == "bottom") {
            dlg->OnMoveBottom();
        } else if (verb == "delete") {
            dlg->OnDeleteImage();
        } else if (verb == "clear") {
            dlg->OnClearList();
        } else if (verb == "reorder") {
            dlg->OnReorder();
        } else if (verb == "click") {
            int row = 0;
            in >> row;
            Click(row);
        } else {
            // FAIL returns from this void method, so the rest of the case still runs and shows its
            // own mismatches.
            FAIL() << "unknown step " << step;
        }
    }
};

TEST_P(ListCommands, RowsSelectionMessagesAndPreview)
{
    // Runs every step in order, then checks the rows, their numbering, the selected index, the
    // messages shown, and what the preview shows.
    const ListCase& c = GetParam();
    for (const std::string& step : c.steps) Run(step);
    EXPECT_EQ(Names(), c.rows);
    EXPECT_TRUE(NumbersInSequence());
    EXPECT_EQ(dlg->Selected(), c.selected);
    EXPECT_EQ(ui.messages, c.messages);
    // The title is checked only when a message was shown, because lastTitle is empty otherwise.
    if (!c.messages.empty()) {
        EXPECT_EQ(ui.lastTitle, QStringLiteral("系统提示"));
    }
    EXPECT_EQ(PreviewName(), c.preview);
}

// The file name the preview shows for a path whose extension it does not know (see
// PreviewFitsDecodesAndFallsBack).
const std::string kPlaceholder = "无法显示.bmp";

// Worked example, AddingInFrontLeavesTheIndexOnAnotherFile: the rows are m, n; clicking row 1
// selects n with index 1; adding a sorts it to the top, giving a, m, n. The index stays 1, which
// now names m, and the preview shows m. In ReorderSortsWithoutTouchingSelection, bottom turns a,
// b, c into b, c, a with index 2; reorder gives a, b, c again, the index stays 2, and the preview
// still shows a.
INSTANTIATE_TEST_SUITE_P(
    Plenwick, ListCommands,
    testing::Values(
        // The list still highlights b.jpg, but m_nSelected 0 now names a.jpg.
        ListCase{"AddSortsByTitle", {"add b.jpg", "add a.jpg"}, {"a.jpg", "b.jpg"}, 0, {}, "a.jpg"},
        ListCase{"OneDialogManyFilesSortEachInTurn", {"add c.jpg a.jpg b.jpg"}, {"a.jpg", "b.jpg", "c.jpg"}, 0, {},
                 "a.jpg"},
        ListCase{"SameTitleFromAnotherFolderGoesAbove", {"add a.jpg", "add other/a.jpg"}, {"a.jpg", "a.jpg"}, 0, {},
                 "a.jpg"},
        ListCase{"JpegAndTiffOfOneTitleCompareEqual", {"add x.jpg", "add x.tif"}, {"x.tif", "x.jpg"}, 0, {},
                 "x.tif"},
        ListCase{"CancelOnEmptyListLeavesIndexZeroAndPlaceholder", {"cancel"}, {}, 0, {}, kPlaceholder},
        ListCase{"AddingInFrontLeavesTheIndexOnAnotherFile",
                 {"add m.jpg", "add n.jpg", "click 1", "add a.jpg"}, {"a.jpg", "m.jpg", "n.jpg"}, 1, {}, "m.jpg"},
        ListCase{"DeleteLastOfThreeSelectsNewLast", {"add a.jpg b.jpg c.jpg", "click 2", "delete"},
                 {"a.jpg", "b.jpg"}, 1, {}, "b.jpg"},
        ListCase{"DeleteMiddleSelectsItsSuccessor", {"add a.jpg b.jpg c.jpg", "click 1", "delete"},
                 {"a.jpg", "c.jpg"}, 1, {}, "c.jpg"},
        ListCase{"DeleteOnlyRowClears", {"add a.jpg", "delete"}, {}, -1, {}, ""},
        ListCase{"DeleteWithNothingSelected", {"delete"}, {}, -1, {kSelectFirst}, ""},
        ListCase{"MoveOnEmptyList", {"up", "down", "top", "bottom"}, {}, -1,
                 {kNoPictures, kNoPictures, kNoPictures, kNoPictures}, ""},
        ListCase{"MoveUpAndTopAtFirstRow", {"add a.jpg b.jpg", "up", "top"}, {"a.jpg", "b.jpg"}, 0,
                 {kFirstRow, kFirstRow}, "a.jpg"},
        ListCase{"MoveDownAndBottomAtLastRow", {"add a.jpg b.jpg", "click 1", "down", "bottom"}, {"a.jpg", "b.jpg"},
                 1, {kLastRow, kLastRow}, "b.jpg"},
        ListCase{"MovesKeepNumbersAndDoNotRefreshPreview",
                 {"add a.jpg b.jpg c.jpg d.jpg", "click 1", "down", "down", "top", "bottom", "up"},
                 {"a.jpg", "c.jpg", "b.jpg", "d.jpg"}, 2, {}, "b.jpg"},
        ListCase{"ClearAsksNothing", {"add a.jpg b.jpg", "clear"}, {}, -1, {}, ""},
        ListCase{"MovesAfterClearWantRows", {"add a.jpg", "clear", "up"}, {}, -1, {kNoPictures}, ""},
        ListCase{"ReorderSortsWithoutTouchingSelection", {"add a.jpg b.jpg c.jpg", "click 0", "bottom", "reorder"},
                 {"a.jpg", "b.jpg", "c.jpg"}, 2, {}, "a.jpg"},
        ListCase{"ReorderSwapsEqualTitlesEachTime", {"add a.jpg other/a.jpg", "reorder"}, {"a.jpg", "a.jpg"}, 0, {},
                 "a.jpg"}),
    [](const testing::TestParamInfo<ListCase>& i) { return std::string(i.param.name); });

// Equal titles change places on every press. Reorder lets a row climb while its title does not
// compare greater than the one above, and an equal title is not greater, so second/a.jpg and
// first/a.jpg swap each time.
TEST_F(PlenwickDlgTest, ReorderReversesEqualTitlesOnEveryPress)
{
    const QString first = Jpeg("one/a.jpg");
    const QString second = Jpeg("two/a.jpg");
    Add({first});
    Add({second});  // the later one goes above
    EXPECT_EQ(dlg->ItemText(0, 1), second);
    dlg->OnReorder();
    EXPECT_EQ(dlg->ItemText(0, 1), first);
    dlg->OnReorder();
    EXPECT_EQ(dlg->ItemText(0, 1), second);
}

// The list as the one-row-at-a-time sort leaves it, kept here as the reference and run on a
// list control of the same kind: a row moves up one place at a time (deleted and inserted
// again) while its title does not sort after the title above it, the numbers rewritten after
// every step.
class OneStepList {
public:
    // A list control of the same kind as the dialog's, so the rows, the selection and its side
    // effects behave alike.
    CImageListCtrl list;

    // The new row gets number k+1 at the end and then climbs to its place; the numbers are
    // rewritten on every step it climbs.
    void Append(const QString& path)
    {
        const int k = list.rowCount();
        Insert(k, QString::number(k + 1), path);
        SortUp(k);
    }
    // Lets each row from the second down climb in turn, so the rows above it are already in order
    // when it starts.
    void Reorder()
    {
        for (int i = 1; i < list.rowCount(); ++i) SortUp(i);
    }
    // Rows and selection copied from the dialog's list.
    void CopyFrom(const CPlenwickDlg& dlg)
    {
        list.setRowCount(0);
        for (int i = 0; i < dlg.RowCount(); ++i) Insert(i, dlg.ItemText(i, 0), dlg.ItemText(i, 1));
        if (dlg.FirstSelectedRow() >= 0)
            list.setCurrentCell(dlg.FirstSelectedRow(), 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Gives the lowest selected row, or -1 when nothing is selected.
    int FirstSelectedRow() const
    {
        const QModelIndexList rows = list.selectionModel()->selectedRows();
        int first = -1;
        for (const QModelIndex& i : rows)
            if (first < 0 || i.row() < first) first = i.row();
        return first;
    }

private:
    void Insert(int at, const QString& number, const QString& path)
    {
        list.insertRow(at);
        list.setItem(at, 0, new QTableWidgetItem(number));
        list.setItem(at, 1, new QTableWidgetItem(path));
    }
    // A row stops climbing only when its title compares greater than the one above. Equal or
    // smaller titles move up, so among equal titles the later row ends above.
    void SortUp(int k)
    {
        while (k > 0) {
            if (CPlenwickDlg::CompareFileTitles(list.item(k, 1)->text(), list.item(k - 1, 1)->text()) > 0) break;
            const QString number = list.item(k, 0)->text(), path = list.item(k, 1)->text();
            // The row is removed and inserted again one place higher, as the reference sort does,
            // rather than swapping texts; this shifts the selection the way the real list shifts
            // it.
            list.removeRow(k);
            Insert(k - 1, number, path);
            for (int i = 0; i < list.rowCount(); ++i) list.item(i, 0)->setText(QString::number(i + 1));
            --k;
        }
    }
};

struct OrderCase {
    const char* what;
    QStringList first;     // added first, in one dialog
    int toTop;             // then this row is moved to the top (-1: none) and stays selected
    QStringList batch;     // then added in one dialog
};

TEST_F(PlenwickDlgTest, AddAndReorderKeepTheOneRowAtATimeOrder)
{
    QStringList descending;
    // Builds 60 paths from i = 59 down to 0 in three folders, with titles p29 down to p00, each
    // title twice; for example i = 59 gives /d2/p29.jpg and i = 58 gives /d1/p29.jpg.
    for (int i = 59; i >= 0; --i) descending << QStringLiteral("/d%1/p%2.jpg").arg(i % 3).arg(i / 2, 2, 10, QLatin1Char('0'));
    // The cases cover titles that compare equal across folders, case or extension, a list left
    // unsorted by a move to the top, a long batch, and a selected row that the sort moves.
    const OrderCase cases[] = {
        {"equal titles from other folders and extensions, into an empty list", {}, -1,
         {"/x/c.jpg", "/x/a.jpg", "/y/a.jpg", "/x/a.tif", "/x/B.jpg", "/x/a.jpg", "/x/c.JPG", "/x/a b.jpg",
          "/x/a.b.jpg", "/x/.jpg", "/x/noext", "/x/a.", "/x/\u00e9.jpg", "/x/e.jpg"}},
        {"into a list that a move left unsorted", {"/x/m.jpg", "/x/a.jpg", "/x/z.jpg"}, 2,
         {"/y/n.jpg", "/y/a.jpg", "/y/m.jpg", "/y/zz.jpg", "/y/z.jpg", "/y/0.jpg"}},
        {"a long descending batch with repeated titles", {"/x/p10.jpg"}, -1, descending},
        {"the selected row sorts past others", {"/x/b.jpg", "/x/c.jpg", "/x/a.jpg"}, 1, {"/y/b.jpg", "/y/a.jpg"}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty list, so rows from the previous case cannot change the
        // result.
        dlg->OnClearList();
        if (!c.first.isEmpty()) Add(c.first);
        if (c.toTop >= 0) {
            Click(c.toTop);
            dlg->OnMoveTop();
        }
        // The reference starts from the dialog's own state after the move, so both begin from the
        // same, possibly unsorted, list.
        OneStepList ref;
        ref.CopyFrom(*dlg);
        // Compares the path of every row, the first selected row and the numbering against the
        // reference; the row count is asserted first so the loop stays within range.
        auto expectSame = [&](const char* after) {
            SCOPED_TRACE(after);
            ASSERT_EQ(dlg->RowCount(), ref.list.rowCount());
            for (int i = 0; i < ref.list.rowCount(); ++i)
                EXPECT_EQ(dlg->ItemText(i, 1), ref.list.item(i, 1)->text()) << "row " << i;
            EXPECT_EQ(dlg->FirstSelectedRow(), ref.FirstSelectedRow());
            EXPECT_TRUE(NumbersInSequence());
        };
        Add(c.batch);
        // The reference adds the batch one path at a time in dialog order, which is the order the
        // dialog is expected to match.
        for (const QString& path : c.batch) ref.Append(path);
        // A first add on an empty list selects row 0 afterwards.
        if (c.first.isEmpty()) ref.list.setCurrentCell(0, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        expectSame("add");
        // Two presses, because each press swaps equal titles again, so a second reorder can differ
        // from the first.
        for (const char* press : {"reorder", "reorder again"}) {
            dlg->OnReorder();
            ref.Reorder();
            expectSame(press);
        }
    }
}

// A click below the last row hits no cell; both the selected index and the list's highlighted row
// must stay on row 1.
TEST_F(PlenwickDlgTest, ClickOnEmptySpaceKeepsTheSelection)
{
    Add({Jpeg("a.jpg"), Jpeg("b.jpg")});
    Click(1);
    EXPECT_EQ(dlg->Selected(), 1);
    EXPECT_EQ(PreviewName(), "b.jpg");
    // Three pixels above the viewport's bottom edge, below the last row in a two-row list.
    QTest::mouseClick(dlg->ListCtrl()->viewport(), Qt::LeftButton, {},
                      QPoint(10, dlg->ListCtrl()->viewport()->height() - 3));
    EXPECT_EQ(dlg->Selected(), 1);
    EXPECT_EQ(dlg->FirstSelectedRow(), 1);
}

// A double click selects row 1 and hands that row's path to the shell opener.
TEST_F(PlenwickDlgTest, DoubleClickOpensTheRowWithoutPreview)
{
    const QString a = Jpeg("a.jpg");
    const QString b = Jpeg("b.jpg");
    Add({a, b});
    EXPECT_EQ(PreviewName(), "a.jpg");
    const QRect r = dlg->ListCtrl()->visualRect(dlg->ListCtrl()->model()->index(1, 1));
    QTest::mouseDClick(dlg->ListCtrl()->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(dlg->Selected(), 1);
    EXPECT_EQ(ui.events.back(), "open:" + b.toStdString());
}

TEST_F(PlenwickDlgTest, ViewImageOpensTheSelectedRowOrAsks)
{
    // With no rows, viewing shows the no-pictures message.
    dlg->OnViewImage();
    EXPECT_EQ(ui.messages, std::vector<QString>{kNoPictures});
    // Cancelling on an empty list leaves m_nSelected at 0 with no row: nothing to open.
    dlg->OnAddImage();
    dlg->OnViewImage();
    EXPECT_EQ(ui.events.back(), "add-dialog");
    const QString a = Jpeg("a.jpg");
    Add({a});
    dlg->OnViewImage();
    EXPECT_EQ(ui.events.back(), "open:" + a.toStdString());
}

// The add dialog asks for existing files only, so several files can be picked and none that does
// not exist yet.
TEST_F(PlenwickDlgTest, AddDialogAsksForManyJpegOrTiffFiles)
{
    dlg->OnAddImage();
    EXPECT_EQ(ui.addDialogTitle, QStringLiteral("选择一个或者多个JPG文件"));
    EXPECT_EQ(ui.addDialogMode, QFileDialog::ExistingFiles);
    EXPECT_TRUE(ui.addDialogFilter.startsWith(QStringLiteral("JPG,TIF文件(*.jpg;*.tif)")));
    // A file of another kind is still added; creating the PDF decides about it.
    const std::string png = dir / "p.png";
    WriteFileBytes(png, {1, 2, 3});
    Add({QString::fromStdString(png)});
    EXPECT_EQ(Names(), std::vector<std::string>{"p.png"});
    // The preview does not know the extension, so it shows the placeholder.
    EXPECT_EQ(PreviewName(), kPlaceholder);
}

// The add dialog lists every folder and exactly the files that creation gives a type by their
// name: u.jpG and y.Jpg would be refused and are not offered; x.tiff and v.TIFF are bound as
// TIFF and are offered. Each listed file of a picture format is then bound.
TEST_F(PlenwickDlgTest, AddDialogListsExactlyTheFilesCreationBinds)
{
    // A folder named "sub.png" checks that folders are listed whatever their names.
    const std::filesystem::path folder = dir / "pick";
    std::filesystem::create_directories(folder / "sub.png");
    // Three-byte files are enough here, because only the listing by name is checked.
    for (const char* name : {"u.jpG", "y.Jpg", "z.jpeg", "p.png", "t.Tif", "w.jpg.bak"})
        WriteFileBytes((folder / name).string(), {1, 2, 3});
    const QString jpegs[] = {Jpeg("pick/a.jpg"), Jpeg("pick/b.JPG")};
    const QString tiffs[] = {Tiff("pick/c.tif"), Tiff("pick/d.TIF"), Tiff("pick/x.tiff"), Tiff("pick/v.TIFF")};
    std::vector<std::string> listed;
    // Runs on the real dialog before the fake answers, so the dialog's own filter decides what is
    // listed.
    ui.inspectAddDialog = [&](QFileDialog& d) {
        // The dialog filters through a proxy over a QFileSystemModel; both must be present for the
        // listing below to be read.
        QAbstractProxyModel* proxy = d.proxyModel();
        ASSERT_NE(proxy, nullptr);
        auto* files = qobject_cast<QFileSystemModel*>(proxy->sourceModel());
        ASSERT_NE(files, nullptr);
        QSignalSpy loaded(files, &QFileSystemModel::directoryLoaded);
        const QString path = QString::fromStdString(folder.string());
        d.setDirectory(path);
        // The folder is read on the model's own thread; the wait only guards against a hang.
        while (loaded.isEmpty() || loaded.last().at(0).toString() != path) ASSERT_TRUE(loaded.wait(60000));
        // The folder's index is taken from the file model and mapped through the proxy, so only
        // the rows the proxy lets through are counted.
        const QModelIndex root = proxy->mapFromSource(files->index(path));
        for (int r = 0; r < proxy->rowCount(root); ++r) listed.push_back(proxy->index(r, 0, root).data().toString().toStdString());
    };
    dlg->OnAddImage();
    // Sorted first, because the order in which the dialog lists files is not part of the check.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"a.jpg", "b.JPG", "c.tif", "d.TIF", "sub.png", "v.TIFF", "w.jpg.bak",
                                                "x.tiff"}));

    // The hook is cleared so the add below does not list the folder again.
    ui.inspectAddDialog = nullptr;
    // All six real pictures under the listed names are added. A PDF with six pages shows that
    // every one of them was bound.
    Add({jpegs[0], jpegs[1], tiffs[0], tiffs[1], tiffs[2], tiffs[3]});
    ui.saveAnswer = Out();
    dlg->OnBrowseSavePath();
    dlg->OnCreatePdf();
    EXPECT_EQ(ui.messages, std::vector<QString>{kSuccess});
    EXPECT_EQ(InspectPdf(Out().toStdString()).pages.size(), 6u);
}

// ---- context menu, about box, keys --------------------------------------------------------

TEST_F(PlenwickDlgTest, ContextMenuAnywhereActsOnTheSelectedRow)
{
    const QString a = Jpeg("a.jpg");
    const QString b = Jpeg("b.jpg");
    // A single add selects row 0.
    Add({a, b});  // row 0 selected
    auto rightClick = [&](QPoint at) {
        // The event is sent straight to the viewport, where the table receives context-menu
        // events, with the global position mapped from the local one.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, dlg->ListCtrl()->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(dlg->ListCtrl()->viewport(), &event);
    };
    // On row 1, the first item still opens row 0: it acts on m_nSelected.
    ui.popupChoice = QString::number(ID_MENU_EDIT_RECORD);
    rightClick(dlg->ListCtrl()->visualRect(dlg->ListCtrl()->model()->index(1, 1)).center());
    EXPECT_EQ(ui.events.back(), "open:" + a.toStdString());
    EXPECT_EQ(dlg->Selected(), 0);

    // Right-clicking empty space still opens the menu; the about box runs through RunModal and is
    // recorded by its objectName.
    ui.popupChoice = QString::number(ID_MENU_ABOUT);
    rightClick(QPoint(5, dlg->ListCtrl()->viewport()->height() - 2));  // empty space
    EXPECT_EQ(ui.events.back(), "modal:100");
    EXPECT_EQ(ui.modalTitle, QStringLiteral("About Plenwick V3.6"));
    EXPECT_EQ(ui.modalText, QStringLiteral("Plenwick V3.6"));

    // The exit item does not close the dialog at once. It takes effect only when queued events are
    // processed, after which the dialog is hidden and its result is Rejected.
    ui.popupChoice = QString::number(ID_MENU_EXIT);
    rightClick(QPoint(5, 5));
    EXPECT_TRUE(dlg->isVisible());  // posted: the menu finishes first
    QCoreApplication::processEvents();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
}

TEST_F(PlenwickDlgTest, EnterClosesUnlessAButtonHasTheFocus)
{
    Add({Jpeg("b.jpg"), Jpeg("a.jpg")});
    // No push button may be the default one; otherwise Return would press it wherever the focus
    // is.
    for (QPushButton* b : dlg->findChildren<QPushButton*>()) EXPECT_FALSE(b->isDefault()) << b->text().toStdString();
    auto* reorder = dlg->findChild<QPushButton*>(QString::number(IDC_REORDER));
    ASSERT_NE(reorder, nullptr);
    bool clicked = false;
    QObject::connect(reorder, &QPushButton::clicked, [&] { clicked = true; });
    // With the focus on a button, Return presses that button and the dialog stays open.
    reorder->setFocus();
    QTest::keyClick(reorder, Qt::Key_Return);
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(dlg->isVisible());

    // With the focus on the list, Return accepts the dialog and shows no message.
    dlg->ListCtrl()->setFocus();
    QTest::keyClick(dlg->ListCtrl(), Qt::Key_Return);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_TRUE(ui.messages.empty());
}

// Escape rejects the dialog at once, and no message is shown.
TEST_F(PlenwickDlgTest, EscapeClosesWithoutAsking)
{
    Add({Jpeg("a.jpg")});
    QTest::keyClick(dlg->ListCtrl(), Qt::Key_Escape);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(PlenwickDlgTest, ControlsAndTextsOfTheDefaultSet)
{
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Plenwick V3.6"));
    // Each control is found by its numeric ID used as objectName and checked against the text the
    // default set gives it.
    const std::pair<int, const char*> texts[] = {
        {IDC_TYPE_200W, "200W"},   {IDC_TYPE_300W, "300W"},        {IDC_TYPE_500W, "500W"},
        {IDC_TYPE_800W, "800W"},   {IDC_TYPE_1000W, "1000W"},      {IDC_ADD_IMAGE, "Add image"},
        {IDC_MOVE_UP, "Up"},       {IDC_MOVE_DOWN, "Down"},        {IDC_MOVE_TOP, "Top"},
        {IDC_MOVE_BOTTOM, "Bottom"}, {IDC_DELETE_IMAGE, "Delete"}, {IDC_CLEAR_LIST, "Clear list"},
        {IDC_REORDER, "Reorder"},  {IDC_VIEW_IMAGE, "Image view"}, {IDC_BROWSE_SAVE, "View"},
        {IDC_CREATE_PDF, "Create PDF"}};
    for (const auto& [id, text] : texts) {
        auto* b = dlg->findChild<QAbstractButton*>(QString::number(id));
        ASSERT_NE(b, nullptr) << id;
        EXPECT_EQ(b->text(), QString::fromUtf8(text)) << id;
    }
    EXPECT_EQ(dlg->findChild<QLabel*>(QString::number(IDC_SAVE_PATH_LABEL))->text(), "Location position:");
    auto* edit = dlg->findChild<QLineEdit*>(QString::number(IDC_SAVE_PATH));
    ASSERT_NE(edit, nullptr);
    // The path edit is disabled, so the path can't be typed; the tests set it only through the
    // browse command.
    EXPECT_FALSE(edit->isEnabled());
    // 300W is checked at start. ImageType is the radio's index in the order 200W to 1000W, so it
    // gives 1.
    EXPECT_TRUE(dlg->findChild<QRadioButton*>(QString::number(IDC_TYPE_300W))->isChecked());
    EXPECT_EQ(dlg->ImageType(), 1);
    auto* header = dlg->ListCtrl()->horizontalHeader();
    EXPECT_EQ(dlg->ListCtrl()->horizontalHeaderItem(0)->text(), QStringLiteral("序号"));
    EXPECT_EQ(dlg->ListCtrl()->horizontalHeaderItem(1)->text(), QStringLiteral("图片文件"));
    // The two columns are 50 and 455 pixels wide in the default set.
    EXPECT_EQ(header->sectionSize(0), 50);
    EXPECT_EQ(header->sectionSize(1), 455);
    EXPECT_EQ(dlg->ListCtrl()->selectionMode(), QAbstractItemView::SingleSelection);
}

// The controls sit where the dialog template puts them, in dialog units of the dialog's font
// (a quarter of its average letter width across, an eighth of its cell height down): the
// buttons keep their own widths, "Image view" stands under the preview, apart from the list's
// buttons, and the path row lies below them.
TEST_F(PlenwickDlgTest, ControlsSitWhereTheTemplatePutsThem)
{
    // Gives a control's rectangle in the dialog's coordinates. A missing control fails the check
    // and gives an empty rectangle, so the later checks still run.
    const auto at = [&](int id) {
        QWidget* w = dlg->findChild<QWidget*>(QString::number(id));
        EXPECT_NE(w, nullptr) << id;
        return w ? QRect(w->mapTo(dlg.get(), QPoint(0, 0)), w->size()) : QRect();
    };
    const DialogUnits du(dlg->font());
    // For example, a BaseX of 8 and a BaseY of 16 give two pixels per unit each way, so the dialog
    // must be about 1048 by 598 pixels.
    const double ux = du.BaseX() / 4.0, uy = du.BaseY() / 8.0;  // pixels per unit
    // Each check allows one pixel of rounding, because units times pixels per unit is rarely a
    // whole number.
    EXPECT_NEAR(dlg->width(), 524 * ux, 1);
    EXPECT_NEAR(dlg->height(), 299 * uy, 1);

    const QRect list = at(IDC_IMAGE_LIST), preview = at(IDC_PREVIEW), view = at(IDC_VIEW_IMAGE);
    const QRect add = at(IDC_ADD_IMAGE), up = at(IDC_MOVE_UP), reorder = at(IDC_REORDER), clear = at(IDC_CLEAR_LIST);
    EXPECT_NEAR(add.left(), 31 * ux, 1);
    EXPECT_NEAR(add.width(), 41 * ux, 1);
    EXPECT_NEAR(up.width(), 21 * ux, 1);
    EXPECT_NEAR(add.height(), 18 * uy, 1);
    // All list buttons and "Image view" share the add button's top edge, so they form one row.
    for (int id : {IDC_MOVE_UP, IDC_MOVE_DOWN, IDC_MOVE_TOP, IDC_MOVE_BOTTOM, IDC_DELETE_IMAGE, IDC_CLEAR_LIST,
                   IDC_REORDER, IDC_VIEW_IMAGE})
        EXPECT_EQ(at(id).top(), add.top()) << id;
    EXPECT_NEAR(list.top() - preview.top(), 2 * uy, 1);
    EXPECT_NEAR(preview.left() - (list.left() + list.width()), 6 * ux, 1);
    EXPECT_NEAR(add.top() - (list.top() + list.height()), 8 * uy, 1);
    // "Image view" under the preview, well apart from the list's buttons.
    EXPECT_GT(view.left(), list.left() + list.width());
    EXPECT_GE(view.left(), preview.left());
    EXPECT_LE(view.left() + view.width(), preview.left() + preview.width());
    // The 49-unit gap from Reorder to "Image view" separates the preview's button from the list's
    // buttons.
    EXPECT_NEAR(view.left() - (reorder.left() + reorder.width()), 49 * ux, 1);
    EXPECT_NEAR(reorder.left() - (clear.left() + clear.width()), 11 * ux, 1);
    // The path row: label, edit, View, Create PDF from left to right, below the buttons.
    const QRect label = at(IDC_SAVE_PATH_LABEL), edit = at(IDC_SAVE_PATH), browse = at(IDC_BROWSE_SAVE),
                create = at(IDC_CREATE_PDF);
    EXPECT_NEAR(edit.top() - (add.top() + add.height()), 22 * uy, 1);
    EXPECT_LT(label.left() + label.width(), edit.left());
    EXPECT_NEAR(browse.left() - (edit.left() + edit.width()), 10 * ux, 1);
    EXPECT_NEAR(create.left() - (browse.left() + browse.width()), 10 * ux, 1);
    EXPECT_EQ(browse.top(), create.top());
    // The radios in one row over the group box, each inside it.
    const QRect group = at(IDC_TYPE_GROUP);
    // Each radio lies inside the group box, 10 units below its top.
    for (int id : {IDC_TYPE_200W, IDC_TYPE_300W, IDC_TYPE_500W, IDC_TYPE_800W, IDC_TYPE_1000W}) {
        EXPECT_TRUE(group.contains(at(id))) << id;
        EXPECT_NEAR(at(id).top() - group.top(), 10 * uy, 1) << id;
    }
    EXPECT_NEAR(at(IDC_TYPE_300W).left() - at(IDC_TYPE_200W).left(), 56 * ux, 1);
}

// The radios are clicked from last to first, so every click changes the checked button, and
// ImageType follows each one.
TEST_F(PlenwickDlgTest, RadiosSetTheImageType)
{
    const int ids[] = {IDC_TYPE_200W, IDC_TYPE_300W, IDC_TYPE_500W, IDC_TYPE_800W, IDC_TYPE_1000W};
    for (int i = 4; i >= 0; --i) {
        dlg->findChild<QRadioButton*>(QString::number(ids[i]))->click();
        EXPECT_EQ(dlg->ImageType(), i);
    }
}

// A chosen path is stored and shown in the edit. An empty answer, the same as a cancelled dialog,
// keeps the previous path.
TEST_F(PlenwickDlgTest, BrowseSetsThePathOrKeepsItOnCancel)
{
    ui.saveAnswer = Out("first.PDF");
    dlg->OnBrowseSavePath();
    EXPECT_EQ(dlg->SavePath(), Out("first.PDF"));
    EXPECT_EQ(dlg->findChild<QLineEdit*>(QString::number(IDC_SAVE_PATH))->text(), Out("first.PDF"));
    // The save dialog has "pdf" as its default suffix and asks before replacing a file.
    EXPECT_EQ(ui.saveDefaultSuffix, QStringLiteral("pdf"));
    EXPECT_TRUE(ui.saveConfirmsOverwrite);
    EXPECT_EQ(ui.saveFilters, (QStringList{QStringLiteral("PDF文件 (*.PDF)"), QStringLiteral("All Files (*.*)")}));
    ui.saveAnswer.clear();
    dlg->OnBrowseSavePath();
    EXPECT_EQ(dlg->SavePath(), Out("first.PDF"));
}

// A name typed without an extension gets ".pdf": "book2" beside an existing book2.pdf names
// that file, so the dialog asks before replacing it instead of writing book2.PDF beside it.
TEST_F(PlenwickDlgTest, TypedNameFindsTheExistingPdf)
{
    // An existing lower-case book2.pdf; the typed name must land on it.
    WriteFileBytes(Out("book2.pdf").toStdString(), {'o', 'l', 'd'});
    // Drives the real dialog: selects the bare name "book2" in the temporary folder and returns
    // what the dialog reports as selected, with the default suffix added.
    ui.answerSaveDialog = [&](QFileDialog& d) {
        d.setDirectory(QString::fromStdString(dir.path()));
        d.selectFile(QStringLiteral("book2"));
        const QStringList chosen = d.selectedFiles();
        return chosen.isEmpty() ? QString() : chosen.first();
    };
    dlg->OnBrowseSavePath();
    EXPECT_EQ(dlg->SavePath(), Out("book2.pdf"));
    EXPECT_TRUE(ui.saveConfirmsOverwrite);
}

// ---- texts -------------------------------------------------------------------------------

TEST(PlenwickTexts, TextSetFromLocaleNames)
{
    const std::pair<const char*, PlenwickTextSet> cases[] = {
        {"zh_TW.UTF-8", PlenwickTextSet::TraditionalChinese}, {"zh_HK", PlenwickTextSet::TraditionalChinese},
        {"zh-TW", PlenwickTextSet::TraditionalChinese},       {"zh_CN.UTF-8", PlenwickTextSet::Default},
        {"zh_MO.UTF-8", PlenwickTextSet::TraditionalChinese},
        {"zh", PlenwickTextSet::Default},                     {"en_US.UTF-8", PlenwickTextSet::Default},
        {"C", PlenwickTextSet::Default},                      {"", PlenwickTextSet::Default}};
    for (const auto& [name, set] : cases) EXPECT_EQ(TextSetFromLocaleName(QString::fromUtf8(name)), set) << name;
}

// The cases expect LANGUAGE to decide first, then LC_ALL, then LANG. An empty value counts as
// unset, and an empty entry in LANGUAGE's colon list is skipped. With LC_ALL set to "C", the
// default set is chosen even though LANGUAGE names zh_TW.
TEST(PlenwickTexts, TextSetFromEnvironmentTakesTheFirstVariableSet)
{
    struct Env {
        const char* language;
        const char* lcAll;
        const char* lang;
        PlenwickTextSet set;
    };
    const Env cases[] = {{"zh_TW:en", "", "en_US", PlenwickTextSet::TraditionalChinese},
                         {"", "zh_HK.UTF-8", "en_US", PlenwickTextSet::TraditionalChinese},
                         {"en", "zh_TW", "zh_TW", PlenwickTextSet::Default},
                         {"", "", "zh_TW.UTF-8", PlenwickTextSet::TraditionalChinese},
                         {"", "", "", PlenwickTextSet::Default},
                         {":zh_TW", "", "en_US.UTF-8", PlenwickTextSet::TraditionalChinese},
                         {"zh_TW", "C", "en_US.UTF-8", PlenwickTextSet::Default}};
    for (const Env& e : cases) {
        qputenv("LANGUAGE", e.language);
        qputenv("LC_ALL", e.lcAll);
        // LC_MESSAGES is removed so that a value inherited from the test's environment cannot
        // decide a case.
        qunsetenv("LC_MESSAGES");
        qputenv("LANG", e.lang);
        EXPECT_EQ(TextSetFromEnvironment(), e.set) << e.language << "/" << e.lcAll << "/" << e.lang;
    }
    // The variables are removed afterwards so later tests see none of the values set here.
    qunsetenv("LANGUAGE");
    qunsetenv("LC_ALL");
    qunsetenv("LANG");
}

TEST_F(PlenwickDlgTest, TraditionalChineseTexts)
{
    // The translator must be installed before the dialog is built, because the dialog takes its
    // texts when it is initialised.
    ASSERT_TRUE(InstallPlenwickTranslator(App(), PlenwickTextSet::TraditionalChinese));
    auto tw = std::make_unique<CPlenwickDlg>();
    tw->OnInitDialog();
    EXPECT_EQ(tw->windowTitle(), QStringLiteral("Plenwick V3.6"));
    EXPECT_EQ(tw->findChild<QAbstractButton*>(QString::number(IDC_TYPE_300W))->text(), QStringLiteral("300萬"));
    EXPECT_EQ(tw->findChild<QAbstractButton*>(QString::number(IDC_CREATE_PDF))->text(), QStringLiteral("生成PDF"));
    EXPECT_EQ(tw->ListCtrl()->horizontalHeaderItem(1)->text(), QStringLiteral("圖片檔案"));
    tw->OnViewImage();
    tw->OnMoveUp();
    tw->OnDeleteImage();
    tw->OnCreatePdf();
    tw->OnAddImage();  // cancelled: m_nSelected 0, no row
    tw->OnMoveDown();  // "no rows" comes first
    // In the order of the calls above: view, move up, delete, create, and move down after the
    // cancelled add.
    const std::vector<QString> expected = {
        QStringLiteral("請先添加圖片!"), QStringLiteral("您還沒有圖片！\n請先添加圖片檔案!"),
        QStringLiteral("請選擇一項在删除!"), QStringLiteral("請先添加圖片!"),
        QStringLiteral("您還沒有圖片！\n請先添加圖片檔案!")};
    EXPECT_EQ(ui.messages, expected);
    EXPECT_EQ(ui.lastTitle, QStringLiteral("提示"));
    tw->OnMenuAbout();
    EXPECT_EQ(ui.modalTitle, QStringLiteral("关于 Plenwick"));
    EXPECT_EQ(ui.modalText, QStringLiteral("Plenwick 1.0 版"));
    // The translators are children of the application; they are removed and deleted so later tests
    // get the default set again.
    for (QTranslator* t : App().findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
}

TEST(PlenwickTexts, StandardDialogsSpeakTheUsersLanguage)
{
    App();
    const QString replace = QStringLiteral("%1 already exists.\nDo you want to replace it?");
    struct Row {
        Language language;
        const char* ok;      // a message box's OK button
        const char* cancel;
    } rows[] = {
        {Language::SimplifiedChinese, "确定", "取消"},
        {Language::TraditionalChinese, "確定", "取消"},
        {Language::English, "OK", "Cancel"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(LanguageSuffix(r.language).toStdString());
        // Loads the translations that ship with Qt; the message explains that they must be
        // installed for this test to pass.
        ASSERT_TRUE(InstallQtTexts(App(), r.language)) << "Qt's own translations are installed (install-deps)";
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        EXPECT_EQ(box.button(QDialogButtonBox::Ok)->text(), QString::fromUtf8(r.ok));
        EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8(r.cancel));
        // The file dialog's overwrite question.
        const QString asked = QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?");
        // Only English leaves the file dialog's overwrite question untranslated.
        EXPECT_EQ(asked == replace, r.language == Language::English);
        // Removed after each language, so the next language's texts are not mixed with those of
        // this one.
        for (QTranslator* t : App().findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
}

// ---- preview -------------------------------------------------------------------------------

TEST(PlenwickPreview, FitRectangle)
{
    // W and H are the area's size, w and h the picture's; the expected rectangle is left, top,
    // right, bottom.
    struct Fit {
        int W, H, w, h;
        PreviewRect expected;
    };
    // The first case scales 400 by 200 by 0.5 to 200 by 100, centred down a 250-pixel area: top
    // 75, bottom 175. In the tall case the scale 0.625 gives a width of 62.5; the left edge (200 -
    // 62.5) / 2 = 68.75 truncates to 68, and the right edge 68 + 62.5 = 130.5 truncates to 130. A
    // 1 by 1 picture is enlarged to fill the area.
    const Fit cases[] = {
        {200, 250, 400, 200, {0, 75, 200, 175}},   // wide: as wide as the area, centred down it
        {200, 250, 100, 400, {68, 0, 130, 250}},   // tall: 68.75 and 130.5 truncate
        {192, 240, 192, 240, {0, 0, 192, 240}},    // same shape: fills the area
        {192, 240, 2480, 3508, {11, 0, 180, 240}}, // an A4 scan
        {100, 100, 1, 1, {0, 0, 100, 100}},
    };
    for (const Fit& f : cases)
        EXPECT_EQ(PreviewFitRect(f.W, f.H, f.w, f.h), f.expected) << f.w << "x" << f.h;
}

TEST(PlenwickPreview, KnownExtensions)
{
    // Known names end in jpg, tif, tiff or bmp, in all lower or all upper case, and only the last
    // path part counts, so "/p/x.jpg/a" is unknown. jpeg, Jpg and png are unknown.
    const std::pair<const char*, bool> cases[] = {
        {"/p/a.jpg", true},   {"/p/a.JPG", true},        {"/p/a.tif", true},      {"/p/a.TIFF", true},
        {"/p/a.tiff", true},  {"/p/a.bmp", true},        {"/p/a.BMP", true},      {"/p/a.jpeg", false},
        {"/p/a.Jpg", false},  {"/p/a.png", false},       {"", false},             {"/p/a", false},
        {"/p/x.jpg/a", false}, {"/p/a.tar.jpg", true},   {"/p/.jpg", true}};
    for (const auto& [path, known] : cases) EXPECT_EQ(IsKnownPreviewExtension(QString::fromUtf8(path)), known) << path;
}

TEST_F(PlenwickDlgTest, PreviewFitsDecodesAndFallsBack)
{
    const QString placeholder = QCoreApplication::applicationDirPath() + QStringLiteral("/无法显示.bmp");
    // The placeholder is looked for in the program's own folder, so a test build without it fails
    // here rather than further down.
    ASSERT_TRUE(QFileInfo::exists(placeholder)) << "the placeholder must lie beside the program";
    const int W = dlg->Preview()->width();
    const int H = dlg->Preview()->height();

    // The picture's rectangle is checked against the same fit function tested above, for the
    // preview's actual size.
    dlg->ShowPreview(Jpeg("wide.jpg", 400, 100));
    EXPECT_EQ(PreviewName(), "wide.jpg");
    EXPECT_EQ(dlg->Preview()->PictureRect(), PreviewFitRect(W, H, 400, 100));

    // Five letters in capitals: decoded as TIFF.
    dlg->ShowPreview(Tiff("tall.TIFF", TiffSpec{.width = 50, .height = 300}));
    EXPECT_EQ(PreviewName(), "tall.TIFF");
    EXPECT_EQ(dlg->Preview()->PictureRect(), PreviewFitRect(W, H, 50, 300));

    // Multi-page TIFF: the first image.
    dlg->ShowPreview(Tiff("pages.tif", TiffSpec{.width = 90, .height = 60, .compression = COMPRESSION_LZW, .pages = 3}));
    EXPECT_EQ(dlg->Preview()->PictureRect(), PreviewFitRect(W, H, 90, 60));

    // Each of these names, and the empty path, gives the placeholder as a picture. The files hold
    // real JPEG data, so only the name decides.
    for (const char* unknown : {"a.jpeg", "a.png", ""}) {
        QString path;
        // No file is written for the empty name; ShowPreview gets an empty path.
        if (*unknown) {
            path = QString::fromStdString(dir / unknown);
            WriteJpeg(path.toStdString(), JpegSpec{});
        }
        dlg->ShowPreview(path);
        EXPECT_EQ(dlg->Preview()->PicturePath(), placeholder) << unknown;
        EXPECT_TRUE(dlg->Preview()->HasPicture()) << unknown;
    }

    // A known name that no codec reads: a blank area and no message.
    dlg->ShowPreview(QString::fromStdString(dir / "missing.jpg"));
    EXPECT_FALSE(dlg->Preview()->HasPicture());
    const std::string bad = dir / "bad.bmp";
    WriteFileBytes(bad, {'B', 'M', 0, 0});
    dlg->ShowPreview(QString::fromStdString(bad));
    EXPECT_FALSE(dlg->Preview()->HasPicture());
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(PlenwickDlgTest, PreviewPaintsTheKeptPictureAgain)
{
    // After any repaint the area shows the picture again, not white.
    const auto whiteShare = [](const QImage& shot) {
        int white = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) white += shot.pixel(x, y) == qRgb(255, 255, 255);
        return double(white) / (shot.width() * shot.height());
    };
    const std::string path = dir / "page.jpg";
    // The picture is the size of the area, so it covers it and little white should remain.
    WriteJpeg(path, JpegSpec{.width = dlg->Preview()->width(), .height = dlg->Preview()->height(), .seed = 7});
    dlg->ShowPreview(QString::fromStdString(path));
    ASSERT_TRUE(dlg->Preview()->HasPicture());
    const QImage shot1 = dlg->Preview()->grab().toImage();
    dlg->Preview()->repaint();
    const QImage shot2 = dlg->Preview()->grab().toImage();
    // A forced repaint must draw the same image again, so the preview keeps the decoded picture.
    EXPECT_EQ(shot1, shot2);
    EXPECT_LT(whiteShare(shot2), 0.1);
    dlg->OnClearList();
    // Clearing the list leaves the area entirely white.
    EXPECT_EQ(whiteShare(dlg->Preview()->grab().toImage()), 1.0);
}

// ---- PDF creation ---------------------------------------------------------------------------

TEST(PlenwickCreatePdf, TypingRule)
{
    // Only all-lower and all-upper jpg, tif and the lower-case tiff get a type; jpeg, Jpg and png
    // get none, and an empty result means creation refuses the file.
    const std::pair<const char*, const char*> cases[] = {
        {"/s/a.jpg", "jpeg"},       {"/s/a.JPG", "jpeg"},          {"/s/a.tif", "tiff"},
        {"/s/a.TIF", "tiff"},       {"/s/a.tiff", "tiff"},         {"/s/a.jpeg", ""},
        {"/s/a.Jpg", ""},           {"/s/a.png", ""},              {"/s/x.jpg/a.tif", "jpeg"},
        {"/s/x.tif/a.png", "tiff"}, {".jpg", ""},                  {"a.jpg", "jpeg"}};
    for (const auto& [path, type] : cases) EXPECT_STREQ(ImageTypeOfPath(QString::fromUtf8(path)), type) << path;
    // The scale follows the radio index 0 to 4 from 200W to 1000W; -1 gets the same scale as index
    // 4.
    EXPECT_EQ(ScaleOfImageType(0), 0.525f);
    EXPECT_EQ(ScaleOfImageType(1), 0.42f);
    EXPECT_EQ(ScaleOfImageType(2), 0.331f);
    EXPECT_EQ(ScaleOfImageType(3), 0.264f);
    EXPECT_EQ(ScaleOfImageType(4), 0.2358f);
    EXPECT_EQ(ScaleOfImageType(-1), 0.2358f);
}

TEST_F(PlenwickDlgTest, CreatesOnePagePerRowThenOpensIt)
{
    const QString a = Jpeg("a.jpg", 300, 200);
    const QString b = Tiff("b.tif", TiffSpec{.width = 120, .height = 90, .photometric = PHOTOMETRIC_MINISWHITE,
                                            .bitsPerSample = 1, .compression = COMPRESSION_CCITTFAX4});
    const QString c = Jpeg("c.JPG", 80, 60);
    // Added as c, b, a in one dialog; the title sort gives a, b, c, which is the page order
    // expected below.
    Add({c, b, a});
    ui.saveAnswer = Out();
    dlg->OnBrowseSavePath();
    dlg->OnCreatePdf();

    EXPECT_EQ(ui.messages, std::vector<QString>{kSuccess});
    ASSERT_GE(ui.events.size(), 2u);
    // The success message comes before the finished PDF is opened.
    EXPECT_EQ(ui.events[ui.events.size() - 2], "message:" + kSuccess.toStdString());
    EXPECT_EQ(ui.events.back(), "open:" + Out().toStdString());

    const PdfFileInfo pdf = InspectPdf(Out().toStdString());
    EXPECT_EQ(pdf.headerLine, "%PDF-1.4");
    ASSERT_EQ(pdf.pages.size(), 3u);
    const int widths[] = {300, 120, 80};
    for (size_t i = 0; i < 3; ++i) {
        const PdfPageInfo& page = pdf.pages[i];
        // Every page is 595 by 842 points with one picture placed at the origin.
        EXPECT_EQ(page.mediaBox, (std::vector<double>{0, 0, 595, 842}));
        ASSERT_EQ(page.images.size(), 1u);
        EXPECT_EQ(page.images[0].width, widths[i]);
        const auto placed = ParsePlacements(page.content);
        ASSERT_EQ(placed.size(), 1u);
        // The default type 1 scales by 0.42, so the 300-pixel picture is placed 126 units wide.
        EXPECT_NEAR(placed[0].a, widths[i] * 0.42, 1e-3);
        EXPECT_EQ(placed[0].x, 0);
        EXPECT_EQ(placed[0].y, 0);
    }
    const auto bytesOf = [](const QString& path) {
        const std::vector<uint8_t> bytes = ReadFileBytes(path.toStdString());
        return std::string(bytes.begin(), bytes.end());
    };
    // The JPEG files are embedded byte for byte; the Group 4 TIFF is embedded as CCITT fax data.
    EXPECT_TRUE(pdf.pages[0].images[0].raw == bytesOf(a)) << "JPEG stream differs from its file";
    EXPECT_EQ(pdf.pages[1].images[0].filter, "/CCITTFaxDecode");
    EXPECT_TRUE(pdf.pages[2].images[0].raw == bytesOf(c)) << "JPEG stream differs from its file";
}

TEST_F(PlenwickDlgTest, ImageTypeSetsTheScaleAndReorderThePageOrder)
{
    // b and a sort to a, b, with a selected; moving down then gives b, a.
    Add({Jpeg("b.jpg", 100, 10), Jpeg("a.jpg", 200, 10)});  // a above b
    dlg->OnMoveDown();                                        // b above a
    ui.saveAnswer = Out();
    dlg->OnBrowseSavePath();
    // The 1000W radio sets the scale to 0.2358, so the first page's picture, 100 pixels wide, is
    // placed 23.58 units wide.
    dlg->findChild<QRadioButton*>(QString::number(IDC_TYPE_1000W))->click();
    dlg->OnCreatePdf();
    auto pages = InspectPdf(Out().toStdString()).pages;
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].images.at(0).width, 100);
    EXPECT_NEAR(ParsePlacements(pages[0].content).at(0).a, 100 * 0.2358, 1e-3);

    // Reorder restores a, b, so the second PDF starts with a's 200-pixel picture.
    dlg->OnReorder();
    dlg->OnCreatePdf();
    pages = InspectPdf(Out().toStdString()).pages;
    EXPECT_EQ(pages.at(0).images.at(0).width, 200);
}

TEST_F(PlenwickDlgTest, RefusesWithoutRowsOrPath)
{
    // With no rows, creation shows the no-pictures message; with a row but no path, it shows the
    // no-path message. The folder holds only a.jpg afterwards, so no file was written.
    dlg->OnCreatePdf();
    Add({Jpeg("a.jpg")});
    dlg->OnCreatePdf();
    EXPECT_EQ(ui.messages, (std::vector<QString>{kNoPictures, kNoPath}));
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"a.jpg"});
}

struct BadRowCase {
    const char* name;
    // Given the running fixture; each lambda casts it to BadRow to reach the file helpers.
    std::function<QString(PlenwickDlgTest&)> make;  // the bad row's path
};

// The using-declarations make the fixture's protected helpers public, so the case lambdas, which
// lie outside the class, can call them.
class BadRow : public PlenwickDlgTest, public testing::WithParamInterface<BadRowCase> {
public:
    using PlenwickDlgTest::Jpeg;
    using PlenwickDlgTest::Tiff;
    TempDir& Dir() { return dir; }
};

// A bad picture in the middle: the failure message, no file opened, the older file of that
// name untouched, nothing else left in the folder, the dialog as it was.
TEST_P(BadRow, FailsAndKeepsTheOlderFile)
{
    // The titles 1, 5 and 9 put the bad row in the middle, so creation has already written a good
    // page before it fails.
    const QString good1 = Jpeg("1.jpg");
    const QString bad = GetParam().make(*this);  // titled "5": sorts between 1 and 9
    const QString good2 = Jpeg("9.jpg");
    for (const QString& p : {good1, bad, good2}) Add({p});
    ASSERT_EQ(dlg->RowCount(), 3);
    ASSERT_EQ(dlg->ItemText(1, 1), bad);
    ui.saveAnswer = Out("book.pdf");
    dlg->OnBrowseSavePath();
    // The older book.pdf is written after the browse, so it is part of the listing taken before
    // creation.
    WriteFileBytes(Out("book.pdf").toStdString(), {'o', 'l', 'd'});
    std::vector<std::string> entriesBefore = dir.Entries();
    std::sort(entriesBefore.begin(), entriesBefore.end());
    const int selected = dlg->Selected();

    dlg->OnCreatePdf();

    EXPECT_EQ(ui.messages, std::vector<QString>{kFailure});
    // No event may start with "open:", so nothing was handed to the shell.
    for (const std::string& e : ui.events) EXPECT_NE(e.rfind("open:", 0), 0u) << e;
    EXPECT_EQ(ReadFileBytes(Out("book.pdf").toStdString()), (std::vector<uint8_t>{'o', 'l', 'd'}));
    std::vector<std::string> entriesAfter = dir.Entries();
    std::sort(entriesAfter.begin(), entriesAfter.end());
    // The same entries before and after mean no temporary or partial file was left behind.
    EXPECT_EQ(entriesAfter, entriesBefore);
    // The rows, the selected index and the save path are the same as before the failed creation.
    EXPECT_EQ(dlg->RowCount(), 3);
    EXPECT_EQ(dlg->ItemText(1, 1), bad);
    EXPECT_EQ(dlg->Selected(), selected);
    EXPECT_EQ(dlg->SavePath(), Out("book.pdf"));
}

INSTANTIATE_TEST_SUITE_P(
    Plenwick, BadRow,
    testing::Values(
        BadRowCase{"TruncatedJpeg",
                   [](PlenwickDlgTest& t) {
                       auto& self = static_cast<BadRow&>(t);
                       const QString p = self.Jpeg("5.jpg", 200, 200);
                       // Cuts the JPEG to half its size, so its header is read but its data ends
                       // early.
                       std::filesystem::resize_file(p.toStdString(), std::filesystem::file_size(p.toStdString()) / 2);
                       return p;
                   }},
        BadRowCase{"JpegNamedDotJpeg", [](PlenwickDlgTest& t) { return static_cast<BadRow&>(t).Jpeg("5.jpeg"); }},
        BadRowCase{"JpegNamedMixedCase", [](PlenwickDlgTest& t) { return static_cast<BadRow&>(t).Jpeg("5.Jpg"); }},
        BadRowCase{"TiffInAFolderNamedJpg",
                   [](PlenwickDlgTest& t) { return static_cast<BadRow&>(t).Tiff("x.jpg/5.tif"); }},
        BadRowCase{"TiffWithCutData",
                   [](PlenwickDlgTest& t) {
                       const std::string p = static_cast<BadRow&>(t).Dir() / "5.tif";
                       WriteTiffWithCutStrip(p, 64, 40);
                       return QString::fromStdString(p);
                   }},
        BadRowCase{"MissingFile",
                   [](PlenwickDlgTest& t) {
                       const QString p = static_cast<BadRow&>(t).Jpeg("5.jpg");
                       std::filesystem::remove(p.toStdString());
                       return p;
                   }}),
    [](const testing::TestParamInfo<BadRowCase>& i) { return std::string(i.param.name); });

// Every damaged or hostile file of the decoders' collection that creation gives a type by its name
// (and the camera file, a TIFF inside, under a TIFF name) fails the document between two good
// pages: the failure message, the older file untouched, nothing else written, and little memory
// (the picture a file declares is never made before its data is found to be there).
TEST_F(PlenwickDlgTest, EveryBadFileFailsCreationWithinItsBounds)
{
    const QString good1 = Jpeg("1.jpg");
    const QString good2 = Jpeg("9.jpg");
    ui.saveAnswer = Out("book.pdf");
    dlg->OnBrowseSavePath();
    int tried = 0;
    // Each file in the test data's bad folder is tried under a JPEG or TIFF name; a .dng goes
    // under a TIFF name, and any other extension is skipped.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(SUITE_TEST_DATA) + "/bad")) {
        const std::string name = entry.path().filename().string();
        const std::string ext = entry.path().extension().string();
        std::string as;
        if (ext == ".jpg" || ext == ".jpeg") as = ".jpg";
        else if (ext == ".tif" || ext == ".tiff" || ext == ".dng") as = ".tif";
        else continue;
        SCOPED_TRACE(name);
        // Copied as "5.jpg" or "5.tif", so it sorts between the two good rows.
        const std::string bad = dir / ("5" + as);
        std::filesystem::copy_file(entry.path(), bad, std::filesystem::copy_options::overwrite_existing);
        // The list is cleared and built again for each file, so the rows are always the good, bad,
        // good triple.
        dlg->OnClearList();
        for (const QString& p : {good1, QString::fromStdString(bad), good2}) Add({p});
        ASSERT_EQ(dlg->RowCount(), 3);
        // The older file is written again before each try, so every file is checked against the
        // same three bytes.
        WriteFileBytes(Out("book.pdf").toStdString(), {'o', 'l', 'd'});
        ui.messages.clear();
        uint64_t peak = 0;
        bool metered = false;
        {
            codectest::HeapMeter meter;
            dlg->OnCreatePdf();
            peak = meter.PeakBytes();
            metered = meter.Available();
        }
        EXPECT_EQ(ui.messages, std::vector<QString>{kFailure});
        EXPECT_EQ(ReadFileBytes(Out("book.pdf").toStdString()), (std::vector<uint8_t>{'o', 'l', 'd'}));
        std::vector<std::string> entries = dir.Entries();
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, (std::vector<std::string>{"1.jpg", "5" + as, "9.jpg", "book.pdf"}));
        // The limit of 32 << 20, which is 33,554,432 bytes, is checked only where the meter is
        // available.
        if (metered) {
            EXPECT_LT(peak, uint64_t(32) << 20);
        }
        // The copy is removed so a later file under the other extension does not leave two bad
        // files in the folder.
        std::filesystem::remove(bad);
        ++tried;
    }
    // At least 20 files must be tried, so an empty or missing data folder cannot pass unnoticed.
    EXPECT_GE(tried, 20);
}

// A FIFO named like a picture (a name typed into the add dialog) is neither previewed nor bound:
// the preview stays blank and creation fails with its message at once, where opening
// the name plainly would wait for a writer forever. Each runs in a child process, so a
// regression fails the test instead of hanging it.
TEST_F(PlenwickDlgTest, PipeNamedLikeAPictureFailsWithoutWaiting)
{
    ui.saveAnswer = Out("book.pdf");
    dlg->OnBrowseSavePath();
    for (const char* name : {"5.jpg", "5.tif"}) {
        SCOPED_TRACE(name);
        const std::string fifo = dir / name;
        // mkfifo makes a named pipe that only the owner can read and write; opening it for reading
        // would block until a writer appears.
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        dlg->OnClearList();
        Add({Jpeg("1.jpg"), QString::fromStdString(fifo)});
        // The pipe is still added as a row; only previewing and creation must refuse it.
        ASSERT_EQ(dlg->ItemText(1, 1).toStdString(), fifo);
        ui.messages.clear();
        ui.events.clear();
        // The work runs in a child process. Results 1, 2 and 3 tell whether the preview took the
        // pipe, the PDF was opened, or the message was different.
        const int result = RunUnblocked([&] {
            dlg->ShowPreview(QString::fromStdString(fifo));
            if (!dlg->Preview()->PicturePath().isEmpty()) return 1;
            dlg->OnCreatePdf();
            for (const std::string& e : ui.events)
                if (e.rfind("open:", 0) == 0) return 2;
            return ui.messages == std::vector<QString>{kFailure} ? 0 : 3;
        });
        // The message prints minus SIGALRM as the result that means the child was stopped while
        // waiting.
        EXPECT_EQ(result, 0) << "-" << SIGALRM << ": the name was waited on";
        // The pipe is removed so the next name starts with a fresh one.
        std::filesystem::remove(fifo);
    }
}

TEST_F(PlenwickDlgTest, OutputFolderMissingFails)
{
    Add({Jpeg("a.jpg")});
    // The output's folder does not exist, so creation fails with the failure message.
    ui.saveAnswer = QString::fromStdString(dir / "gone/out.pdf");
    dlg->OnBrowseSavePath();
    dlg->OnCreatePdf();
    EXPECT_EQ(ui.messages, std::vector<QString>{kFailure});
}

// A disk that fills up while the document is written: the failure message, nothing opened,
// the older file of that name byte for byte, no temporary file.
TEST_F(PlenwickDlgTest, FullDiskFailsAndKeepsTheOlderFile)
{
    Add({Jpeg("1.jpg", 200, 150), Jpeg("2.jpg", 150, 200)});
    ui.saveAnswer = Out("book.pdf");
    dlg->OnBrowseSavePath();
    WriteFileBytes(Out("book.pdf").toStdString(), {'o', 'l', 'd'});
    std::vector<std::string> before = dir.Entries();
    std::sort(before.begin(), before.end());
    // Arms the file writer's fault with 2000 for this one creation and sets it back with -1 right
    // after, so later tests write normally.
    SetSafeFileWriteFault(2000);
    dlg->OnCreatePdf();
    SetSafeFileWriteFault(-1);
    EXPECT_EQ(ui.messages, std::vector<QString>{kFailure});
    // No event may start with "open:", the older file keeps its three bytes, and the folder holds
    // the same entries as before.
    for (const std::string& e : ui.events) EXPECT_NE(e.rfind("open:", 0), 0u) << e;
    EXPECT_EQ(ReadFileBytes(Out("book.pdf").toStdString()), (std::vector<uint8_t>{'o', 'l', 'd'}));
    std::vector<std::string> after = dir.Entries();
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
}

TEST_F(PlenwickDlgTest, LongUnicodePaths)
{
    // No fixed-size buffers: a path far beyond 260 characters with Chinese names.
    std::string folder = "长路径";
    // Sixteen nested folders, each "目录" plus its number and 20 x's, give a path longer than 400
    // UTF-8 bytes.
    for (int i = 0; i < 16; ++i) folder += "/目录" + std::to_string(i) + std::string(20, 'x');
    const QString pic = Jpeg(folder + "/图片.jpg", 64, 64);
    ASSERT_GT(pic.toUtf8().size(), 400);
    Add({pic});
    // The PDF is written into the same deep folder, so both reading and writing use the long path.
    ui.saveAnswer = QString::fromStdString(dir / (folder + "/输出.pdf"));
    dlg->OnBrowseSavePath();
    dlg->OnCreatePdf();
    EXPECT_EQ(ui.messages, std::vector<QString>{kSuccess});
    EXPECT_EQ(InspectPdf(ui.saveAnswer.toStdString()).pages.size(), 1u);
    // The preview shows the added picture, so the long path also reaches the decoder.
    EXPECT_EQ(PreviewName(), "图片.jpg");
}

}  // namespace
