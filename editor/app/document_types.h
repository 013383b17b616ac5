// document_types.h: the DocumentTypeTable of the open and save dialogs.
//
//   DocumentTypeEntry      format id (-1 = all supported files), readable, writable,
//                          description, pattern
//   DocumentTypeTable      the 20 constant rows
//   TypeToFilterIndex      0-based position of a format among the readable/writable rows
//   FilterIndexToType      the format id at such a position
//   GetTypePattern / GetTypeDescription / IsTypeWritable   look-ups by format id
//   BuildOpenSaveFilter    the Qt name filters, one per readable/writable row
//   DefaultExtensionFor    the three letters after "*." of a format's pattern
//
// Notes:
//  1. Look-ups by format id use the first row with that id; a missing id gives -1, an
//     empty text or false.
//  2. A Qt filter is "description (patterns)" with the semicolons of the pattern turned into
//     blanks; the dialog maps the chosen filter back by its position, never by its text.
//  3. Descriptions are translated ("BMP files" reads "BMP 文件" in Chinese).
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

struct DocumentTypeEntry {
    int32_t formatId;
    bool readable;
    bool writable;
    const char* description;
    const char* pattern;
};

constexpr int kDocumentTypeCount = 20;
extern const DocumentTypeEntry DocumentTypeTable[kDocumentTypeCount];

int TypeToFilterIndex(int formatId, bool open);
int FilterIndexToType(int position, bool open);
QString GetTypePattern(int formatId);
QString GetTypeDescription(int formatId);   // translated (note 3)
bool IsTypeWritable(int formatId);
QStringList BuildOpenSaveFilter(bool open);
QString DefaultExtensionFor(int formatId);
