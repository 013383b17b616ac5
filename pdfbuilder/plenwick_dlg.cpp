// plenwick_dlg.cpp: CPlenwickDlg's controls, set-up and the commands that do not edit the
// list; CImageListCtrl; CAboutDlg.
#include "pdfbuilder/plenwick_dlg.h"

#include "pdfbuilder/plenwick_preview.h"
#include "pdfbuilder/plenwick_resource.h"
#include "pdfbuilder/plenwick_ui.h"

#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace {

QString IdName(int id) { return QString::number(id); }

QPushButton* MakeButton(QWidget* parent, int id, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(IdName(id));
    // No button is the default one: Enter is the dialog's OK unless a button has the focus
    // (CPlenwickDlg::keyPressEvent), and Qt would otherwise make one look like the default.
    b->setAutoDefault(false);
    return b;
}

QFont DialogFont()
{
    QFont f;
    f.setFamilies({QStringLiteral("SimSun"), QStringLiteral("NSimSun"), QStringLiteral("WenQuanYi Micro Hei"),
                   QStringLiteral("Noto Sans CJK SC")});
    f.setPointSize(9);
    return f;
}

// COLORREF 0x00BBGGRR as a colour.
QColor FromColorRef(unsigned c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

}  // namespace

// ---- DialogUnits ---------------------------------------------------------------------------

DialogUnits::DialogUnits(const QFont& font)
{
    // The average width of the 52 letters, rounded, and the font's cell height.
    const QFontMetrics fm(font);
    const int letters = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    m_baseX = std::max(1, (letters / 26 + 1) / 2);
    m_baseY = std::max(1, fm.height());
}

int DialogUnits::MulDiv(int value, int base, int divisor)
{
    // Rounded half away from zero.
    const long long p = (long long)value * base;
    return int(p >= 0 ? (p + divisor / 2) / divisor : -((-p + divisor / 2) / divisor));
}

QRect DialogUnits::Rect(int x, int y, int w, int h) const
{
    // Each edge is converted, as the template's rectangles are: widths follow from the edges.
    const int left = MulDiv(x, m_baseX, 4), right = MulDiv(x + w, m_baseX, 4);
    const int top = MulDiv(y, m_baseY, 8), bottom = MulDiv(y + h, m_baseY, 8);
    return QRect(left, top, right - left, bottom - top);
}

// ---- CImageListCtrl ----------------------------------------------------------------------

CImageListCtrl::CImageListCtrl(QWidget* parent) : QTableWidget(0, 2, parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setShowGrid(true);
    setWordWrap(false);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setStretchLastSection(false);
}

void CImageListCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    QTableWidget::mouseReleaseEvent(event);
    // The release that ends a double click is not a click of its own.
    if (m_releaseEndsDoubleClick) {
        m_releaseEndsDoubleClick = false;
        return;
    }
    if (event->button() == Qt::LeftButton) emit Clicked();
}

void CImageListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableWidget::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton) return;
    m_releaseEndsDoubleClick = true;
    emit DoubleClicked();
}

void CImageListCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    emit RightClicked(event->globalPos());
    event->accept();
}

