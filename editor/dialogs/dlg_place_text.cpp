// dlg_place_text.cpp: CPlaceTextDlg and the font conversions.
#include "editor/dialogs/dlg_place_text.h"

#include "editor/dialogs/dlg_common.h"
#include "editor/app/resource.h"
#include "editor/framework/dialog_runner.h"
#include "editor/framework/flat_icon_button.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QCoreApplication>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Translations use the "CPlaceTextDlg" context, so these free helpers share the class's strings.
QString Tr(const char* text) { return QCoreApplication::translate("CPlaceTextDlg", text); }


// A ColorRef holds red in its lowest byte, then green, then blue; the top byte is ignored. For
// example, 0x00FF8000 gives red 0, green 128, blue 255.
QColor ColorOf(ColorRef c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
// The QColor's alpha is dropped.
ColorRef ColorRefOf(const QColor& c) { return MakeColorRef(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue())); }

template <typename T>
T* Named(T* widget, int id)
{
    // The design id as decimal text, so controls can be found by id as in note 1.
    widget->setObjectName(QString::number(id));
    return widget;
}

QSlider* MakeSlider(QWidget* parent, int id, int tick, int line, int page, int max)
{
    // Opacity uses ticks every 5, arrow steps of 10 and page steps of 20 up to 100; radius uses
    // ticks every 5, steps of 5 and 10 up to 50.
    auto* s = Named(new QSlider(Qt::Horizontal, parent), id);
    s->setTickPosition(QSlider::TicksBothSides);
    s->setTickInterval(tick);
    s->setSingleStep(line);
    s->setPageStep(page);
    s->setRange(0, max);
    return s;
}

}  // namespace

QFont LogFontToQFont(const LogFont& lf)
{
    QFont f;
    // The face name is read up to its terminating zero.
    f.setFamily(QString::fromStdU16String(std::u16string(lf.lfFaceName)));
    // A negative height is the character height in pixels, a positive one the cell height.
    if (lf.lfHeight != 0) f.setPixelSize(int(std::clamp(std::abs(int64_t(lf.lfHeight)), int64_t(1), int64_t(4096))));
    // A weight of 0 or less means normal (400); others are clamped to Qt's 1 to 1000, so 700 stays
    // bold.
    f.setWeight(QFont::Weight(lf.lfWeight <= 0 ? 400 : std::clamp(lf.lfWeight, 1, 1000)));
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    return f;
}

LogFont QFontToLogFont(const QFont& font, const LogFont& base)
{
    LogFont lf = base;
    // A font set in points has no pixel size (-1), so points are converted at 96 per inch: 12 pt
    // gives 16 pixels.
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : int(std::lround(font.pointSizeF() * 96.0 / 72.0));
    // Stored negative, as a character height, and at least 1 pixel: 16 pixels gives -16.
    lf.lfHeight = -std::max(1, pixels);
    lf.lfWidth = 0;
    lf.lfWeight = int32_t(font.weight());
    lf.lfItalic = font.italic() ? 1 : 0;
    lf.lfUnderline = font.underline() ? 1 : 0;
    lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
    const std::u16string face = font.family().toStdU16String();
    CopyUtf16(lf.lfFaceName, 32, face.c_str());
    return lf;
}

