// dlg_common.cpp: the shared pieces of the parameter dialogs.
#include "editor/dialogs/dlg_common.h"

#include "editor/app/pictrel_app.h"
#include "editor/app/resource.h"
#include "editor/framework/dialog_runner.h"
#include "editor/framework/frames.h"
#include "editor/framework/number_text.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QColorDialog>

#include <string_view>

// Dialogs get no parent when there is no application object or it has no main window.
QWidget* DialogParent()
{
    CPictrelApp* app = theApp();
    return app ? app->m_pMainWnd : nullptr;
}

QIcon DialogIcon(CommandId id)
{
    // An id not listed falls back to the action icon.
    switch (id) {
    case IDI_TEXT_OK: return QIcon(QStringLiteral(":/pictrel/icons/text_ok.png"));
    case IDI_TEXT_CANCEL: return QIcon(QStringLiteral(":/pictrel/icons/text_cancel.png"));
    case IDI_OK: return QIcon(QStringLiteral(":/pictrel/icons/ok.png"));
    case IDI_CANCEL: return QIcon(QStringLiteral(":/pictrel/icons/cancel.png"));
    default: return QIcon(QStringLiteral(":/pictrel/icons/action.png"));
    }
}

CFlatIconButton* MakeFlatButton(QWidget* parent, int id, const QString& text)
{
    auto* button = new CFlatIconButton(text, parent);
    // The id becomes the object name, as in each Make helper here, so controls can later be found
    // by number.
    button->setObjectName(QString::number(id));
    return button;
}

OkCancelButtons AddOkCancel(CDialog* dlg, QBoxLayout* layout, const QString& okText, const QString& cancelText)
{
    OkCancelButtons b;
    b.ok = MakeFlatButton(dlg, IDOK, okText);
    b.cancel = MakeFlatButton(dlg, IDCANCEL, cancelText);
    // OK is the default, so Enter presses it; Cancel is not auto-default, so having focus does not
    // make it take Enter.
    b.ok->setDefault(true);
    b.ok->setAutoDefault(true);
    b.cancel->setAutoDefault(false);
    layout->addWidget(b.ok);
    layout->addWidget(b.cancel);
    // The stretch after the two buttons keeps them together at the start of the layout.
    layout->addStretch(1);
    // Clicks call the dialog's virtual OnOK and OnCancel, so a dialog's own overrides run.
    QObject::connect(b.ok, &QAbstractButton::clicked, dlg, [dlg] { dlg->OnOK(); });
    QObject::connect(b.cancel, &QAbstractButton::clicked, dlg, [dlg] { dlg->OnCancel(); });
    return b;
}

void SetOkCancelIcons(const OkCancelButtons& buttons)
{
    // Each button is checked for null, so a struct holding only one button is accepted.
    if (buttons.ok) buttons.ok->SetIconResource(DialogIcon(IDI_OK), 256, 0, 0);
    if (buttons.cancel) buttons.cancel->SetIconResource(DialogIcon(IDI_CANCEL), 256, 0, 0);
}

QLineEdit* MakeEdit(QWidget* parent, int id, bool readOnly)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(id));
    if (readOnly) {
        edit->setReadOnly(true);
        edit->setAlignment(Qt::AlignCenter);
    }
    return edit;
}

QCheckBox* MakeCheck(QWidget* parent, int id, const QString& text)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::number(id));
    return box;
}

QRadioButton* MakeRadio(QWidget* parent, int id, const QString& text)
{
    auto* radio = new QRadioButton(text, parent);
    radio->setObjectName(QString::number(id));
    return radio;
}

QComboBox* MakeList(QWidget* parent, int id, const QStringList& items)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::number(id));
    // Not editable, so only the listed items can be chosen.
    list->setEditable(false);
    list->addItems(items);
    return list;
}

QLabel* MakeLabel(QWidget* parent, const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text, parent);
    if (buddy) label->setBuddy(buddy);
    return label;
}

bool ReadIntQuiet(QWidget* dialog, int id, int64_t& value)
{
    auto* edit = FindControlAs<QLineEdit>(dialog, id);
    // False when no edit has that id or its text does not parse as an integer.
    return edit && ParseDdxInt(edit->text(), value);
}

// The edits read here all hold float members: the value is read as a float field reads it
// (finite, within the float range), so the caller's conversion to float is exact.
bool ReadNumberQuiet(QWidget* dialog, int id, double& value)
{
    auto* edit = FindControlAs<QLineEdit>(dialog, id);
    // Surrounding spaces are dropped; characters outside Latin-1 become '?' in the conversion.
    const QByteArray text = edit ? edit->text().trimmed().toLatin1() : QByteArray();
    float f = 0;
    if (!edit || !ParseDialogFloat(std::string_view(text.constData(), size_t(text.size())), f)) return false;
    // value is only assigned on success, so a failed read leaves the caller's number as it was.
    value = f;
    return true;
}

void SelectRadio(QWidget* dialog, int id)
{
    auto* radio = FindControlAs<QRadioButton>(dialog, id);
    if (!radio) return;
    // Radios that share a parent are exclusive in Qt; those in a button group through it.
    radio->setChecked(true);
}

bool IsChecked(QWidget* dialog, int id)
{
    auto* button = FindControlAs<QAbstractButton>(dialog, id);
    return button && button->isChecked();
}

QColor ColorRefToQColor(ColorRef colour)
{
    // 0x00336699 gives red 0x99, green 0x66 and blue 0x33; the top byte is ignored.
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

ColorRef QColorToColorRef(const QColor& colour)
{
    // QColor's components are 0 to 255, so the byte casts lose nothing.
    return MakeColorRef(uint8_t(colour.red()), uint8_t(colour.green()), uint8_t(colour.blue()));
}

bool PickColor(QWidget* parent, ColorRef& colour)
{
    QColorDialog dlg(ColorRefToQColor(colour), parent);
    // Qt's own chooser: the full dialog with any colour, on every desktop alike.
    dlg.setOption(QColorDialog::DontUseNativeDialog, true);
    // Any result other than Accepted leaves colour unchanged and returns false.
    if (DialogRunner::Current().RunModal(dlg) != QDialog::Accepted) return false;
    colour = QColorToColorRef(dlg.currentColor());
    return true;
}