// ---- CAboutDlg ---------------------------------------------------------------------------

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(IdName(IDD_ABOUT_DLG));
    setWindowTitle(tr("About Plenwick V3.6"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(DialogFont());
    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/plenwick/plenwick.png")).pixmap(32, 32));
    auto* text = new QLabel(tr("Plenwick V3.6", "about box text"), this);
    text->setObjectName(QStringLiteral("AboutText"));
    auto* ok = new QPushButton(tr("确定"), this);
    ok->setObjectName(IdName(IDC_ABOUT_OK));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    const DialogUnits du(font());
    auto* row = new QHBoxLayout(this);
    row->addWidget(icon);
    row->addSpacing(du.Rect(0, 0, 8, 0).width());
    row->addWidget(text, 1);
    row->addWidget(ok, 0, Qt::AlignTop);
    setMinimumSize(du.Rect(0, 0, 235, 55).size());
}

// ---- CPlenwickDlg ------------------------------------------------------------------------

CPlenwickDlg::CPlenwickDlg(QWidget* parent)
    : QDialog(parent), m_hAppIcon(QStringLiteral(":/plenwick/plenwick.png"))
{
    setObjectName(IdName(IDD_MAIN_DLG));
    BuildControls();
}

CPlenwickDlg::~CPlenwickDlg() = default;

void CPlenwickDlg::BuildControls()
{
    setWindowTitle(tr("Plenwick V3.6"));
    // A fixed frame with a title bar and the window menu, as the dialog template asks.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(DialogFont());

    // Every control sits where the template puts it, in dialog units of the dialog's font
    // (DialogUnits), and the dialog is the template's 524 x 299 units.
    const DialogUnits du(font());
    const auto place = [&](QWidget* w, int x, int y, int width, int height) { w->setGeometry(du.Rect(x, y, width, height)); };
    setFixedSize(du.Rect(0, 0, 524, 299).size());

    // Image type: five radio buttons over a group box. They are the box's children, placed at
    // their template positions less the box's own, so that they stay above it and click.
    auto* group = new QGroupBox(tr("Image type"), this);
    group->setObjectName(IdName(IDC_TYPE_GROUP));
    place(group, 39, 22, 276, 26);
    struct RadioDef {
        int id;
        QString text;
        int x, width;
        void (CPlenwickDlg::*handler)();
    };
    const RadioDef radios[5] = {
        {IDC_TYPE_200W, tr("200W"), 47, 36, &CPlenwickDlg::OnImageType200W},
        {IDC_TYPE_300W, tr("300W"), 103, 36, &CPlenwickDlg::OnImageType300W},
        {IDC_TYPE_500W, tr("500W"), 161, 36, &CPlenwickDlg::OnImageType500W},
        {IDC_TYPE_800W, tr("800W"), 217, 36, &CPlenwickDlg::OnImageType800W},
        {IDC_TYPE_1000W, tr("1000W"), 269, 40, &CPlenwickDlg::OnImageType1000W},
    };
    for (int i = 0; i < 5; ++i) {
        m_typeRadios[i] = new QRadioButton(radios[i].text, group);
        m_typeRadios[i]->setObjectName(IdName(radios[i].id));
        m_typeRadios[i]->setGeometry(du.Rect(radios[i].x, 32, radios[i].width, 10).translated(-group->pos()));
        connect(m_typeRadios[i], &QRadioButton::clicked, this, radios[i].handler);
    }

    auto* logo = new QLabel(this);  // carried by the template, never shown
    logo->setObjectName(QStringLiteral("IDB_LOGO"));
    place(logo, 372, 7, 117, 39);
    logo->hide();

    m_listImages = new CImageListCtrl(this);
    m_listImages->setObjectName(IdName(IDC_IMAGE_LIST));
    place(m_listImages, 29, 55, 339, 158);
    connect(m_listImages, &CImageListCtrl::Clicked, this, &CPlenwickDlg::OnClickImageList);
    connect(m_listImages, &CImageListCtrl::DoubleClicked, this, &CPlenwickDlg::OnDblclkImageList);
    connect(m_listImages, &CImageListCtrl::RightClicked, this, &CPlenwickDlg::OnRclickImageList);

    m_preview = new CPreviewStatic(this);
    m_preview->setObjectName(IdName(IDC_PREVIEW));
    place(m_preview, 374, 53, 128, 160);

    struct ButtonDef {
        int id;
        QString text;
        int x, y, width;
        void (CPlenwickDlg::*handler)();
    };
    const ButtonDef buttons[] = {
        {IDC_ADD_IMAGE, tr("Add image"), 31, 221, 41, &CPlenwickDlg::OnAddImage},
        {IDC_MOVE_UP, tr("Up"), 85, 221, 21, &CPlenwickDlg::OnMoveUp},
        {IDC_MOVE_DOWN, tr("Down"), 118, 221, 21, &CPlenwickDlg::OnMoveDown},
        {IDC_MOVE_TOP, tr("Top"), 150, 221, 21, &CPlenwickDlg::OnMoveTop},
        {IDC_MOVE_BOTTOM, tr("Bottom"), 183, 221, 29, &CPlenwickDlg::OnMoveBottom},
        {IDC_DELETE_IMAGE, tr("Delete"), 223, 221, 30, &CPlenwickDlg::OnDeleteImage},
        {IDC_CLEAR_LIST, tr("Clear list"), 263, 221, 47, &CPlenwickDlg::OnClearList},
        {IDC_REORDER, tr("Reorder"), 321, 221, 42, &CPlenwickDlg::OnReorder},
        {IDC_VIEW_IMAGE, tr("Image view"), 412, 221, 55, &CPlenwickDlg::OnViewImage},
        {IDC_BROWSE_SAVE, tr("View"), 348, 259, 26, &CPlenwickDlg::OnBrowseSavePath},
        {IDC_CREATE_PDF, tr("Create PDF"), 384, 259, 53, &CPlenwickDlg::OnCreatePdf},
    };
    for (const ButtonDef& d : buttons) {
        QPushButton* b = MakeButton(this, d.id, d.text);
        place(b, d.x, d.y, d.width, 18);
        connect(b, &QPushButton::clicked, this, d.handler);
    }

    auto* label = new QLabel(tr("Location position:"), this);
    label->setObjectName(IdName(IDC_SAVE_PATH_LABEL));
    place(label, 31, 263, 73, 8);
    m_savePathEdit = new QLineEdit(this);
    m_savePathEdit->setObjectName(IdName(IDC_SAVE_PATH));
    m_savePathEdit->setEnabled(false);
    place(m_savePathEdit, 106, 261, 232, 16);

    // The tab order of the template; the preview, the disabled edit and the labels take no focus.
    const int tabOrder[] = {IDC_IMAGE_LIST, IDC_MOVE_UP,    IDC_MOVE_DOWN, IDC_VIEW_IMAGE, IDC_ADD_IMAGE,
                            IDC_DELETE_IMAGE, IDC_CREATE_PDF, IDC_MOVE_TOP, IDC_MOVE_BOTTOM, IDC_CLEAR_LIST,
                            IDC_BROWSE_SAVE, IDC_REORDER,   IDC_TYPE_200W, IDC_TYPE_300W,  IDC_TYPE_500W,
                            IDC_TYPE_800W, IDC_TYPE_1000W};
    QWidget* previous = nullptr;
    for (int id : tabOrder) {
        QWidget* w = findChild<QWidget*>(IdName(id));
        if (previous && w) setTabOrder(previous, w);
        previous = w;
    }
}

int CPlenwickDlg::DoModal()
{
    if (!m_initialized) OnInitDialog();
    return exec();
}

bool CPlenwickDlg::OnInitDialog()
{
    if (m_initialized) return true;
    m_initialized = true;
    UpdateData(false);
    setWindowIcon(m_hAppIcon);

    // The list's font: Arial with a 16-pixel cell height (about a 14-pixel em).
    m_listFont.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    m_listFont.setPixelSize(14);
    m_listFont.setWeight(QFont::Normal);
    m_listImages->setFont(m_listFont);
    m_listImages->verticalHeader()->setDefaultSectionSize(QFontMetrics(m_listFont).height() + 4);

    // Blue text on a pale blue-white ground; the selection stays visible without the focus.
    QPalette pal = m_listImages->palette();
    pal.setColor(QPalette::Base, FromColorRef(0xFFF7F7));
    pal.setColor(QPalette::Text, FromColorRef(0xFF0000));
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    m_listImages->setPalette(pal);

    m_listImages->setHorizontalHeaderLabels({tr("序号"), tr("图片文件")});
    m_listImages->setColumnWidth(0, 50);
    m_listImages->setColumnWidth(1, 455);
    m_listImages->setFocus();  // the first control of the tab order
    return true;
}

void CPlenwickDlg::UpdateData(bool saveAndValidate)
{
    if (saveAndValidate) {
        m_strSavePath = m_savePathEdit->text();
        m_nImageType = -1;
        for (int i = 0; i < 5; ++i)
            if (m_typeRadios[i]->isChecked()) m_nImageType = i;
        return;
    }
    if (m_savePathEdit->text() != m_strSavePath) m_savePathEdit->setText(m_strSavePath);
    for (int i = 0; i < 5; ++i) m_typeRadios[i]->setChecked(i == m_nImageType);
}

void CPlenwickDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter clicks the push button that has the focus; from any other control it is the
    // dialog's OK and closes it. Esc is Cancel (QDialog's own handling).
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == 0) {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
            button->click();
            return;
        }
        UpdateData(true);
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CPlenwickDlg::Message(const QString& text)
{
    PlenwickUi::Current().MessageBox(this, tr("系统提示"), text);
}

