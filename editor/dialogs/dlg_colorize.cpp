// dlg_colorize.cpp: CColorizeDlg.
#include "editor/dialogs/dlg_colorize.h"

#include "editor/app/resource.h"
#include "kit/raster_image.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QFormLayout>

// All three mode radios join one button group because they sit in different group boxes, and Qt
// only makes radios exclusive among siblings of one parent; without the group, several modes could
// be checked at once.
CColorizeDlg::CColorizeDlg(QWidget* parent) : CDialog(parent)
{
    setWindowTitle(tr("Colorize"));
    auto* main = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    main->addLayout(left, 1);

    auto* modes = new QButtonGroup(this);
    // The group boxes have no title; the radio in each one names its section.
    QGroupBox* hsl = dlgkit::Group(this, QString());
    auto* hslForm = new QFormLayout(hsl);
    hslForm->addRow(dlgkit::Radio(hsl, 1005, tr("HSL"), modes));
    hslForm->addRow(tr("Hue: [0 : 255]"), dlgkit::Edit(hsl, 1000));
    hslForm->addRow(tr("Saturation: [0 : 255]"), dlgkit::Edit(hsl, 1001));
    hslForm->addRow(tr("Blend: [%]"), dlgkit::Edit(hsl, 1007));
    left->addWidget(hsl);

    QGroupBox* rgb = dlgkit::Group(this, QString());
    auto* rgbForm = new QFormLayout(rgb);
    rgbForm->addRow(dlgkit::Radio(rgb, 1006, tr("RGB"), modes));
    rgbForm->addRow(tr("Red:    [-255 : 255]"), dlgkit::Edit(rgb, 1002));
    rgbForm->addRow(tr("Green: [-255 : 255]"), dlgkit::Edit(rgb, 1003));
    rgbForm->addRow(tr("Blue:    [-255 : 255]"), dlgkit::Edit(rgb, 1004));
    left->addWidget(rgb);

    QGroupBox* solarize = dlgkit::Group(this, QString());
    auto* solarizeForm = new QFormLayout(solarize);
    solarizeForm->addRow(dlgkit::Radio(solarize, 1008, tr("Solarize"), modes));
    solarizeForm->addRow(tr("Lightness [0 : 255]"), dlgkit::Edit(solarize, 1009));
    solarizeForm->addRow(dlgkit::Check(solarize, 1032, tr("Linked colors")));
    left->addWidget(solarize);

    auto* buttons = new QVBoxLayout;
    main->addLayout(buttons);
    m_buttons = dlgkit::OkCancel(this, buttons);
    m_btnColors = dlgkit::Button(this, 3, tr("Colors..."));
    buttons->addWidget(m_btnColors);
    buttons->addStretch(1);
    connect(m_btnColors, &QAbstractButton::clicked, this, [this] { OnColors(); });
}

void CColorizeDlg::DoDataExchange(CDataExchange* dx)
{
    // Note 2.
    DDX_Text(dx, 1000, m_nHue);
    DDX_Text(dx, 1001, m_nSaturation);
    DDX_Text(dx, 1002, m_nRed);
    DDX_Text(dx, 1003, m_nGreen);
    DDX_Text(dx, 1004, m_nBlue);
    DDX_Text(dx, 1007, m_nBlend);
    DDX_Text(dx, 1009, m_nLightness);
}

bool CColorizeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    dlgkit::SetOkCancelIcons(m_buttons);
    dlgkit::SetIcon(m_btnColors, IDI_ACTION);
    // Mode 1 checks HSL, 2 Solarize and any other value RGB; a mode of 7 shows RGB, and OnOK then
    // stores 0.
    dlgkit::SetChecked(this, m_nMode == 1 ? 1005 : m_nMode == 2 ? 1008 : 1006);
    dlgkit::SetChecked(this, 1032, m_bLinked != 0);
    return true;
}

void CColorizeDlg::OnColors()
{
    // Reading the fields first makes the chooser start from what is typed, not from older member
    // values.
    if (!UpdateData(true)) return;  // note 3
    QColor colour;
    if (dlgkit::IsChecked(this, 1005)) {
        // The quad's red, green and blue slots carry hue, saturation and lightness here, with
        // lightness fixed at 128.
        const RgbQuad c = RasterImage::HslToRgb(MakeRgbQuad(m_nHue, m_nSaturation, 128));
        colour = QColor(c.rgbRed, c.rgbGreen, c.rgbBlue);
    } else {
        // The casts keep the low byte of each offset: -1 becomes 255 and 300 becomes 44.
        colour = QColor(uint8_t(m_nRed), uint8_t(m_nGreen), uint8_t(m_nBlue));
    }
    if (!dlgkit::ChooseColor(this, colour)) return;
    const uint8_t r = uint8_t(colour.red());
    const uint8_t g = uint8_t(colour.green());
    const uint8_t b = uint8_t(colour.blue());
    // Hue comes back in rgbRed and saturation in rgbGreen; the lightness slot is not used.
    const RgbQuad hsl = RasterImage::RgbToHsl(MakeRgbQuad(r, g, b));
    m_nHue = hsl.rgbRed;
    m_nSaturation = hsl.rgbGreen;
    m_nRed = r;
    m_nGreen = g;
    m_nBlue = b;
    // The weights add up to 1024, so the shift divides by their sum: white gives 255, and pure red
    // gives 255 x 306 = 78030, >> 10 = 76.
    m_nLightness = uint8_t((r * 306 + g * 601 + b * 117) >> 10);
    // Every field is rewritten, including those of the modes that are not checked.
    UpdateData(false);
}

void CColorizeDlg::OnOK()
{
    // Note 1.
    m_nMode = 0;
    // Mode and the linked flag are not part of DoDataExchange, so they are read from the controls
    // here; with the shared button group at most one of these tests is true.
    if (dlgkit::IsChecked(this, 1005)) m_nMode = 1;
    if (dlgkit::IsChecked(this, 1008)) m_nMode = 2;
    m_bLinked = dlgkit::IsChecked(this, 1032) ? 1 : 0;
    CDialog::OnOK();
}
