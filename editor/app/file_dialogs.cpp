// file_dialogs.cpp: PromptForImageFile.
#include "editor/app/file_dialogs.h"

#include "editor/app/document_types.h"
#include "editor/framework/dialog_runner.h"
#include "editor/framework/file_names.h"

#include <QCoreApplication>
#include <QFileDialog>

void ConfigureImageFileDialog(QFileDialog& dlg, const QString& fileName, bool open, int initialType,
                              const FolderAlias* folder)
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
        // Note 7.
        const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
        if (slash >= 0) dlg.setDirectory(folder ? folder->Path() : AbsoluteFileName(fileName.left(slash + 1)));
        dlg.selectFile(FileNamePart(fileName));
    }
}

bool PromptForImageFile(QString& fileName, bool open, int* formatId, QWidget* parent)
{
    QFileDialog dlg(parent);
    // Note 7: the folder by a name Qt can use, mapped back afterwards.
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    const FolderAlias folder(slash >= 0 ? AbsoluteFileName(fileName.left(slash + 1)) : QString());
    ConfigureImageFileDialog(dlg, fileName, open, formatId ? *formatId : 1, slash >= 0 ? &folder : nullptr);
    if (DialogRunner::Current().RunModal(dlg) != QDialog::Accepted) return false;
    const QStringList files = dlg.selectedFiles();
    if (files.isEmpty()) return false;
    fileName = folder.Restore(files.first());
    if (formatId) {
        // Note 5: by position, never by text.
        const int position = int(dlg.nameFilters().indexOf(dlg.selectedNameFilter()));
        *formatId = FilterIndexToType(position, open);
    }
    return true;
}
