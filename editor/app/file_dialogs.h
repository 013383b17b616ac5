// file_dialogs.h: the editor's own Open and Save As dialogs, built from the DocumentTypeTable.
//
//   PromptForImageFile   shows the open or save dialog; true when OK was pressed
//   ConfigureImageFileDialog  sets up a dialog as PromptForImageFile does (tests inspect it)
//
// Notes:
//  1. The dialog is Qt's own (not the desktop's), so the initial filter, the default suffix
//     and the chosen filter's position behave the same everywhere; filters match
//     case-insensitively ("scan.TIF" shows under "TIF files").
//  2. Title "Open image file" / "Save image file".
//  3. Initial type: the given format id, or 1 (BMP) when none is given or it is 0; the
//     initial filter is that type's row among the offered ones (the first row when the type
//     is not offered).
//  4. Default suffix: the three letters after "*." of the initial type's pattern, appended
//     by the dialog to a name typed without extension.
//  5. When OK was pressed and a format id was passed, it receives the format id of the
//     chosen filter's row (-1 for "Supported files").
//  6. The save dialog asks before replacing an existing file; the open dialog accepts only
//     existing files.
//  7. The dialog starts in the folder of the name given, also when that folder's name is
//     not UTF-8: Qt is given an alias of it (file_names.h, FolderAlias) and the chosen name
//     comes back with the folder's own bytes.
#pragma once

#include <QString>

class FolderAlias;
class QFileDialog;
class QWidget;

bool PromptForImageFile(QString& fileName, bool open, int* formatId, QWidget* parent = nullptr);
// folder: the alias of fileName's folder (note 7), or null to use the folder's name as it is.
void ConfigureImageFileDialog(QFileDialog& dlg, const QString& fileName, bool open, int initialType,
                              const FolderAlias* folder = nullptr);
