// dlg_data_extraction.cpp: CDataExtractionDlg.
#include "editor/dialogs/dlg_data_extraction.h"

#include "editor/document/clipboard_image.h"
#include "editor/app/resource.h"
#include "editor/framework/dialog_runner.h"
#include "editor/framework/raster_qimage.h"
#include "imageops/threshold.h"
#include "kit/alpha_ops.h"
#include "kit/geometry.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMimeData>
#include <QPixmap>

CDataExtractionDlg::CDataExtractionDlg(QWidget* parent) : CDialog(parent)
{
    setWindowTitle(tr("Data Extraction"));
    auto* main = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    main->addLayout(left, 1);

    // The axis edits sit at the corners of the picture.
    auto* picture = new QGridLayout;
    // The grid sets Ymax and its edit in row 0, the picture in row 1 over columns 1 and 2, Ymin in
    // row 2, and the X labels and edits in rows 3 and 4, Xmin in column 1 and Xmax in column 2.
    picture->addWidget(new QLabel(tr("Ymax"), this), 0, 0);
    picture->addWidget(dlgkit::Edit(this, 1003), 0, 1);
    m_picture = new QLabel(this);
    // The picture gets "1031" as its object name, in the same way the helpers name controls by id,
    // so FindControl can reach it.
    m_picture->setObjectName(QStringLiteral("1031"));
    m_picture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The label's fixed size is a few pixels larger than the 150 x 90 image that
    // UpdateDetectionPreview puts in it.
    m_picture->setFixedSize(154, 94);
    m_picture->setAlignment(Qt::AlignCenter);
    picture->addWidget(m_picture, 1, 1, 1, 2);
    picture->addWidget(new QLabel(tr("Ymin"), this), 2, 0);
    picture->addWidget(dlgkit::Edit(this, 1002), 2, 1);
    picture->addWidget(new QLabel(tr("Xmin"), this), 3, 1);
    picture->addWidget(dlgkit::Edit(this, 1001), 4, 1);
    picture->addWidget(new QLabel(tr("Xmax"), this), 3, 2);
    picture->addWidget(dlgkit::Edit(this, 1000), 4, 2);
    left->addLayout(picture);

    QGroupBox* axis = dlgkit::Group(this, tr("Axis"));
    auto* axisLayout = new QVBoxLayout(axis);
    axisLayout->addWidget(dlgkit::Check(axis, 1008, tr("Logarithmic X axis (Log10)")));
    axisLayout->addWidget(dlgkit::Check(axis, 1010, tr("Logarithmic Y axis (Log10)")));
    left->addWidget(axis);

    QGroupBox* detection = dlgkit::Group(this, tr("Data Detection"));
    auto* detectionLayout = new QGridLayout(detection);
    // One button group makes the threshold radio (1037) and the colour radio (1005) exclusive.
    auto* modes = new QButtonGroup(this);
    detectionLayout->addWidget(dlgkit::Radio(detection, 1037, tr("Gray level less than threshold:"), modes), 0, 0);
    detectionLayout->addWidget(dlgkit::Edit(detection, 1035), 0, 1);
    detectionLayout->addWidget(new QLabel(tr("(min=0; max=255)"), detection), 0, 2);
    detectionLayout->addWidget(dlgkit::Radio(detection, 1005, tr("Match color :"), modes), 1, 0);
    m_btnColor = dlgkit::Button(detection, 1036, tr("..."));
    detectionLayout->addWidget(m_btnColor, 1, 1);
    detectionLayout->addWidget(dlgkit::Check(detection, 1039, tr("Preview")), 2, 0);
    left->addWidget(detection);

    QGroupBox* output = dlgkit::Group(this, tr("Output Y Data"));
    auto* outputLayout = new QVBoxLayout(output);
    outputLayout->addWidget(dlgkit::Check(output, 1033, tr("min max")));
    outputLayout->addWidget(dlgkit::Check(output, 1009, tr("average")));
    left->addWidget(output);

    auto* buttons = new QVBoxLayout;
    main->addLayout(buttons);
    m_btnOk = dlgkit::Button(this, IDOK, tr("OK"));
    m_btnProcess = dlgkit::Button(this, 3, tr("Process"));
    // Process, not OK, is the default button, so Enter extracts and copies the data and leaves the
    // dialog open.
    m_btnProcess->setDefault(true);
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnProcess);
    buttons->addStretch(1);

    connect(m_btnOk, &QAbstractButton::clicked, this, [this] { OnOK(); });
    connect(m_btnProcess, &QAbstractButton::clicked, this, [this] { OnProcess(); });
    connect(m_btnColor, &QAbstractButton::clicked, this, [this] { OnPickColor(); });
    // Both detection radios share the handler, which only refreshes the preview.
    for (int id : {1037, 1005})
        connect(FindControlAs<QRadioButton>(this, id), &QRadioButton::clicked, this, [this] { OnDetectionMode(); });
    connect(FindControlAs<QCheckBox>(this, 1039), &QCheckBox::clicked, this, [this] { OnPreview(); });
}