CPlaceTextDlg::CPlaceTextDlg(QWidget* parent) : CDialog(parent)
{
    setObjectName(QStringLiteral("163"));
    setWindowTitle(Tr("Place text to image"));
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    top->addLayout(left, 1);
    left->addWidget(new QLabel(Tr("Text to place:"), this));
    m_editText = Named(new QTextEdit(this), 1000);
    m_editText->setAcceptRichText(false);
    m_editText->setLineWrapMode(QTextEdit::NoWrap);
    left->addWidget(m_editText, 1);

    auto* background = new QGroupBox(Tr("Background"), this);
    auto* grid = new QGridLayout(background);
    m_checkBackground = Named(new QCheckBox(Tr("Text has background"), background), 1002);
    m_btnBackground = Named(new CFlatIconButton(Tr("Color..."), background), 1022);
    grid->addWidget(m_checkBackground, 0, 0, 1, 2);
    grid->addWidget(m_btnBackground, 0, 2);
    m_sliderOpacity = MakeSlider(background, 1023, 5, 10, 20, 100);
    m_sliderRadius = MakeSlider(background, 1024, 5, 5, 10, 50);
    m_labelOpacity = Named(new QLabel(QStringLiteral("0%"), background), 1025);
    m_labelRadius = Named(new QLabel(QStringLiteral("0%"), background), 1026);
    grid->addWidget(new QLabel(Tr("Opacity:"), background), 1, 0);
    grid->addWidget(m_sliderOpacity, 1, 1);
    grid->addWidget(m_labelOpacity, 1, 2);
    grid->addWidget(new QLabel(Tr("Round radius:"), background), 2, 0);
    grid->addWidget(m_sliderRadius, 2, 1);
    grid->addWidget(m_labelRadius, 2, 2);
    left->addWidget(background);

    auto* right = new QVBoxLayout;
    top->addLayout(right);
    auto* ok = Named(new CFlatIconButton(Tr("OK"), this), 1);
    auto* cancel = Named(new CFlatIconButton(Tr("Cancel"), this), 2);
    auto* font = Named(new CFlatIconButton(Tr("Font"), this), 3);
    auto* textColor = Named(new CFlatIconButton(Tr("Color..."), this), 1021);
    ok->SetIconResource(DialogIcon(IDI_TEXT_OK), 256, 0, 0);
    cancel->SetIconResource(DialogIcon(IDI_TEXT_CANCEL), 256, 0, 0);
    font->SetIconResource(DialogIcon(IDI_OK), 256, 0, 0);
    textColor->SetIconResource(DialogIcon(IDI_ACTION), 256, 0, 0);
    m_btnBackground->SetIconResource(DialogIcon(IDI_ACTION), 256, 0, 0);
    ok->setDefault(false);
    for (QPushButton* b : {static_cast<QPushButton*>(ok), static_cast<QPushButton*>(cancel),
                           static_cast<QPushButton*>(font), static_cast<QPushButton*>(textColor)})
        right->addWidget(b);
    auto* alignment = new QGroupBox(Tr("Alignment"), this);
    auto* alignLayout = new QVBoxLayout(alignment);
    m_radioCenter = Named(new QRadioButton(Tr("centered"), alignment), 1003);
    m_radioLeft = Named(new QRadioButton(Tr("to left"), alignment), 1004);
    m_radioRight = Named(new QRadioButton(Tr("to right"), alignment), 1005);
    alignLayout->addWidget(m_radioCenter);
    alignLayout->addWidget(m_radioLeft);
    alignLayout->addWidget(m_radioRight);
    right->addWidget(alignment);
    m_checkAntialias = Named(new QCheckBox(Tr("Antialias"), this), 1038);
    right->addWidget(m_checkAntialias);
    right->addStretch(1);

    // Enter in the text field makes a new line; OK and Cancel are never the default button.
    for (auto* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(font, &QPushButton::clicked, this, [this] { OnFont(); });
    connect(textColor, &QPushButton::clicked, this, [this] { OnPickTextColor(); });
    connect(m_btnBackground, &QPushButton::clicked, this, [this] { OnPickBackgroundColor(); });
    connect(m_checkBackground, &QCheckBox::clicked, this, [this] { OnBackgroundToggle(); });
    connect(m_checkAntialias, &QCheckBox::clicked, this, [this] { OnAntialias(); });
    connect(m_radioCenter, &QRadioButton::clicked, this, [this] { OnAlignCenter(); });
    connect(m_radioLeft, &QRadioButton::clicked, this, [this] { OnAlignLeft(); });
    connect(m_radioRight, &QRadioButton::clicked, this, [this] { OnAlignRight(); });
    // sliderMoved fires only while the thumb is dragged, which is why keyboard steps and channel
    // clicks leave the record alone.
    connect(m_sliderOpacity, &QSlider::sliderMoved, this, [this](int pos) { OnHScroll(m_sliderOpacity, pos); });
    connect(m_sliderRadius, &QSlider::sliderMoved, this, [this](int pos) { OnHScroll(m_sliderRadius, pos); });
}

bool CPlaceTextDlg::OnInitDialog()
{
    // Setting the check state from code emits no clicked signal, so OnBackgroundToggle does not
    // run here.
    m_checkBackground->setChecked(m_params.opaque != 0);
    m_checkAntialias->setChecked(m_params.antialias != 0);
    QString text = QString::fromStdU16String(std::u16string(m_params.text));
    // The record keeps lines as CR LF; the edit field works with single line feeds, and OnOK
    // converts back.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_editText->setPlainText(text);
    // Formatting after the text is set makes the look cover the whole of it.
    ApplyEditLook();
    // Selecting all lets the first keystroke replace the old text.
    m_editText->selectAll();
    m_editText->ensureCursorVisible();
    // Align 0 is left, 2 right, and 1 or any other value centred.
    if (m_params.align == 0) m_radioLeft->setChecked(true);
    else if (m_params.align == 2) m_radioRight->setChecked(true);
    else m_radioCenter->setChecked(true);
    // Note 3: the product in double precision, truncated for the slider, rounded for the label.
    const double percent = double(m_params.opacity) * 100.0;
    m_sliderOpacity->setValue(int(percent));
    m_labelOpacity->setText(QString::asprintf("%.0f%%", percent));
    // The slider clamps to its 0 to 50 range but the label shows the stored value, so a radius of
    // 80 puts the thumb at 50 with "80%" beside it.
    m_sliderRadius->setValue(m_params.roundradius);
    m_labelRadius->setText(QString::asprintf("%d%%", int(m_params.roundradius)));
    // Copies the check boxes into m_bBackground and m_bAntialias.
    UpdateData(true);
    return true;
}

void CPlaceTextDlg::DoDataExchange(CDataExchange* dx)
{
    // These members mirror the check boxes; the record itself is written from the controls in OnOK
    // and the click handlers.
    DDX_Check(dx, 1002, m_bBackground);
    DDX_Check(dx, 1038, m_bAntialias);
}

void CPlaceTextDlg::ApplyEditLook()
{
    // The field previews the text: its font, the text colour on the background colour, and
    // black around it.
    QPalette pal = m_editText->palette();
    pal.setColor(QPalette::Base, Qt::black);
    pal.setColor(QPalette::Text, ColorOf(m_params.fcolor));
    m_editText->setPalette(pal);
    QTextCharFormat format;
    format.setFont(LogFontToQFont(m_params.font));
    format.setForeground(ColorOf(m_params.fcolor));
    format.setBackground(ColorOf(m_params.bcolor));
    // The user's cursor and selection are kept aside while the whole document is reformatted, then
    // restored.
    QTextCursor keep = m_editText->textCursor();
    QTextCursor all(m_editText->document());
    all.select(QTextCursor::Document);
    all.setCharFormat(format);
    // Newly typed characters take the same look.
    m_editText->setCurrentCharFormat(format);
    m_editText->setTextCursor(keep);
}

void CPlaceTextDlg::OnOK()
{
    QString text = m_editText->toPlainText();
    // Note 5: the characters as typed, a line break and a character outside the 16-bit plane
    // one each.
    if (text.toUcs4().size() > kTextBoxMaxCharacters) {
        // Returning before CDialog::OnOK keeps the dialog open and the record unchanged.
        AfxMessageBox(Tr("The text is too long: at most %1 characters fit.").arg(kTextBoxMaxCharacters), MB_OK);
        m_editText->setFocus();
        return;
    }
    // Back to the record's CR LF: "a\nb" becomes "a\r\nb", four UTF-16 units.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const std::u16string units = text.toStdU16String();
    // kTextBoxTextUnits is the room in UTF-16 units, which CR LF pairs and surrogate pairs use
    // more of than the character count checked above.
    CopyUtf16(m_params.text, kTextBoxTextUnits, units.c_str());
    m_params.opaque = m_checkBackground->isChecked() ? 1 : 0;
    m_params.antialias = m_checkAntialias->isChecked() ? 1 : 0;
    CDialog::OnOK();
}

void CPlaceTextDlg::OnFont()
{
    QFontDialog dlg(LogFontToQFont(m_params.font), this);
    if (DialogRunner::Current().RunModal(dlg) == QDialog::Accepted) {
        // When the accepted dialog reports a selected font with no family, the current font is
        // taken instead.
        m_params.font = QFontToLogFont(dlg.selectedFont().family().isEmpty() ? dlg.currentFont() : dlg.selectedFont(),
                                       m_params.font);
        ApplyEditLook();
    }
    // Runs whether or not the font was accepted, re-reading the check boxes.
    UpdateData(true);
}

bool CPlaceTextDlg::PickColor(ColorRef& color)
{
    QColorDialog dlg(ColorOf(color), this);
    // The chooser's custom colours are shared by every QColorDialog, so this dialog's 16 are
    // loaded before and saved after each pick, keeping them across its own picks.
    for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, m_customColors[i]);
    const bool ok = DialogRunner::Current().RunModal(dlg) == QDialog::Accepted;
    for (int i = 0; i < 16; ++i) m_customColors[i] = QColorDialog::customColor(i);
    // Only an accepted pick changes the colour.
    if (ok) color = ColorRefOf(dlg.currentColor());
    return ok;
}

