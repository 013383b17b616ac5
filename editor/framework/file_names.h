// file_names.h: file names as the file system holds them, in and out of text.
//
//   FileNameFromNative  the bytes of a name from outside (command line, dropped file, profile)
//                       as text, whatever their encoding
//   NativeFileName      the bytes again, to open the file by
//   AbsoluteFileName    a name made absolute from the working folder's own bytes, cleaned
//   FileNamePart        the part after the last '/', by plain text operations
//   FolderAlias         a name Qt's own file functions (its file dialog) can use for a folder
//                       whose name is not UTF-8, and the way back
//   OpenFileForReading  a QFile opened on the named file when it is a regular one, without
//                       ever waiting on it (kit/regular_file.h: a FIFO or device is refused)
//
// Notes:
//  1. A Linux file name is bytes. Valid UTF-8 reads as its characters. Every other byte (a
//     Latin-1 "é" is the lone byte 0xE9) becomes the code unit U+DC00 + byte, a lone low
//     surrogate that no valid text holds, and NativeFileName writes it back as that byte, so
//     every name comes back as it was. Qt's own decoding (QFile::decodeName) turns such bytes
//     into U+FFFD and the file can no longer be named.
//  2. Text that never came from FileNameFromNative encodes as UTF-8 (a lone surrogate of
//     another kind as U+FFFD), as QFile::encodeName does.
//  3. Qt names files by QFile::encodeName and decodeName, which cannot carry such bytes: a
//     relative name made absolute by QFileInfo, or a folder given to QFileDialog, loses them
//     (the dialog then opens on the nearest parent it can name). Names therefore stay in
//     this text form on every path, and only these functions touch them.
//  4. FolderAlias is a symbolic link to the folder, in a private temporary folder, named by
//     the folder's last part with every byte outside UTF-8 read as Latin-1 (caf\xE9 shows as
//     café). Paths the dialog returns under the link are mapped back to the folder's own
//     bytes; the link is removed with the alias. A folder whose name is UTF-8 needs none.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

QString FileNameFromNative(const QByteArray& bytes);
QByteArray NativeFileName(const QString& name);

// Note 3. An empty name stays empty.
QString AbsoluteFileName(const QString& name);
QString FileNamePart(const QString& path);

// Note 4.
class FolderAlias {
public:
    explicit FolderAlias(const QString& folder);
    ~FolderAlias();
    FolderAlias(const FolderAlias&) = delete;
    FolderAlias& operator=(const FolderAlias&) = delete;

    // The name to give Qt for the folder: the link, or the folder itself when no link is
    // needed (or none could be made).
    QString Path() const;
    // path with the link's name mapped back to the folder's.
    QString Restore(const QString& path) const;

private:
    struct Link;
    QString m_folder;
    std::unique_ptr<Link> m_link;
};
bool OpenFileForReading(QFile& file, const QString& name);
