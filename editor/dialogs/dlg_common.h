// dlg_common.h: the pieces the editor's parameter dialogs are built from.
//
//   DialogIcon        the icons 154 (Cancel), 155 (OK), 156 (other actions) and the text
//                     tool's 152 (OK) and 153 (Cancel)
//   MakeFlatButton    a flat icon button whose objectName is its design id
//   AddOkCancel       OK (1, default, icon 155) and Cancel (2, icon 154) stacked in a column,
//                     wired to the dialog's OnOK and OnCancel
//   MakeEdit, MakeCheck, MakeRadio, MakeList, MakeLabel   controls named by their design ids
//   ReadIntQuiet, ReadNumberQuiet   an edit's value without the validation message (the
//                     change handlers read what the user is still typing)
//   DialogParent      the main window, the parent of every parameter dialog
//   PickColor         the colour chooser (full, any colour), run through the dialog runner
//
// Notes:
//  1. Every control carries its design id as its objectName, so FindControl and the tests
//     find it; the layouts are Qt's, nothing is placed by coordinates.
//  2. The icons take the kit's call with the options 256, 0, 0 (16 x 15 pixels).
#pragma once

#include "editor/framework/afx_ids.h"
#include "editor/framework/data_exchange.h"
#include "editor/framework/flat_icon_button.h"
#include "kit/raster_types.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <cstdint>

class QBoxLayout;

QIcon DialogIcon(CommandId id);

CFlatIconButton* MakeFlatButton(QWidget* parent, int id, const QString& text);

struct OkCancelButtons {
    CFlatIconButton* ok = nullptr;
    CFlatIconButton* cancel = nullptr;
};
// Adds the two buttons to layout (a column, stretch below) without icons; OnInitDialog sets
// them (note 2).
OkCancelButtons AddOkCancel(CDialog* dlg, QBoxLayout* layout, const QString& okText, const QString& cancelText);
// Icon 155 on OK and 154 on Cancel, with the options 256, 0, 0.
void SetOkCancelIcons(const OkCancelButtons& buttons);

QLineEdit* MakeEdit(QWidget* parent, int id, bool readOnly = false);
QCheckBox* MakeCheck(QWidget* parent, int id, const QString& text);
QRadioButton* MakeRadio(QWidget* parent, int id, const QString& text);
QComboBox* MakeList(QWidget* parent, int id, const QStringList& items);
QLabel* MakeLabel(QWidget* parent, const QString& text, QWidget* buddy = nullptr);

// The value of edit id in the dialog, parsed as the data exchange parses it; false (and
// nothing written) when the text is not such a value.
bool ReadIntQuiet(QWidget* dialog, int id, int64_t& value);
bool ReadNumberQuiet(QWidget* dialog, int id, double& value);
// Checks radio button id of the dialog and clears the others of its group.
void SelectRadio(QWidget* dialog, int id);
bool IsChecked(QWidget* dialog, int id);

// The colour chooser starting at colour; on OK colour becomes the chosen one and the result
// is true. Tests answer it through the dialog runner (its currentColor is taken).
bool PickColor(QWidget* parent, ColorRef& colour);
QColor ColorRefToQColor(ColorRef colour);
ColorRef QColorToColorRef(const QColor& colour);

// The application's main window (null before it exists).
QWidget* DialogParent();
