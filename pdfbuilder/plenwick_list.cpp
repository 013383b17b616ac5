// plenwick_list.cpp: the ordered picture list of CPlenwickDlg: adding with sorting by file
// title, moving, deleting, clearing, renumbering, and the clicks on the list.
//
// Notes:
//  1. A row sorts into place by moving up while its title does not sort after the title above
//     it, so an equal title moves above: pressing Reorder again reverses rows of equal titles.
//     The place is found first and the row moved (or a new row inserted) there at once, the
//     numbers rewritten once after the whole add or reorder: one step at a time, renumbering
//     the list after each, made adding many files cost about the cube of the rows. The order
//     is the same, and so are the rows' selection states (a moved row is a new row).
//  2. The move commands do not refresh the preview: it still shows the moved picture, which
//     is still the selected one.
//  3. Sorting never adjusts m_nSelected: after adding files that sort in front of the
//     selected row, m_nSelected names the same index, which now holds another file.
#include "pdfbuilder/plenwick_dlg.h"

#include "pdfbuilder/plenwick_create_pdf.h"
#include "pdfbuilder/plenwick_preview.h"
#include "pdfbuilder/plenwick_ui.h"
#include "pdfbuilder/plenwick_wait_cursor.h"

#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>

#include <algorithm>
#include <vector>

namespace {

// The file title: the last path element without its extension (from its last period).
QString FileTitle(const QString& path)
{
    const QString name = path.section(QLatin1Char('/'), -1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

// The file title as the file system keeps it: the bytes CompareFileTitles compares.
QByteArray TitleKey(const QString& path)
{
    return QFile::encodeName(FileTitle(path));
}

}  // namespace

bool BindableFilesOnly::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (!files) return true;
    const QModelIndex entry = files->index(sourceRow, 0, sourceParent);
    return files->isDir(entry) || *ImageTypeOfPath(files->filePath(entry)) != '\0';
}

void CPlenwickDlg::RenumberRows()
{
    for (int i = 1; i <= RowCount(); ++i) m_listImages->item(i - 1, 0)->setText(QString::number(i));
}

int CPlenwickDlg::CompareFileTitles(const QString& a, const QString& b)
{
    // The names as the file system keeps them, compared as unsigned bytes.
    return TitleKey(a).compare(TitleKey(b));
}

std::vector<QByteArray> CPlenwickDlg::RowTitles() const
{
    std::vector<QByteArray> titles;
    titles.reserve(size_t(RowCount()));
    for (int i = 0; i < RowCount(); ++i) titles.push_back(TitleKey(ItemText(i, 1)));
    return titles;
}

int CPlenwickDlg::SortedPlace(const std::vector<QByteArray>& titles, const QByteArray& title, int k)
{
    // Note 1: up past every row above whose title the row does not sort after.
    while (k > 0 && title.compare(titles[size_t(k - 1)]) <= 0) --k;
    return k;
}

bool CPlenwickDlg::SortRowIntoPlace(int k, std::vector<QByteArray>& titles)
{
    const int place = SortedPlace(titles, titles[size_t(k)], k);
    if (place == k) return false;
    MoveRow(k, place);
    std::rotate(titles.begin() + place, titles.begin() + k, titles.begin() + k + 1);
    return true;
}

void CPlenwickDlg::OnReorder()
{
    std::vector<QByteArray> titles = RowTitles();
    bool moved = false;
    for (int i = 1; i < RowCount(); ++i) moved = SortRowIntoPlace(i, titles) || moved;
    if (moved) RenumberRows();
}

void CPlenwickDlg::OnAddImage()
{
    QFileDialog dlg(nullptr, tr("选择一个或者多个JPG文件"));
    dlg.setObjectName(QStringLiteral("AddImageDialog"));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFiles);
    // The one filter entry shows its description only. Which files are listed is decided by
    // BindableFilesOnly: name patterns match without regard to case and by the name's end, so
    // they would list u.jpG, which creation refuses, and hide x.tiff, which it binds.
    dlg.setOption(QFileDialog::HideNameFilterDetails);
    dlg.setOption(QFileDialog::DontUseNativeDialog);  // a desktop's own dialog takes no filter model
    dlg.setNameFilter(QStringLiteral("JPG,TIF文件(*.jpg;*.tif) (*)"));
    dlg.setProxyModel(new BindableFilesOnly(&dlg));
    dlg.setDefaultSuffix(QStringLiteral("jpg"));
    // Any number of files, any path length: no fixed table of names.
    const QStringList chosen = PlenwickUi::Current().RunOpenDialog(dlg);
    if (!chosen.isEmpty()) {
        WaitCursor wait;
        std::vector<QByteArray> titles = RowTitles();
        bool moved = false;
        for (const QString& path : chosen) {
            // Note 1: each file goes straight to where sorting it in from the end would take it.
            const int end = RowCount();
            const QByteArray title = TitleKey(path);
            const int place = SortedPlace(titles, title, end);
            InsertRow(place, QString::number(end + 1), path);
            titles.insert(titles.begin() + place, title);
            moved = moved || place != end;
        }
        if (moved) RenumberRows();
    }

