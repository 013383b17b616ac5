// dlg_palette.cpp: CPaletteDlg and its swatch area.
#include "editor/dialogs/dlg_palette.h"

#include "editor/formats/palette_files.h"
#include "editor/app/resource.h"
#include "editor/framework/dialog_runner.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <iterator>

// Mouse tracking makes the widget get move events with no button held, so the read-out follows the
// pointer over the swatches.
CPaletteSwatches::CPaletteSwatches(CPaletteDlg& dlg, QWidget* parent) : QWidget(parent), m_dlg(dlg)
{
    setObjectName(QStringLiteral("swatches"));
    setMouseTracking(true);
}

// Room for the full grid plus the margin on both sides: with the defaults, 14 x 2 + 16 x (1 + 11)
// = 220 pixels each way, whatever m_nColors is.
QSize CPaletteSwatches::sizeHint() const
{
    return QSize(m_dlg.m_nLeft * 2 + m_dlg.m_nColumns * (m_dlg.m_nGap + m_dlg.m_nCellWidth),
                 m_dlg.m_nTop * 2 + m_dlg.m_nRows * (m_dlg.m_nGap + m_dlg.m_nCellHeight));
}

void CPaletteSwatches::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Only the first m_nColors entries are painted; with m_nColors at 0 the area stays blank.
    for (int i = 0; i < m_dlg.m_nColors; ++i) m_dlg.DrawSwatch(painter, i);
}

void CPaletteSwatches::mouseMoveEvent(QMouseEvent* event)
{
    m_dlg.OnMouseMove(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

void CPaletteSwatches::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) m_dlg.OnEditPaletteEntry(event->position().toPoint());
    QWidget::mouseDoubleClickEvent(event);
}

CPaletteDlg::CPaletteDlg(QWidget* parent) : CDialog(parent)
{
    setWindowTitle(tr("Palette"));
    auto* main = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    main->addLayout(left, 1);
    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    m_swatches = new CPaletteSwatches(*this, frame);
    frameLayout->addWidget(m_swatches);
    left->addWidget(frame);
    m_readout = new QLabel(QStringLiteral(" I = 0, RGBA = (0,0,0,0)"), this);
    m_readout->setObjectName(QStringLiteral("1009"));
    left->addWidget(m_readout);
    left->addWidget(dlgkit::Check(this, 1008, tr("Edit alpha component")));

    auto* right = new QVBoxLayout;
    main->addLayout(right);
    m_buttons = dlgkit::OkCancel(this, right);
    m_btnLoad = dlgkit::Button(this, 1006, tr("Load ..."));
    m_btnSave = dlgkit::Button(this, 1007, tr("Save ..."));
    right->addWidget(m_btnLoad);
    right->addWidget(m_btnSave);
    QGroupBox* options = dlgkit::Group(this, tr("Load Options"));
    auto* optionsLayout = new QVBoxLayout(options);
    auto* modes = new QButtonGroup(this);
    optionsLayout->addWidget(dlgkit::Radio(options, 1003, tr("Maintain indexes"), modes));
    optionsLayout->addWidget(dlgkit::Radio(options, 1004, tr("Nearest color matching"), modes));
    optionsLayout->addWidget(dlgkit::Radio(options, 1005, tr("Error diffusion dithering"), modes));
    right->addWidget(options);
    right->addStretch(1);

    // The check box is found by its design id; a click reads it into m_bEditAlpha and repaints.
    connect(FindControlAs<QCheckBox>(this, 1008), &QCheckBox::clicked, this, [this] { OnEditAlpha(); });
    connect(m_btnLoad, &QAbstractButton::clicked, this, [this] { OnPaletteLoad(); });
    connect(m_btnSave, &QAbstractButton::clicked, this, [this] { OnPaletteSave(); });
}

void CPaletteDlg::DoDataExchange(CDataExchange* dx) { DDX_Check(dx, 1008, m_bEditAlpha); }

bool CPaletteDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    dlgkit::SetOkCancelIcons(m_buttons);
    dlgkit::SetIcon(m_btnLoad, IDI_ACTION);
    dlgkit::SetIcon(m_btnSave, IDI_ACTION);
    // "Maintain indexes" is checked at every opening, whatever m_nLoadMode held before.
    dlgkit::SetChecked(this, 1003);
    m_nSelectedEntry = -1;
    m_bModified = 0;
    return true;
}

void CPaletteDlg::OnOK()
{
    // Note 4.
    if (dlgkit::IsChecked(this, 1003)) m_nLoadMode = 1;
    // The radios share one exclusive button group, so at most one of these tests holds; with none
    // checked m_nLoadMode keeps its value.
    if (dlgkit::IsChecked(this, 1004)) m_nLoadMode = 2;
    if (dlgkit::IsChecked(this, 1005)) m_nLoadMode = 3;
    CDialog::OnOK();
}

bool CPaletteDlg::SwatchRect(int index, QRect& rect) const
{
    // An index outside 0 to m_nColors - 1, or a grid with no columns, has no rectangle, so
    // DrawSwatch skips it and the modulo below never divides by zero.
    if (index < 0 || index >= m_nColors || m_nColumns <= 0) return false;
    // For example, index 17 of 16 columns is column 1, row 1, placed at (14 + 12, 14 + 12) = (26,
    // 26), 11 by 11 pixels.
    const int column = index % m_nColumns;
    const int row = index / m_nColumns;
    const int left = m_nLeft + column * (m_nGap + m_nCellWidth);
    const int top = m_nTop + row * (m_nGap + m_nCellHeight);
    rect = QRect(QPoint(left, top), QSize(m_nCellWidth, m_nCellHeight));
    return true;
}

