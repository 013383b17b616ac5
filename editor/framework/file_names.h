// file_names.h: file names as the file system holds them, in and out of text.
//
//   FileNameFromNative  the bytes of a name from outside (command line, dropped file, profile)
//                       as text, whatever their encoding
//   NativeFileName      the bytes again, to open the file by
//   AbsoluteFileName    a name made absolute from the working folder's own bytes, cleaned
//   FileNamePart        the part after the last '/', by plain text operations
//   ShownFileName       a name as a person reads it (note 4)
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
//     relative name made absolute by QFileInfo, or a folder or file in QFileDialog, loses them
//     (hence the editor's own file dialog, editor/app/file_dialogs.h). Names therefore stay
//     in this text form on every path, and only these functions touch them.
//  4. Shown, a byte outside UTF-8 is the Latin-1 character of that value (caf\xE9 shows as
//     café): the text only shows the name, it never names the file again.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

QString FileNameFromNative(const QByteArray& bytes);
QByteArray NativeFileName(const QString& name);

// Note 3. An empty name stays empty.
QString AbsoluteFileName(const QString& name);
QString FileNamePart(const QString& path);
// Note 4.
QString ShownFileName(const QString& name);

bool OpenFileForReading(QFile& file, const QString& name);