    QString path;
    if (FirstSelectedRow() < 0) {
        m_nSelected = 0;
        SelectRow(0);
        path = ItemText(0, 1);
    } else {
        path = ItemText(m_nSelected, 1);  // note 3
    }
    ShowPreview(path);
}

void CPlenwickDlg::OnDeleteImage()
{
    if (FirstSelectedRow() < 0) {
        Message(tr("请先选择一张再操作!", "delete image"));
        return;
    }
    DeleteRow(m_nSelected);
    RenumberRows();
    if (RowCount() > 0) {
        if (m_nSelected == RowCount()) --m_nSelected;
        SelectRow(m_nSelected);
        ShowPreview(ItemText(m_nSelected, 1));
    } else {
        m_preview->Clear();
        m_nSelected = -1;
    }
}

void CPlenwickDlg::OnMoveUp()
{
    MoveSelectedRow(true, false);
}

void CPlenwickDlg::OnMoveDown()
{
    MoveSelectedRow(false, false);
}

void CPlenwickDlg::OnMoveTop()
{
    MoveSelectedRow(true, true);
}

void CPlenwickDlg::OnMoveBottom()
{
    MoveSelectedRow(false, true);
}

// The four move commands differ only in their direction and how far they go; the checks and
// their messages come in the same order for all of them. The preview is not refreshed.
void CPlenwickDlg::MoveSelectedRow(bool towardsTop, bool allTheWay)
{
    m_listImages->setFocus();
    if (RowCount() == 0) {
        Message(tr("您还没有图片！\n请先添加图片文件!", "move image"));
        return;
    }
    if (m_nSelected == -1) {
        Message(towardsTop ? tr("请先选择一张再操作!", "move image up") : tr("请先选择一张再操作!", "move image down"));
        return;
    }
    const int last = RowCount() - 1;
    if (towardsTop ? m_nSelected == 0 : m_nSelected == last) {
        Message(towardsTop ? tr("已经位于第一行!") : tr("已经位于最末行!"));
        return;
    }
    const int target = allTheWay ? (towardsTop ? 0 : last) : m_nSelected + (towardsTop ? -1 : 1);
    MoveRow(m_nSelected, target);
    m_nSelected = target;
    SelectRow(m_nSelected);
    RenumberRows();
}

void CPlenwickDlg::OnClearList()
{
    m_listImages->setRowCount(0);
    m_nSelected = -1;
    m_preview->Clear();
}

void CPlenwickDlg::OnClickImageList()
{
    const int row = FirstSelectedRow();
    if (row < 0) {
        // A click on empty space: the selection does not get lost.
        SelectRow(m_nSelected);
        return;
    }
    m_nSelected = row;
    ShowPreview(ItemText(row, 1));
}

void CPlenwickDlg::OnDblclkImageList()
{
    const int row = FirstSelectedRow();
    if (row < 0) {
        SelectRow(m_nSelected);
        return;
    }
    m_nSelected = row;
    ShellOpenRow(row);
}