void CDataExtractionDlg::SetSettings(const DataExtractionSettings& s)
{
    // Only fills the members; it must come before the dialog opens, because OnInitDialog is where
    // the members reach the controls.
    m_fYMax = s.yMax;
    m_fYMin = s.yMin;
    m_fXMin = s.xMin;
    m_fXMax = s.xMax;
    m_nThreshold = s.threshold;
    m_crMatch = s.matchColour;
    m_bGrayMode = s.grayMode;
    m_bOutputMinMax = s.outputMinMax;
    m_bOutputAverage = s.outputAverage;
    m_bLogX = s.logX;
    m_bLogY = s.logY;
}

DataExtractionSettings CDataExtractionDlg::Settings() const
{
    // The braces follow the order of DataExtractionSettings, as SetSettings names them: yMax,
    // yMin, xMin, xMax, threshold, colour, then the five flags.
    return {m_fYMax,    m_fYMin,         m_fXMin,          m_fXMax, m_nThreshold, m_crMatch,
            m_bGrayMode, m_bOutputMinMax, m_bOutputAverage, m_bLogX, m_bLogY};
}

void CDataExtractionDlg::DoDataExchange(CDataExchange* dx)
{
    // Only the four bounds and the threshold go through data exchange; the check boxes and radios
    // are read by hand in OnOK and OnProcess.
    DDX_Text(dx, 1003, m_fYMax);
    DDX_Text(dx, 1002, m_fYMin);
    DDX_Text(dx, 1001, m_fXMin);
    DDX_Text(dx, 1000, m_fXMax);
    DDX_Text(dx, 1035, m_nThreshold);
}

bool CDataExtractionDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    dlgkit::SetIcon(m_btnOk, IDI_OK);
    dlgkit::SetIcon(m_btnProcess, IDI_ACTION);
    // Any nonzero flag ticks its box; m_bGrayMode nonzero selects the threshold radio (1037), zero
    // selects the colour radio (1005).
    dlgkit::SetChecked(this, 1009, m_bOutputAverage != 0);
    dlgkit::SetChecked(this, 1033, m_bOutputMinMax != 0);
    dlgkit::SetChecked(this, m_bGrayMode ? 1037 : 1005);
    dlgkit::SetChecked(this, 1008, m_bLogX != 0);
    dlgkit::SetChecked(this, 1010, m_bLogY != 0);
    // Preview is ticked at every opening, whatever it was when the dialog last closed.
    dlgkit::SetChecked(this, 1039);
    const RgbQuad c = ColorRefToRgbQuad(m_crMatch);
    // The colour button shows the match colour as its swatch, built from its red, green and blue.
    m_btnColor->SetSwatchColor(QColor(c.rgbRed, c.rgbGreen, c.rgbBlue));
    m_btnColor->SetTooltipText(tr("click to select a new color"));
    UpdateDetectionPreview();
    UpdateData(false);
    // Connected only now, so that filling the fields does not count as typing.
    connect(FindControlAs<QLineEdit>(this, 1035), &QLineEdit::textChanged, this, [this] { OnThresholdChange(); });
    return true;
}

void CDataExtractionDlg::UpdateDetectionPreview()
{
    // With no source image, or one without pixels, the label keeps whatever it showed last.
    if (!m_pSourceImage || !m_pSourceImage->HasImage()) return;
    // The detection is drawn into this local image, so the source, which is const here, keeps its
    // pixels.
    RasterImage copy(*m_pSourceImage, true, false, false);
    if (dlgkit::IsChecked(this, 1039)) {
        UpdateData(true);  // note 1
        if (dlgkit::IsChecked(this, 1037)) {
            // Threshold mode uses m_nThreshold as just read from edit 1035, or the stored value if
            // that read failed.
            ThresholdLevel(copy, m_nThreshold);
        } else {
            // Colour mode selects the pixels equal to the match colour, turns the selection into
            // the image and inverts it.
            SelectionFillMatchingColor(copy, ColorRefToRgbQuad(m_crMatch), 255);
            SelectionToImage(copy, nullptr);
            copy.Negative();
        }
    }
    // Ticked or not, every path ends at 24 bpp and 150 x 90 before the conversion to a QImage.
    copy.IncreaseBpp(24);
    Resample(copy, 150, 90, 0);
    // The QImage is kept in m_previewBitmap as well as being shown in the label.
    m_previewBitmap = RasterToQImage(copy);
    m_picture->setPixmap(QPixmap::fromImage(m_previewBitmap));
}

