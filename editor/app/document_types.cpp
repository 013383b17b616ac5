// document_types.cpp: DocumentTypeTable and its look-ups.
#include "editor/app/document_types.h"

#include <QCoreApplication>

// Row order is the order of the dialog filters, and positions count only the rows offered in one
// direction. Every row is readable, so the open dialog shows all 20. The save dialog leaves out
// ids 10, 19 and 20, so JP2 (id 11) is at position 12 when opening and 11 when saving. Reordering
// rows moves these positions. QT_TRANSLATE_NOOP keeps each description untranslated here and only
// marks it for translation where it is used.
const DocumentTypeEntry DocumentTypeTable[kDocumentTypeCount] = {
    {-1, true, true, QT_TRANSLATE_NOOP("DocumentTypes", "Supported files"),
     "*.bmp;*.gif;*.jpg;*.jpeg;*.png;*.ico;*.tif;*.tiff;*.tga;*.pcx;*.wbmp;*.wmf;*.emf;*.j2k;*.jp2;*.jbg;*.j2c;"
     "*.jpc;*.pgx;*.pnm;*.pgm;*.ppm;*.ras;*.mng;*.jng;*.ska;*.nef;*.crw;*.cr2;*.mrw;*.raf;*.erf;*.3fr;*.dcr;"
     "*.raw;*.dng;*.pef;*.x3f;*.arw;*.sr2;*.mef;*.orf;*.psd"},
    {1, true, true, QT_TRANSLATE_NOOP("DocumentTypes", "BMP files"), "*.bmp"},
    {2, true, true, QT_TRANSLATE_NOOP("DocumentTypes", "GIF files"), "*.gif"},
    {3, true, true, QT_TRANSLATE_NOOP("DocumentTypes", "JPG files"), "*.jpg;*.jpeg"},
    {4, true, true, QT_TRANSLATE_NOOP("DocumentTypes", "PNG files"), "*.png"},
    {17, true, true, QT_TRANSLATE_NOOP("DocumentTypes", "MNG files"), "*.mng;*.jng;*.png"},
    {5, true, true, QT_TRANSLATE_NOOP("DocumentTypes", "ICO CUR files"), "*.ico;*.cur"},
    {6, true, true, QT_TRANSLATE_NOOP("DocumentTypes", "TIF files"), "*.tif;*.tiff"},
    {7, true, true, QT_TRANSLATE_NOOP("DocumentTypes", "TGA files"), "*.tga"},
    {8, true, true, QT_TRANSLATE_NOOP("DocumentTypes", "PCX files"), "*.pcx"},
    {9, true, true, QT_TRANSLATE_NOOP("DocumentTypes", "WBMP files"), "*.wbmp"},
    {10, true, false, QT_TRANSLATE_NOOP("DocumentTypes", "WMF EMF files"), "*.wmf;*.emf"},
    {11, true, true, QT_TRANSLATE_NOOP("DocumentTypes", "JP2 files"), "*.j2k;*.jp2"},
    {12, true, true, QT_TRANSLATE_NOOP("DocumentTypes", "JPC files"), "*.j2c;*.jpc"},
    {13, true, true, QT_TRANSLATE_NOOP("DocumentTypes", "PGX files"), "*.pgx"},
    {15, true, true, QT_TRANSLATE_NOOP("DocumentTypes", "RAS files"), "*.ras"},
    {14, true, true, QT_TRANSLATE_NOOP("DocumentTypes", "PNM files"), "*.pnm;*.pgm;*.ppm"},
    {18, true, true, QT_TRANSLATE_NOOP("DocumentTypes", "SKA files"), "*.ska"},
    {19, true, false, QT_TRANSLATE_NOOP("DocumentTypes", "RAW files"),
     "*.nef;*.crw;*.cr2;*.mrw;*.raf;*.erf;*.3fr;*.dcr;*.raw;*.dng;*.pef;*.x3f;*.arw;*.sr2;*.mef;*.orf"},
    {20, true, false, QT_TRANSLATE_NOOP("DocumentTypes", "PSD files"), "*.psd"},
};

namespace {

// A linear scan that returns the first row with the id, or nullptr. The pointer is into the static
// table and stays valid for the whole run.
const DocumentTypeEntry* FirstRow(int formatId)
{
    for (const DocumentTypeEntry& e : DocumentTypeTable)
        if (e.formatId == formatId) return &e;
    return nullptr;
}

// The open dialog offers the readable rows and the save dialog the writable ones, so the
// "Supported files" row (-1) shows in both.
bool Offered(const DocumentTypeEntry& e, bool open) { return open ? e.readable : e.writable; }

}  // namespace

// Counts only offered rows, in the same order as BuildOpenSaveFilter, so the result is that
// filter's index. For example, id 11 gives 11 when saving because the skipped WMF EMF row is not
// counted.
int TypeToFilterIndex(int formatId, bool open)
{
    int position = 0;
    for (const DocumentTypeEntry& e : DocumentTypeTable) {
        if (!Offered(e, open)) continue;
        if (e.formatId == formatId) return position;
        ++position;
    }
    return -1;
}

// This is the inverse of TypeToFilterIndex. A negative or too-large position matches no row and
// gives -1.
int FilterIndexToType(int position, bool open)
{
    int p = 0;
    for (const DocumentTypeEntry& e : DocumentTypeTable) {
        if (!Offered(e, open)) continue;
        if (p == position) return e.formatId;
        ++p;
    }
    return -1;
}

// Returns the raw semicolon-separated pattern, for example "*.j2k;*.jp2".
QString GetTypePattern(int formatId)
{
    const DocumentTypeEntry* e = FirstRow(formatId);
    return e ? QString::fromLatin1(e->pattern) : QString();
}

// The context must be the same "DocumentTypes" that marked the strings, or no translation is
// found.
QString GetTypeDescription(int formatId)
{
    const DocumentTypeEntry* e = FirstRow(formatId);
    return e ? QCoreApplication::translate("DocumentTypes", e->description) : QString();
}

bool IsTypeWritable(int formatId)
{
    const DocumentTypeEntry* e = FirstRow(formatId);
    return e && e->writable;
}

// Each entry has the form "JPG files (*.jpg *.jpeg)". Only the description is translated, and the
// patterns stay ASCII.
QStringList BuildOpenSaveFilter(bool open)
{
    QStringList filters;
    for (const DocumentTypeEntry& e : DocumentTypeTable) {
        if (!Offered(e, open)) continue;
        QString pattern = QString::fromLatin1(e.pattern);
        pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << QCoreApplication::translate("DocumentTypes", e.description) + QStringLiteral(" (") + pattern +
                       QLatin1Char(')');
    }
    return filters;
}

// Takes at most three characters after the first "*.". "*.jpg;*.jpeg" gives "jpg", "*.tif;*.tiff"
// gives "tif", and "Supported files" gives "bmp". An unknown id gives an empty pattern and an
// empty suffix.
QString DefaultExtensionFor(int formatId)
{
    const QString pattern = GetTypePattern(formatId);
    if (!pattern.startsWith(QLatin1String("*."))) return QString();
    return pattern.mid(2, 3);
}
