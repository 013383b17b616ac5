// file_names.h: file names as the file system holds them, in and out of text.
//
//   FileNameFromNative  the bytes of a name from outside (command line, dropped file, profile)
//                       as text, whatever their encoding
//   NativeFileName      the bytes again, to open the file by
//
// Notes:
//  1. A Linux file name is bytes. Valid UTF-8 reads as its characters. Every other byte (a
//     Latin-1 "é" is the lone byte 0xE9) becomes the code unit U+DC00 + byte, a lone low
//     surrogate that no valid text holds, and NativeFileName writes it back as that byte, so
//     every name comes back as it was. Qt's own decoding (QFile::decodeName) turns such bytes
//     into U+FFFD and the file can no longer be named.
//  2. Text that never came from FileNameFromNative encodes as UTF-8 (a lone surrogate of
//     another kind as U+FFFD), as QFile::encodeName does.
#pragma once

#include <QByteArray>
#include <QString>

QString FileNameFromNative(const QByteArray& bytes);
QByteArray NativeFileName(const QString& name);
