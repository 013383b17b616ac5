// dlg_combine.cpp: CCombineDlg.
#include "editor/dialogs/dlg_combine.h"

#include "editor/document/pictrel_doc.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>

namespace {

// Index i in these arrays is the same row: first, second, third channel, then alpha.
constexpr int kSourceIds[4] = {1010, 1011, 1012, 1013};
constexpr int kKindIds[4] = {1014, 1018, 1019, 1020};
// Indexes into the kind list, whose order is gray, red, green, blue.
constexpr int kInitialKinds[4] = {1, 2, 3, 0};

CPictrelDoc* DocOf(const QComboBox* list)
{
    // Each item's data is the document pointer stored as an integer; "(None)" stores 0, which
    // gives null.
    return reinterpret_cast<CPictrelDoc*>(list->currentData().value<quintptr>());
}

}  // namespace

CCombineDlg::CCombineDlg(const QList<CPictrelDoc*>& documents, QWidget* parent)
    : CDialog(parent), m_documents(documents)
{
    setWindowTitle(tr("Combine"));
    auto* main = new QHBoxLayout(this);
    auto* grid = new QGridLayout;
    main->addLayout(grid, 1);
    const QString labels[4] = {tr("Red / H /  Y /  X channel source:"), tr("Green / S / U /  I /  Y channel source:"),
                               tr("Blue / L /  V / Q /  Z channel source:"), tr("Alpha channel source:")};
    const QStringList kinds = {tr("gray"), tr("red"), tr("green"), tr("blue")};
    // The four kind lists all have the same four entries, so a list index is the kind code itself.
    for (int i = 0; i < 4; ++i) {
        m_source[i] = dlgkit::Combo(this, kSourceIds[i]);
        m_kind[i] = dlgkit::Combo(this, kKindIds[i], kinds);
        grid->addWidget(new QLabel(labels[i], this), i, 0);
        grid->addWidget(m_source[i], i, 1);
        grid->addWidget(m_kind[i], i, 2);
    }
    m_colorSpace = dlgkit::Combo(this, 1015,
                                 {QStringLiteral("RGB"), QStringLiteral("HSL"), QStringLiteral("YUV"),
                                  QStringLiteral("YIQ"), QStringLiteral("XYZ")});
    grid->addWidget(new QLabel(tr("Color Space"), this), 4, 0);
    grid->addWidget(m_colorSpace, 4, 1);
    auto* buttons = new QVBoxLayout;
    main->addLayout(buttons);
    m_buttons = dlgkit::OkCancel(this, buttons);
    buttons->addStretch(1);
}

bool CCombineDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    dlgkit::SetOkCancelIcons(m_buttons);
    // Note 1.
    m_source[3]->addItem(tr("(None)"), QVariant::fromValue<quintptr>(0));
    for (CPictrelDoc* doc : m_documents)
        for (QComboBox* list : m_source) list->addItem(doc->GetTitle(), QVariant::fromValue(quintptr(doc)));
    // With no documents the channel lists stay empty and their current index remains -1.
    for (QComboBox* list : m_source) list->setCurrentIndex(0);
    // Note 2.
    for (int i = 0; i < 4; ++i) m_kind[i]->setCurrentIndex(kInitialKinds[i]);
    m_colorSpace->setCurrentIndex(0);
    return true;
}

void CCombineDlg::OnOK()
{
    for (int i = 0; i < 4; ++i) {
        // An index of -1 (empty list) gives a null source instead of reading item data.
        m_pSourceDoc[i] = m_source[i]->currentIndex() < 0 ? nullptr : DocOf(m_source[i]);
        m_nChannelKind[i] = m_kind[i]->currentIndex();
    }
    // The list order matches the colour space codes, so the index is stored as the code.
    m_nColorSpace = m_colorSpace->currentIndex();
    CDialog::OnOK();
}
