// plenwick_dlg.cpp: CPlenwickDlg's controls, set-up and the commands that do not edit the
// list; CImageListCtrl; CAboutDlg.
#include "pdfbuilder/plenwick_dlg.h"

#include "pdfbuilder/plenwick_preview.h"
#include "pdfbuilder/plenwick_resource.h"
#include "pdfbuilder/plenwick_ui.h"

#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

namespace {

// One dialog unit of the dialog's 9-point font, in pixels.
constexpr double kDluX = 1.5;
constexpr double kDluY = 1.5;

int DluX(int units) { return int(units * kDluX); }
int DluY(int units) { return int(units * kDluY); }

QString IdName(int id) { return QString::number(id); }

QPushButton* MakeButton(QWidget* parent, int id, const QString& text, int widthDlu)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(IdName(id));
    b->setMinimumWidth(DluX(widthDlu));
    b->setMinimumHeight(DluY(18));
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
    auto* row = new QHBoxLayout(this);
    row->addWidget(icon);
    row->addSpacing(DluX(8));
    row->addWidget(text, 1);
    row->addWidget(ok, 0, Qt::AlignTop);
    setMinimumSize(DluX(235), DluY(55));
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

    // Image type: five radio buttons in a group box.
    auto* group = new QGroupBox(tr("Image type"), this);
    group->setObjectName(IdName(IDC_TYPE_GROUP));
    auto* groupRow = new QHBoxLayout(group);
    const int radioIds[5] = {IDC_TYPE_200W, IDC_TYPE_300W, IDC_TYPE_500W, IDC_TYPE_800W, IDC_TYPE_1000W};
    const QString radioTexts[5] = {tr("200W"), tr("300W"), tr("500W"), tr("800W"), tr("1000W")};
    void (CPlenwickDlg::*handlers[5])() = {&CPlenwickDlg::OnImageType200W, &CPlenwickDlg::OnImageType300W,
                                           &CPlenwickDlg::OnImageType500W, &CPlenwickDlg::OnImageType800W,
                                           &CPlenwickDlg::OnImageType1000W};
    for (int i = 0; i < 5; ++i) {
        m_typeRadios[i] = new QRadioButton(radioTexts[i], group);
        m_typeRadios[i]->setObjectName(IdName(radioIds[i]));
        groupRow->addWidget(m_typeRadios[i]);
        connect(m_typeRadios[i], &QRadioButton::clicked, this, handlers[i]);
    }
    group->setMinimumWidth(DluX(276));

    auto* logo = new QLabel(this);  // carried by the template, never shown
    logo->setObjectName(QStringLiteral("IDB_LOGO"));
    logo->hide();

    m_listImages = new CImageListCtrl(this);
    m_listImages->setObjectName(IdName(IDC_IMAGE_LIST));
    m_listImages->setFixedSize(DluX(339), DluY(158));
    connect(m_listImages, &CImageListCtrl::Clicked, this, &CPlenwickDlg::OnClickImageList);
    connect(m_listImages, &CImageListCtrl::DoubleClicked, this, &CPlenwickDlg::OnDblclkImageList);
    connect(m_listImages, &CImageListCtrl::RightClicked, this, &CPlenwickDlg::OnRclickImageList);

    m_preview = new CPreviewStatic(this);
    m_preview->setObjectName(IdName(IDC_PREVIEW));
    m_preview->setFixedSize(DluX(128), DluY(160));

    struct ButtonDef {
        int id;
        QString text;
        int width;
        void (CPlenwickDlg::*handler)();
    };
    const ButtonDef listButtons[] = {
        {IDC_ADD_IMAGE, tr("Add image"), 41, &CPlenwickDlg::OnAddImage},
        {IDC_MOVE_UP, tr("Up"), 21, &CPlenwickDlg::OnMoveUp},
        {IDC_MOVE_DOWN, tr("Down"), 21, &CPlenwickDlg::OnMoveDown},
        {IDC_MOVE_TOP, tr("Top"), 21, &CPlenwickDlg::OnMoveTop},
        {IDC_MOVE_BOTTOM, tr("Bottom"), 29, &CPlenwickDlg::OnMoveBottom},
        {IDC_DELETE_IMAGE, tr("Delete"), 30, &CPlenwickDlg::OnDeleteImage},
        {IDC_CLEAR_LIST, tr("Clear list"), 47, &CPlenwickDlg::OnClearList},
        {IDC_REORDER, tr("Reorder"), 42, &CPlenwickDlg::OnReorder},
    };
    auto* buttonRow = new QHBoxLayout;
    for (const ButtonDef& d : listButtons) {
        QPushButton* b = MakeButton(this, d.id, d.text, d.width);
        connect(b, &QPushButton::clicked, this, d.handler);
        buttonRow->addWidget(b);
    }
    buttonRow->addStretch(1);
    QPushButton* view = MakeButton(this, IDC_VIEW_IMAGE, tr("Image view"), 55);
    connect(view, &QPushButton::clicked, this, &CPlenwickDlg::OnViewImage);
    buttonRow->addWidget(view);

    auto* label = new QLabel(tr("Location position:"), this);
    label->setObjectName(IdName(IDC_SAVE_PATH_LABEL));
    m_savePathEdit = new QLineEdit(this);
    m_savePathEdit->setObjectName(IdName(IDC_SAVE_PATH));
    m_savePathEdit->setEnabled(false);
    m_savePathEdit->setMinimumWidth(DluX(232));
    QPushButton* browse = MakeButton(this, IDC_BROWSE_SAVE, tr("View"), 26);
    connect(browse, &QPushButton::clicked, this, &CPlenwickDlg::OnBrowseSavePath);
    QPushButton* create = MakeButton(this, IDC_CREATE_PDF, tr("Create PDF"), 53);
    connect(create, &QPushButton::clicked, this, &CPlenwickDlg::OnCreatePdf);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(label);
    pathRow->addWidget(m_savePathEdit, 1);
    pathRow->addWidget(browse);
    pathRow->addSpacing(DluX(6));
    pathRow->addWidget(create);
    pathRow->addStretch(1);

    auto* topRow = new QHBoxLayout;
    topRow->addSpacing(DluX(10));
    topRow->addWidget(group);
    topRow->addStretch(1);
    topRow->addWidget(logo);

    auto* middleRow = new QHBoxLayout;
    middleRow->addWidget(m_listImages);
    middleRow->addSpacing(DluX(6));
    middleRow->addWidget(m_preview, 0, Qt::AlignTop);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(DluX(29), DluY(7), DluX(22), DluY(12));
    main->addLayout(topRow);
    main->addLayout(middleRow);
    main->addLayout(buttonRow);
    main->addSpacing(DluY(16));
    main->addLayout(pathRow);
    main->setSizeConstraint(QLayout::SetFixedSize);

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
    // A typed name without an extension gets ".PDF"; an existing file is asked about first.
    dlg.setDefaultSuffix(QStringLiteral("PDF"));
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
