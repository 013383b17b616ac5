// dlg_kit.h: small builders for the parameter dialogs of the channel, tone, palette, filter,
// FFT, mix, extraction, compression and options commands.
//
//   dlgkit::Button     a flat icon button named by its design id
//   dlgkit::Edit, Check, Radio, Combo, Group   controls named by their design ids
//   dlgkit::SetIcon    icon 155 (OK), 154 (Cancel) or 156 (other actions), options 256, 0, 0
//   dlgkit::OkCancel   OK (1) and Cancel (2) wired to the dialog's OnOK and OnCancel
//   dlgkit::ChooseColor   the colour chooser in its full form, run through the dialog runner
//   dlgkit::PromptForFile the open or save dialog of one extension ("*.pal", "*.dat")
//   dlgkit::CheckedId  which radio button of a list is checked
//
// Notes:
//  1. Every control carries its design id as its objectName, so FindControl and the tests
//     find it; the layouts are Qt's, nothing is placed by coordinates.
//  2. Radio buttons that form one group share a QButtonGroup, so groups that sit in the same
//     box stay independent of each other.
//  3. The colour and file dialogs are Qt's own (not the desktop's), run modally through the
//     DialogRunner, so tests answer them like any other dialog.
#pragma once

#include "editor/framework/afx_ids.h"
#include "editor/framework/data_exchange.h"
#include "editor/framework/flat_icon_button.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

#include <initializer_list>

class QBoxLayout;
class QButtonGroup;

namespace dlgkit {

CFlatIconButton* Button(QWidget* parent, int id, const QString& text);
QLineEdit* Edit(QWidget* parent, int id);
QCheckBox* Check(QWidget* parent, int id, const QString& text);
// Note 2: group may be null (the radio is then exclusive with its siblings only).
QRadioButton* Radio(QWidget* parent, int id, const QString& text, QButtonGroup* group);
QComboBox* Combo(QWidget* parent, int id, const QStringList& items = {});
QGroupBox* Group(QWidget* parent, const QString& title);

// iconId: IDI_OK (155), IDI_CANCEL (154) or IDI_ACTION (156).
void SetIcon(CFlatIconButton* button, CommandId iconId);

struct OkCancelButtons {
    CFlatIconButton* ok = nullptr;
    CFlatIconButton* cancel = nullptr;
};
OkCancelButtons OkCancel(CDialog* dlg, QBoxLayout* layout);
void SetOkCancelIcons(const OkCancelButtons& buttons);

// Note 3. colour is the starting colour and, after OK, the chosen one.
bool ChooseColor(QWidget* parent, QColor& colour);

// Note 3. Title "Open file" or "Save file"; filters "<pattern>" then "*.*", the first
// selected; default suffix; the open dialog takes only existing files, the save dialog asks
// before replacing one. path is the initial and the chosen name.
bool PromptForFile(QString& path, bool open, const QString& pattern, const QString& suffix,
                   QWidget* parent);

// The id of the checked one of the radio buttons ids (0 when none is checked).
int CheckedId(QWidget* dialog, std::initializer_list<int> ids);
bool IsChecked(QWidget* dialog, int id);
// Checks button id; with a group, its other buttons clear.
void SetChecked(QWidget* dialog, int id, bool on = true);

}  // namespace dlgkit
