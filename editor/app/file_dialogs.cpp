// file_dialogs.cpp: PromptForImageFile.
#include "editor/app/file_dialogs.h"

#include "editor/app/document_types.h"
#include "editor/framework/dialog_runner.h"

#include <QCoreApplication>
#include <QFileDialog>

void ConfigureImageFileDialog(QFileDialog& dlg, const QString& fileName, bool open, int initialType)
{
    // Note 1.
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setOption(QFileDialog::ReadOnly, false);
    dlg.setWindowTitle(open ? QCoreApplication::translate("FileDialogs", "Open image file")
                            : QCoreApplication::translate("FileDialogs", "Save image file"));
    dlg.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Note 6.
    dlg.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    const QStringList filters = BuildOpenSaveFilter(open);
    dlg.setNameFilters(filters);
    // Note 3.
    const int type = initialType == 0 ? 1 : initialType;
    const int position = TypeToFilterIndex(type, open);
    dlg.selectNameFilter(filters.value(position < 0 ? 0 : position));
    // Note 4.
    dlg.setDefaultSuffix(DefaultExtensionFor(type));
    if (!fileName.isEmpty()) {
        const QFileInfo info(fileName);
        if (!info.path().isEmpty() && info.path() != QLatin1String(".")) dlg.setDirectory(info.absolutePath());
        dlg.selectFile(info.fileName());
    }
}

bool PromptForImageFile(QString& fileName, bool open, int* formatId, QWidget* parent)
{
    QFileDialog dlg(parent);
    ConfigureImageFileDialog(dlg, fileName, open, formatId ? *formatId : 1);
    if (DialogRunner::Current().RunModal(dlg) != QDialog::Accepted) return false;
    const QStringList files = dlg.selectedFiles();
    if (files.isEmpty()) return false;
    fileName = files.first();
    if (formatId) {
        // Note 5: by position, never by text.
        const int position = int(dlg.nameFilters().indexOf(dlg.selectedNameFilter()));
        *formatId = FilterIndexToType(position, open);
    }
    return true;
}
