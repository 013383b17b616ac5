// plenwick_dlg.h: CPlenwickDlg, Plenwick's one window, and its about box.
//
//   CImageListCtrl   the picture list 1000: a two-column report list that reports clicks,
//                    double clicks and right clicks the way the dialog's handlers expect them
//   BindableFilesOnly  what the add dialog lists: folders, and the files PDF creation gives a type
//   DialogUnits      dialog units of a font to pixels, as the dialog templates are laid out
//   CAboutDlg        the about box (dialog 100)
//   CPlenwickDlg     the main dialog (102): set-up and the commands that do not edit the list
//                    (plenwick_dlg.cpp), the list commands (plenwick_list.cpp), the preview
//                    (plenwick_preview.cpp) and the PDF creation (plenwick_create_pdf.cpp)
//
// The list control is the only store of the pictures: row i holds its 1-based number in
// column 0 and the picture's full path in column 1. m_nSelected is the row the commands act
// on (-1: none); it is set by clicks and commands, not by keyboard moves in the list, and is
// not adjusted when sorting inserts rows in front of it.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QFont>
#include <QIcon>
#include <QRect>
#include <QSortFilterProxyModel>
#include <QString>
#include <QTableWidget>

#include <vector>

class CPreviewStatic;
class QLineEdit;
class QRadioButton;

// The add dialog's view of a folder: every folder, and exactly the files to which PDF creation
// gives a type by their whole path (ImageTypeOfPath, plenwick_create_pdf.h), so the dialog
// offers no file that creation refuses for its name and hides none that it binds.
class BindableFilesOnly : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
};

// A dialog template places its controls in dialog units of the dialog's font: a horizontal
// unit is a quarter of the font's average character width (of the 52 letters A-Z and a-z,
// rounded), a vertical unit an eighth of its cell height. Rect converts each edge of a
// template rectangle, rounding half away from zero, so widths follow from the edges.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    QRect Rect(int x, int y, int w, int h) const;
    int BaseX() const { return m_baseX; }
    int BaseY() const { return m_baseY; }

private:
    static int MulDiv(int value, int base, int divisor);
    int m_baseX = 1;
    int m_baseY = 1;
};

class CImageListCtrl : public QTableWidget {
    Q_OBJECT
public:
    explicit CImageListCtrl(QWidget* parent = nullptr);

signals:
    void Clicked();                          // after a left click has changed the selection
    void DoubleClicked();
    void RightClicked(const QPoint& globalPos);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool m_releaseEndsDoubleClick = false;
};

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

class CPlenwickDlg : public QDialog {
    Q_OBJECT
public:
    explicit CPlenwickDlg(QWidget* parent = nullptr);
    ~CPlenwickDlg() override;

    // Runs the dialog modally after OnInitDialog; the program ends when it returns.
    int DoModal();
    // Fonts, colours and columns of the list, icon, data to the controls. Once.
    bool OnInitDialog();
    // true: controls -> members; false: members -> controls.
    void UpdateData(bool saveAndValidate);

    // ---- commands of the dialog (plenwick_dlg.cpp) -----------------------------------
    void OnViewImage();
    void OnMenuAbout();
    void OnMenuExit();
    void OnRclickImageList(const QPoint& globalPos);
    void OnBrowseSavePath();
    void OnImageType200W();
    void OnImageType300W();
    void OnImageType500W();
    void OnImageType800W();
    void OnImageType1000W();

    // ---- the ordered list (plenwick_list.cpp) ----------------------------------------
    void OnAddImage();
    void OnDeleteImage();
    void OnMoveUp();
    void OnMoveDown();
    void OnMoveTop();
    void OnMoveBottom();
    void OnClearList();
    void OnReorder();
    void OnClickImageList();
    void OnDblclkImageList();
    void RenumberRows();
    // Moves row k up to its sorted place in one step and keeps titles (the rows' title keys)
    // in step; true when it moved. The caller renumbers.
    bool SortRowIntoPlace(int k, std::vector<QByteArray>& titles);
    // <0, 0, >0 by the file titles (no folder, no extension), byte by byte of the
    // file-system names as unsigned values.
    static int CompareFileTitles(const QString& a, const QString& b);

    // ---- preview and PDF ---------------------------------------------------------------
    void ShowPreview(QString path);
    void OnCreatePdf();

    // ---- state, for tests ------------------------------------------------------------------
    int Selected() const { return m_nSelected; }
    const QString& SavePath() const { return m_strSavePath; }
    int ImageType() const { return m_nImageType; }
    CImageListCtrl* ListCtrl() const { return m_listImages; }
    CPreviewStatic* Preview() const { return m_preview; }
    // The texts of a row (empty outside the list) and the number of rows.
    QString ItemText(int row, int column) const;
    int RowCount() const;
    // The first selected row of the list control, -1 when none.
    int FirstSelectedRow() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    void Message(const QString& text);
    // Row operations with the list control's rules: out-of-range rows are ignored.
    void InsertRow(int at, const QString& number, const QString& path);
    bool DeleteRow(int row);
    void SelectRow(int row);  // selected and focused
    void MoveRow(int from, int to);
    void MoveSelectedRow(bool towardsTop, bool allTheWay);
    // The title keys of the rows, top to bottom, and the index a row of the given title
    // reaches when it sorts up from index k among them.
    std::vector<QByteArray> RowTitles() const;
    static int SortedPlace(const std::vector<QByteArray>& titles, const QByteArray& title, int k);
    void ShellOpenRow(int row);

    int m_nSelected = -1;
    CImageListCtrl* m_listImages = nullptr;
    QString m_strSavePath;
    int m_nImageType = 1;
    QIcon m_hAppIcon;
    QFont m_listFont;

    CPreviewStatic* m_preview = nullptr;
    QLineEdit* m_savePathEdit = nullptr;
    QRadioButton* m_typeRadios[5] = {};
    bool m_initialized = false;
};
