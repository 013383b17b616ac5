// dlg_mix.cpp: CMixDlg.
#include "editor/dialogs/dlg_mix.h"

#include "editor/document/pictrel_doc.h"
#include "editor/framework/raster_qimage.h"
#include "kit/alpha_ops.h"
#include "kit/geometry.h"
#include "kit/mix.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>

namespace {

// The array order is the order of the OpType list, so index 0, "OpAvg", is where the list starts.
// The code becomes the item's data.
struct OpItem {
    const char* text;
    int code;
};
constexpr OpItem kOps[] = {{"OpAvg", kOpAvg},         {"OpAdd", kOpAdd},         {"OpAnd", kOpAnd},
                           {"OpXor", kOpXor},         {"OpOr", kOpOr},           {"OpScreen", kOpScreen},
                           {"OpMask", kOpMask},       {"OpSrcCopy", kOpSrcCopy}, {"OpDstCopy", kOpDstCopy},
                           {"OpSub", kOpSub},         {"OpSrcBlend", kOpSrcBlend}, {"OpBlendAlpha", kOpBlendAlpha}};

// OnInitDialog stores each document pointer in the item data as an integer, and it is cast back
// here. With no current item the result is null.
CPictrelDoc* DocOf(const QComboBox* list)
{
    return list->currentIndex() < 0 ? nullptr : reinterpret_cast<CPictrelDoc*>(list->currentData().value<quintptr>());
}

// Note 3: the image of a document that may be read now.
RasterImage* ReadableImage(CPictrelDoc* doc)
{
    return doc && !doc->IsBusy() && doc->m_pImage && doc->m_pImage->HasImage() ? doc->m_pImage : nullptr;
}

}  // namespace

// The constructor only builds the controls. The lists are filled and every member is reset in
// OnInitDialog, so each opening starts afresh.
CMixDlg::CMixDlg(const QList<CPictrelDoc*>& documents, QWidget* parent) : CDialog(parent), m_documents(documents)
{
    setWindowTitle(tr("Mix"));
    auto* main = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    main->addLayout(left, 1);
    auto* form = new QFormLayout;
    m_dst = dlgkit::Combo(this, 1027);
    m_src = dlgkit::Combo(this, 1028);
    m_op = dlgkit::Combo(this, 1029);
    form->addRow(tr("Dst :"), m_dst);
    form->addRow(tr("Src :"), m_src);
    form->addRow(tr("OpType :"), m_op);
    left->addLayout(form);
    QGroupBox* options = dlgkit::Group(this, tr("Source options"));
    auto* optionsForm = new QFormLayout(options);
    optionsForm->addRow(tr("X offset :"), dlgkit::Edit(options, 1000));
    optionsForm->addRow(tr("Y offset :"), dlgkit::Edit(options, 1001));
    optionsForm->addRow(dlgkit::Check(options, 1002, tr("Mix alpha channel")));
    left->addWidget(options);
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("1031"));
    m_picture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The picture is at least 204 by 204, a little more than the 200-pixel largest side of a
    // preview thumbnail.
    m_picture->setMinimumSize(204, 204);
    m_picture->setAlignment(Qt::AlignCenter);
    left->addWidget(m_picture);
    auto* refresh = new QPushButton(tr("Refresh Preview"), this);
    refresh->setObjectName(QStringLiteral("1030"));
    refresh->setAutoDefault(false);
    left->addWidget(refresh);

    auto* buttons = new QVBoxLayout;
    main->addLayout(buttons);
    m_buttons = dlgkit::OkCancel(this, buttons);
    buttons->addStretch(1);
    connect(refresh, &QPushButton::clicked, this, [this] { OnRefreshPreview(); });
}

namespace {

// The preview's offset: the offset times the scale in single precision, truncated. Near the
// ends of an int the product lies beyond what an int holds (INT_MAX becomes 2^31 as a float):
// it is held at the ends of the int range.
int32_t PreviewOffset(int32_t offset, float scale)
{
    // Example: offset 100 at scale 0.25 gives 25. An offset of -3 at scale 0.5 gives -1.5, which
    // is cut toward zero to -1. 2147483520 is the largest float below 2^31.
    const float v = float(offset) * scale;
    return int32_t(std::clamp(v, -2147483648.0f, 2147483520.0f));
}

}  // namespace