void CPlaceTextDlg::OnPickTextColor()
{
    // The preview is redrawn only when a colour was chosen.
    if (PickColor(m_params.fcolor)) ApplyEditLook();
    UpdateData(true);
}

void CPlaceTextDlg::OnPickBackgroundColor()
{
    if (PickColor(m_params.bcolor)) ApplyEditLook();
    UpdateData(true);
}

void CPlaceTextDlg::OnBackgroundToggle()
{
    const bool on = m_checkBackground->isChecked();
    // The record follows the box at once, not only at OK.
    m_params.opaque = on ? 1 : 0;
    // The colour button, both sliders and both labels are enabled or disabled together with the
    // box.
    for (QWidget* w : {static_cast<QWidget*>(m_btnBackground), static_cast<QWidget*>(m_sliderOpacity),
                       static_cast<QWidget*>(m_sliderRadius), static_cast<QWidget*>(m_labelOpacity),
                       static_cast<QWidget*>(m_labelRadius)})
        w->setEnabled(on);
}

void CPlaceTextDlg::OnAntialias() { m_params.antialias = m_checkAntialias->isChecked() ? 1 : 0; }

void CPlaceTextDlg::OnHScroll(QSlider* slider, int position)
{
    if (slider == m_sliderOpacity) {
        // Computed in double then narrowed: position 29 gives 0.29f, and the label shows it back
        // as "29%".
        m_params.opacity = float(position * 0.01);
        m_labelOpacity->setText(QString::asprintf("%.0f%%", double(m_params.opacity) * 100.0));
    } else if (slider == m_sliderRadius) {
        // The slider's range keeps the position within 0 to 50, so it fits in a byte.
        m_params.roundradius = uint8_t(position);
        m_labelRadius->setText(QString::asprintf("%d%%", position));
    }
}