// ---- list control rows ---------------------------------------------------------------------

int CPlenwickDlg::RowCount() const
{
    return m_listImages->rowCount();
}

QString CPlenwickDlg::ItemText(int row, int column) const
{
    if (row < 0 || row >= RowCount() || column < 0 || column > 1) return QString();
    const QTableWidgetItem* item = m_listImages->item(row, column);
    return item ? item->text() : QString();
}

int CPlenwickDlg::FirstSelectedRow() const
{
    const QModelIndexList rows = m_listImages->selectionModel()->selectedRows();
    int first = -1;
    for (const QModelIndex& i : rows)
        if (first < 0 || i.row() < first) first = i.row();
    return first;
}

void CPlenwickDlg::InsertRow(int at, const QString& number, const QString& path)
{
    at = std::clamp(at, 0, RowCount());
    m_listImages->insertRow(at);
    m_listImages->setItem(at, 0, new QTableWidgetItem(number));
    m_listImages->setItem(at, 1, new QTableWidgetItem(path));
}

bool CPlenwickDlg::DeleteRow(int row)
{
    if (row < 0 || row >= RowCount()) return false;
    m_listImages->removeRow(row);
    return true;
}

void CPlenwickDlg::SelectRow(int row)
{
    if (row < 0 || row >= RowCount()) return;
    m_listImages->setCurrentCell(row, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CPlenwickDlg::MoveRow(int from, int to)
{
    const QString number = ItemText(from, 0);
    const QString path = ItemText(from, 1);
    DeleteRow(from);
    InsertRow(to, number, path);
}

void CPlenwickDlg::ShellOpenRow(int row)
{
    // m_nSelected can name a row that no longer exists (0 after the add dialog was cancelled
    // on an empty list): there is nothing to open then.
    if (row < 0 || row >= RowCount()) return;
    PlenwickUi::Current().ShellOpen(ItemText(row, 1));
}

// ---- commands ----------------------------------------------------------------------------

void CPlenwickDlg::OnViewImage()
{
    if (m_nSelected == -1) {
        Message(tr("您还没有图片！\n请先添加图片文件!", "view image"));
        return;
    }
    ShellOpenRow(m_nSelected);
}

void CPlenwickDlg::OnMenuAbout()
{
    CAboutDlg about(this);
    PlenwickUi::Current().RunModal(about);
}

void CPlenwickDlg::OnMenuExit()
{
    // Posted, as a close request is: the menu that chose it finishes first.
    QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

void CPlenwickDlg::OnRclickImageList(const QPoint& globalPos)
{
    QMenu menu(this);
    menu.setObjectName(IdName(IDR_LIST_MENU));
    QAction* edit = menu.addAction(tr("资料修改"));
    edit->setObjectName(IdName(ID_MENU_EDIT_RECORD));
    QAction* about = menu.addAction(tr("关于"));
    about->setObjectName(IdName(ID_MENU_ABOUT));
    QAction* exit = menu.addAction(tr("退出"));
    exit->setObjectName(IdName(ID_MENU_EXIT));
    QAction* chosen = PlenwickUi::Current().RunPopupMenu(menu, globalPos);
    // The first item's label speaks of editing, but it opens the selected picture.
    if (chosen == edit) OnViewImage();
    else if (chosen == about) OnMenuAbout();
    else if (chosen == exit) OnMenuExit();
}

void CPlenwickDlg::OnBrowseSavePath()
{
    QFileDialog dlg(this);
    dlg.setObjectName(QStringLiteral("SavePathDialog"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    // A typed name without an extension gets ".pdf", the spelling PDF files have here, so that
    // "book" finds an existing book.pdf and asks before replacing it, rather than writing a
    // second file book.PDF beside it.
    dlg.setDefaultSuffix(QStringLiteral("pdf"));
    dlg.setNameFilters({QStringLiteral("PDF文件 (*.PDF)"), QStringLiteral("All Files (*.*)")});
    const QString path = PlenwickUi::Current().RunSaveDialog(dlg);
    if (path.isEmpty()) return;
    m_strSavePath = path;
    UpdateData(false);
}

void CPlenwickDlg::OnImageType200W() { m_nImageType = 0; }
void CPlenwickDlg::OnImageType300W() { m_nImageType = 1; }
void CPlenwickDlg::OnImageType500W() { m_nImageType = 2; }
void CPlenwickDlg::OnImageType800W() { m_nImageType = 3; }
void CPlenwickDlg::OnImageType1000W() { m_nImageType = 4; }
