// dlg_kit.cpp: the dialog builders of dlg_kit.h.
#include "editor/dialogs/dlg_kit.h"

#include "editor/dialogs/dlg_common.h"

#include "editor/app/file_dialogs.h"
#include "editor/app/resource.h"
#include "editor/framework/dialog_runner.h"
#include "editor/framework/file_names.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QColorDialog>
#include <QCoreApplication>

namespace dlgkit {

// autoDefault is turned off on every builder button, so Enter goes only to the button a dialog
// marks as default (OK in OkCancel), not to whichever button has focus.
CFlatIconButton* Button(QWidget* parent, int id, const QString& text)
{
    CFlatIconButton* button = MakeFlatButton(parent, id, text);
    button->setAutoDefault(false);
    return button;
}

QLineEdit* Edit(QWidget* parent, int id)
{
    return MakeEdit(parent, id);
}

QCheckBox* Check(QWidget* parent, int id, const QString& text)
{
    return MakeCheck(parent, id, text);
}

// The radio joins the group under its own design id, so the group's ids and the dialog's control
// ids are the same numbers.
QRadioButton* Radio(QWidget* parent, int id, const QString& text, QButtonGroup* group)
{
    QRadioButton* radio = MakeRadio(parent, id, text);
    if (group) group->addButton(radio, id);
    return radio;
}

QComboBox* Combo(QWidget* parent, int id, const QStringList& items)
{
    return MakeList(parent, id, items);
}

QGroupBox* Group(QWidget* parent, const QString& title) { return new QGroupBox(title, parent); }

void SetIcon(CFlatIconButton* button, CommandId iconId)
{
    if (button) button->SetIconResource(DialogIcon(iconId), 256, 0, 0);
}

// OK comes first in the layout, then Cancel. Clicks call the dialog's virtual OnOK and OnCancel,
// so a dialog that overrides OnOK (mix, options) does its own reading before the base closes. The
// connections use dlg as their context object, so they end when the dialog does.
OkCancelButtons OkCancel(CDialog* dlg, QBoxLayout* layout)
{
    OkCancelButtons b;
    b.ok = Button(dlg, IDOK, QCoreApplication::translate("Dialogs", "OK"));
    b.cancel = Button(dlg, IDCANCEL, QCoreApplication::translate("Dialogs", "Cancel"));
    b.ok->setDefault(true);
    layout->addWidget(b.ok);
    layout->addWidget(b.cancel);
    QObject::connect(b.ok, &QAbstractButton::clicked, dlg, [dlg] { dlg->OnOK(); });
    QObject::connect(b.cancel, &QAbstractButton::clicked, dlg, [dlg] { dlg->OnCancel(); });
    return b;
}

void SetOkCancelIcons(const OkCancelButtons& buttons)
{
    SetIcon(buttons.ok, IDI_OK);
    SetIcon(buttons.cancel, IDI_CANCEL);
}

bool ChooseColor(QWidget* parent, QColor& colour)
{
    QColorDialog dlg(colour, parent);
    dlg.setOption(QColorDialog::DontUseNativeDialog, true);
    if (DialogRunner::Current().RunModal(dlg) != QDialog::Accepted) return false;
    // A test's answer sets the current colour without the dialog's own accept.
    colour = dlg.selectedColor().isValid() ? dlg.selectedColor() : dlg.currentColor();
    return true;
}

// Example: pattern "*.pal" gives the filters "*.pal (*.pal)" and "*.* (*)", and the first of them
// is selected.
bool PromptForFile(QString& path, bool open, const QString& pattern, const QString& suffix, QWidget* parent)
{
    // The editor's own dialog: names that are not UTF-8 are listed, chosen and checked by their
    // bytes (file_dialogs.h).
    CFileDialog dlg(open, parent);
    dlg.setWindowTitle(open ? QCoreApplication::translate("Dialogs", "Open file")
                            : QCoreApplication::translate("Dialogs", "Save file"));
    const QStringList filters = {pattern + QStringLiteral(" (") + pattern + QLatin1Char(')'),
                                 QStringLiteral("*.* (*)")};
    dlg.setNameFilters(filters);
    dlg.selectNameFilter(filters.first());
    dlg.setDefaultSuffix(suffix);
    // With path "dir/a.pal" the slash is at 3, so the directory becomes the absolute form of
    // "dir/" and the name part is preselected. A path with no slash only preselects the name.
    if (!path.isEmpty()) {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        if (slash >= 0) dlg.setDirectory(AbsoluteFileName(path.left(slash + 1)));
        dlg.selectFile(FileNamePart(path));
    }
    if (DialogRunner::Current().RunModal(dlg) != QDialog::Accepted) return false;
    const QStringList files = dlg.selectedFiles();
    // An accepted dialog that returns no name, or an empty one, counts as cancelled and leaves
    // path unchanged.
    if (files.isEmpty() || files.first().isEmpty()) return false;
    path = files.first();
    return true;
}

// The ids are tested in list order and the first checked one wins. An empty list gives 0.
int CheckedId(QWidget* dialog, std::initializer_list<int> ids)
{
    for (int id : ids)
        if (::IsChecked(dialog, id)) return id;
    return 0;
}

bool IsChecked(QWidget* dialog, int id)
{
    return ::IsChecked(dialog, id);
}

// Checking a button goes straight to setChecked, which clears the others of an exclusive group. A
// missing id does nothing.
void SetChecked(QWidget* dialog, int id, bool on)
{
    auto* button = FindControlAs<QAbstractButton>(dialog, id);
    if (!button) return;
    // Exclusivity is lifted on both the button and its group, and then restored in reverse order,
    // so the group behaves as before on later clicks.
    if (!on && button->autoExclusive()) {
        // An exclusive button cannot be cleared directly.
        button->setAutoExclusive(false);
        QButtonGroup* group = button->group();
        if (group) group->setExclusive(false);
        button->setChecked(false);
        if (group) group->setExclusive(true);
        button->setAutoExclusive(true);
        return;
    }
    button->setChecked(on);
}

}  // namespace dlgkit