void CDataExtractionDlg::OnPickColor()
{
    const RgbQuad c = ColorRefToRgbQuad(m_crMatch);
    QColor colour(c.rgbRed, c.rgbGreen, c.rgbBlue);
    // The chooser opens at the current match colour; when it is cancelled, m_crMatch and the
    // swatch keep their old colour.
    if (dlgkit::ChooseColor(this, colour)) {
        m_crMatch = MakeColorRef(uint8_t(colour.red()), uint8_t(colour.green()), uint8_t(colour.blue()));
        m_btnColor->SetSwatchColor(QColor(colour.red(), colour.green(), colour.blue()));
        update();
    }
    // Note 2.
    dlgkit::SetChecked(this, 1005);
    // The preview is redrawn only while Preview is ticked; otherwise the plain image stays.
    if (dlgkit::IsChecked(this, 1039)) UpdateDetectionPreview();
}

void CDataExtractionDlg::OnThresholdChange()
{
    // Connected only after the fields are filled, so this fires on the user's edits.
    dlgkit::SetChecked(this, 1037);
    if (dlgkit::IsChecked(this, 1039)) UpdateDetectionPreview();
}

void CDataExtractionDlg::OnDetectionMode()
{
    // Switching radios redraws only while Preview is ticked.
    if (dlgkit::IsChecked(this, 1039)) UpdateDetectionPreview();
}

// Runs on every click, so unticking redraws the plain, undetected image.
void CDataExtractionDlg::OnPreview() { UpdateDetectionPreview(); }

void CDataExtractionDlg::OnOK()
{
    // The five flags are stored as 0 or 1 from the controls' current states before the base OK
    // ends the dialog.
    m_bOutputAverage = dlgkit::IsChecked(this, 1009) ? 1 : 0;
    m_bOutputMinMax = dlgkit::IsChecked(this, 1033) ? 1 : 0;
    m_bGrayMode = dlgkit::IsChecked(this, 1037) ? 1 : 0;
    m_bLogX = dlgkit::IsChecked(this, 1008) ? 1 : 0;
    m_bLogY = dlgkit::IsChecked(this, 1010) ? 1 : 0;
    CDialog::OnOK();
}

void CDataExtractionDlg::OnProcess()
{
    // Note 3.
    if (!m_pSourceImage) {
        // The null check comes before any field is read, so there is no field message for a
        // missing image.
        AfxMessageBox(tr("null image pointer!!!"), MB_OK);
        return;
    }
    // A field that fails to parse stops here, before the image checks.
    if (!UpdateData(true)) return;
    if (m_pSourceImage->Width() <= 0 || m_pSourceImage->Height() <= 0 || !m_pSourceImage->HasImage()) {
        AfxMessageBox(tr("empty image!!!"), MB_OK);
        return;
    }
    // Starts from the members just read, then replaces the flags with the current check states, so
    // the remembered members change only through OK.
    DataExtractionSettings s = Settings();
    s.outputMinMax = dlgkit::IsChecked(this, 1033) ? 1 : 0;
    s.outputAverage = dlgkit::IsChecked(this, 1009) ? 1 : 0;
    s.grayMode = dlgkit::IsChecked(this, 1037) ? 1 : 0;
    s.logX = dlgkit::IsChecked(this, 1008) ? 1 : 0;
    s.logY = dlgkit::IsChecked(this, 1010) ? 1 : 0;
    // For example, Xmin 0 with a logarithmic X axis is refused, while Xmin 0.01 and Xmax 100 pass.
    if (s.logX && (s.xMin <= 0.0f || s.xMax <= 0.0f)) {
        AfxMessageBox(tr("Logarithmic X axis must have both Xmin and Xmax greater than zero\n(values are real, not "
                         "logarithimic. Example: use '0.01', not '-2')"),
                      MB_OK);
        return;
    }
    if (s.logY && (s.yMin <= 0.0f || s.yMax <= 0.0f)) {
        AfxMessageBox(tr("Logarithmic Y axis must have both Ymin and Ymax greater than zero\n(values are real, not "
                         "logarithimic. Example: use '0.01', not '-2')"),
                      MB_OK);
        return;
    }
    // The extraction reads the source image itself, not the 150 x 90 preview.
    const ExtractedData data = ExtractCurveData(*m_pSourceImage, s);
    auto* text = new QMimeData;
    text->setText(data.text);
    // The same English text in every language.
    if (!PutOnClipboard(text)) AfxMessageBox(QStringLiteral("Unable to set Clipboard data"), MB_OK);
    // The count message follows either way, after the clipboard failure message if there was one.
    AfxMessageBox(tr("%1 points saved to clipboard").arg(data.count), MB_OK);
}