int CPaletteDlg::SwatchIndexAt(int row, int column) const
{
    // The column test rejects points right of the last column, which would otherwise wrap into the
    // next row: row 0, column 16 would give entry 16.
    const int index = column + row * m_nColumns;
    return index < m_nColors && column < m_nColumns ? index : -1;
}

int CPaletteDlg::HitTest(QPoint point) const
{
    const int x = point.x() - m_nLeft;
    const int y = point.y() - m_nTop;
    // Needed because integer division truncates toward zero, so x = -5 would give column 0.
    if (x < 0 || y < 0) return -1;
    // Each cell with its trailing gap spans 12 pixels by default: x = 11 (the gap after swatch 0)
    // gives column 0, x = 12 gives column 1.
    return SwatchIndexAt(y / (m_nGap + m_nCellHeight), x / (m_nGap + m_nCellWidth));
}

void CPaletteDlg::DrawSwatch(QPainter& painter, int index) const
{
    QRect rect;
    if (!SwatchRect(index, rect)) return;
    const RgbQuad& q = m_palette[index];
    const QColor fill = m_bEditAlpha ? QColor(q.rgbReserved, q.rgbReserved, q.rgbReserved)
                                     : QColor(q.rgbRed, q.rgbGreen, q.rgbBlue);
    const bool selected = index == m_nSelectedEntry;
    // The selected entry gets a 2-pixel frame in the darker shadow colour; the others a 1-pixel
    // one.
    QPen pen(palette().color(selected ? QPalette::Shadow : QPalette::Dark), selected ? 2 : 1);
    painter.setPen(pen);
    painter.setBrush(fill);
    // Shrinking by one pixel keeps the 1-pixel outline inside the cell, since Qt draws a
    // rectangle's outline one pixel past its right and bottom edges.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

void CPaletteDlg::OnMouseMove(QPoint point)
{
    const int i = HitTest(point);
    // A point that hits no swatch leaves the read-out showing the last entry it showed.
    if (i < 0) return;
    const RgbQuad& q = m_palette[i];
    m_readout->setText(QString::asprintf(" I : %d, RGBA : %d, %d, %d, %d", i, q.rgbRed, q.rgbGreen, q.rgbBlue,
                                         q.rgbReserved));
}

void CPaletteDlg::OnEditPaletteEntry(QPoint point)
{
    const int i = HitTest(point);
    if (i < 0) return;
    RgbQuad& q = m_palette[i];
    // Note 2.
    QColor colour = m_bEditAlpha ? QColor(q.rgbReserved, q.rgbReserved, q.rgbReserved)
                                 : QColor(q.rgbRed, q.rgbGreen, q.rgbBlue);
    // A cancelled chooser leaves the entry, the selection and the modified flag as they were.
    if (!dlgkit::ChooseColor(this, colour)) return;
    if (m_bEditAlpha) {
        q.rgbReserved = uint8_t(colour.red());
    } else {
        q.rgbRed = uint8_t(colour.red());
        q.rgbGreen = uint8_t(colour.green());
        q.rgbBlue = uint8_t(colour.blue());
    }
    // Marks the palette changed and selects the entry so its heavier frame shows after the
    // repaint.
    m_bModified = 1;
    m_nSelectedEntry = i;
    m_swatches->update();
}

void CPaletteDlg::OnEditAlpha()
{
    // Reads the check box into m_bEditAlpha first, since DrawSwatch and OnEditPaletteEntry test
    // the member, not the control.
    UpdateData(true);
    m_swatches->update();
}

void CPaletteDlg::OnPaletteLoad()
{
    QString path;
    if (!dlgkit::PromptForFile(path, true, QStringLiteral("*.pal"), QStringLiteral("pal"), this)) return;
    // Note 3: the file is read into a copy, so a refused file changes nothing.
    RgbQuad loaded[256];
    // Starting from the current entries means any entry the file leaves unread keeps its present
    // colour.
    std::copy(std::begin(m_palette), std::end(m_palette), std::begin(loaded));
    const PaletteReadResult result = ReadPaletteFile(path, loaded, m_nColors);
    switch (result.status) {
    case PaletteFileRead::CannotOpen: return;
    case PaletteFileRead::UnknownContents: AfxMessageBox(tr("Unknown contents!"), MB_OK); return;
    case PaletteFileRead::TooManyColors: AfxMessageBox(tr("Too much colors!"), MB_OK); return;
    case PaletteFileRead::Read: break;
    }
    // The mismatch only warns; the entries read are still applied below.
    if (result.countMismatch) AfxMessageBox(tr("Warning: numcolors doesn't match"), MB_OK);
    std::copy(std::begin(loaded), std::end(loaded), std::begin(m_palette));
    m_bModified = 1;
    m_swatches->update();
}

void CPaletteDlg::OnPaletteSave()
{
    QString path;
    if (!dlgkit::PromptForFile(path, false, QStringLiteral("*.pal"), QStringLiteral("pal"), this)) return;
    WriteRiffPalette(path, m_palette, m_nColors);  // silent either way
}