// Only the two offset edits and the alpha check are exchanged. RefreshPreview reads the three
// lists directly.
void CMixDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, 1000, m_nXOffset);
    DDX_Text(dx, 1001, m_nYOffset);
    DDX_Check(dx, 1002, m_bMixAlpha);
}

bool CMixDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_previewBitmap = QImage();
    m_fPreviewScale = 1.0f;
    m_nXOffset = m_nYOffset = 0;
    m_pSrcDoc = m_pDstDoc = nullptr;
    m_nOpType = 0;
    m_bMixAlpha = 0;
    dlgkit::SetOkCancelIcons(m_buttons);
    // Note 1.
    for (CPictrelDoc* doc : m_documents) {
        m_src->addItem(doc->GetTitle(), QVariant::fromValue(quintptr(doc)));
        m_dst->addItem(doc->GetTitle(), QVariant::fromValue(quintptr(doc)));
    }
    m_src->setCurrentIndex(0);
    // With a single document, both lists start on that same document.
    m_dst->setCurrentIndex(m_dst->count() > 1 ? 1 : 0);
    for (const OpItem& op : kOps) m_op->addItem(QString::fromLatin1(op.text), op.code);
    m_op->setCurrentIndex(0);
    // These connections are made after the lists are filled and positioned, so the selection
    // changes made while filling start no refresh.
    for (QComboBox* list : {m_dst, m_src, m_op})
        connect(list, &QComboBox::currentIndexChanged, this, [this] { OnRefreshPreview(); });
    // RefreshPreview is called without reading the fields, so the first preview uses the zero
    // offsets and the unchecked alpha set just above.
    RefreshPreview();
    return true;
}

void CMixDlg::OnRefreshPreview()
{
    // The result of UpdateData is not checked: after a failed read, RefreshPreview still runs with
    // the stored values.
    UpdateData(true);  // note 4
    RefreshPreview();
}

void CMixDlg::RefreshPreview()
{
    // The public document and operation members are read again from the lists on every refresh, so
    // after OK they hold what the lists show.
    m_pSrcDoc = DocOf(m_src);
    m_pDstDoc = DocOf(m_dst);
    m_nOpType = m_op->currentIndex() < 0 ? 0 : m_op->currentData().toInt();
    // If either list has no current item, nothing is drawn and the picture keeps its last pixmap.
    if (!m_pSrcDoc || !m_pDstDoc) return;
    MakePreviewThumbnails(ReadableImage(m_pSrcDoc), ReadableImage(m_pDstDoc));
    // Note 2.
    RasterImage preview(m_dstThumb, true, true, true);
    Mix(preview, m_srcThumb, m_nOpType, PreviewOffset(m_nXOffset, m_fPreviewScale),
        PreviewOffset(m_nYOffset, m_fPreviewScale), m_bMixAlpha != 0);
    if (m_bMixAlpha) {
        preview.SetTransparentColor(MakeRgbQuad(255, 255, 255));
        StripAlpha(preview);
    }
    m_previewBitmap = RasterToQImage(preview);
    // A result that still has alpha is converted to RGB32, so the label shows it without
    // transparency.
    if (m_previewBitmap.hasAlphaChannel()) m_previewBitmap = m_previewBitmap.convertToFormat(QImage::Format_RGB32);
    m_picture->setPixmap(QPixmap::fromImage(m_previewBitmap));
}

// Only the destination's larger side sets the scale. Example: a destination of 800x600 gives
// 200/800 = 0.25, so a 400x300 source becomes 100x75. A 150x100 destination gives 1, so nothing is
// enlarged.
void CMixDlg::MakePreviewThumbnails(RasterImage* source, RasterImage* destination)
{
    if (!source || !destination) return;
    const int32_t larger = std::max(destination->Width(), destination->Height());
    m_fPreviewScale = std::min(1.0f, 200.0f / float(larger));
    auto scaled = [this](int32_t v) { return int32_t(float(v) * m_fPreviewScale); };
    Resample(*source, scaled(source->Width()), scaled(source->Height()), 1, &m_srcThumb);
    Resample(*destination, scaled(destination->Width()), scaled(destination->Height()), 1, &m_dstThumb);
}

void CMixDlg::OnOK()
{
    // The lists are read once more so the document and operation members are current before the
    // base OnOK closes the dialog. The offsets stay as last stored.
    RefreshPreview();
    CDialog::OnOK();
}
