// file_dialogs.h: the editor's own Open and Save As dialogs.
//
//   CFileDialog          the open or save dialog of the editor: a folder's files listed and
//                        chosen by their own bytes, whatever their encoding
//   PromptForImageFile   shows the image open or save dialog (DocumentTypeTable); true on OK
//   ConfigureImageFileDialog  sets up a dialog as PromptForImageFile does (tests inspect it)
//
// Notes:
//  1. The dialog is the program's own, not the desktop's nor Qt's: Qt names files by
//     QFile::encodeName and decodeName, which cannot carry a name that is not UTF-8
//     (file_names.h, note 3), so Qt's dialog neither lists such a file nor finds it to ask
//     before replacing it. Here every name is kept in the text form of file_names.h and
//     reaches the file system only through NativeFileName: the list, the "Look in" folders,
//     Up, New Folder, the replace question and the chosen name all work on the bytes.
//  2. A byte outside UTF-8 is shown as the Latin-1 character of that value ("caf\xE9" shows
//     as café); a listed name chosen and left as shown keeps its bytes, a typed name is the
//     UTF-8 of what was typed.
//  3. The list: the folder's sub-folders first, then its files that match the chosen filter
//     (case-insensitively: "scan.TIF" shows under "TIF files"), each sorted by shown name
//     without regard to case; names beginning with a dot are hidden. A folder chosen (double
//     click, or its name typed and OK) is entered.
//  4. OK in the save dialog: a name without '.' gets the default suffix; when a file of the
//     resulting name exists (by its bytes; also a link, whose file is what is replaced), the
//     dialog asks "<name> already exists.\nDo you want to replace it?" (Yes/No) and stays
//     open on No. OK in the open dialog takes only an existing file and says "<name>\nFile
//     not found.\nPlease verify the correct file name was given." otherwise. Both questions go
//     through the dialog runner, captioned with the dialog's title.
//  5. Image dialogs: title "Open image file" / "Save image file"; initial type the given
//     format id, or 1 (BMP) when none is given or it is 0; the initial filter is that type's
//     row among the offered ones (the first row when the type is not offered); the default
//     suffix is the three letters after "*." of the initial type's pattern.
//  6. When OK was pressed and a format id was passed, it receives the format id of the
//     chosen filter's row (-1 for "Supported files").
//  7. The dialog starts in the folder of the name given (the working folder for a name
//     without one), also when that folder's name is not UTF-8.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QToolButton;

class CFileDialog : public QDialog {
    Q_OBJECT
public:
    explicit CFileDialog(bool open, QWidget* parent = nullptr);
    bool IsOpenDialog() const { return m_open; }

    // Filters "Description (*.a *.b)"; the chosen one decides which files are listed.
    void setNameFilters(const QStringList& filters);
    QStringList nameFilters() const { return m_filters; }
    void selectNameFilter(const QString& filter);
    QString selectedNameFilter() const;
    // Note 4.
    void setDefaultSuffix(const QString& suffix) { m_suffix = suffix; }
    QString defaultSuffix() const { return m_suffix; }
    // The folder shown, absolute, in the text form of file_names.h.
    void setDirectory(const QString& folder);
    QString directory() const { return m_folder; }
    // A name in the folder shown, or a full path (whose folder is then shown).
    void selectFile(const QString& name);
    // The chosen file as a full path in the text form (note 4's suffix added); empty when no
    // name is given.
    QStringList selectedFiles() const;

    // What the list shows (note 3), by name in the text form, a folder's with '/' after it.
    QStringList ListedNames() const;
    // As a click on a listed name: false when it is not listed.
    bool ChooseListed(const QString& name);
    // The Up and New Folder buttons; NewFolder returns the new folder's path (empty on failure).
    void GoUp();
    QString NewFolder();

public slots:
    void accept() override;  // note 4

private:
    void Refill();
    void FillLookIn();
    QString TypedName() const;
    QString Absolute(const QString& name) const;
    void OnItemActivated(QListWidgetItem* item);
    void OnCurrentItem(QListWidgetItem* item);
    void OnItemRenamed(QListWidgetItem* item);

    bool m_open;
    QStringList m_filters;
    QString m_suffix;
    QString m_folder;
    QString m_chosen;    // the listed or selected name that the name field shows (note 2)
    QString m_renaming;  // a new folder's name while the user may rename it
    QComboBox* m_lookIn = nullptr;
    QToolButton* m_up = nullptr;
    QToolButton* m_newFolder = nullptr;
    QListWidget* m_list = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_types = nullptr;
};

bool PromptForImageFile(QString& fileName, bool open, int* formatId, QWidget* parent = nullptr);
void ConfigureImageFileDialog(CFileDialog& dlg, const QString& fileName, bool open, int initialType);
