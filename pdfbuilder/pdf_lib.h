// pdf_lib.h: PdfLib, Plenwick's PDF writer over qpdf.
//
//   PdfLibException   the one exception type of the layer: error number and message
//   PdfLib            create, SetParameter, OpenFile, BeginPage, OpenImageFile,
//                     PlaceImage, CloseImage, EndPage, Close, destroy
//
// The calls follow the order in which OnCreatePdf makes them; a failure inside any call
// comes back as a thrown PdfLibException, which the dialog catches in one place.
//
// Rules of the output:
//  1. Header "%PDF-1.4" (or the version set with "compatibility"), no object streams,
//     deterministic file identifier: the same input gives the same bytes.
//  2. One image XObject per opened image. JPEG files are embedded unchanged as
//     /DCTDecode (pdf_jpeg_source.h); TIFF files give their first image (pdf_tiff_source.h).
//  3. Image data is produced from the files only while Close writes the document, one image
//     at a time, so memory stays small whatever the number of pages. (OpenImageFile reads a
//     JPEG file through once to check it, keeping nothing.)
//  4. Every number is written by FormatPdfNumber, independent of the C locale.
//  5. The output goes through the kit's safe writer (kit/safe_file.h): OpenFile creates a
//     temporary file beside the target (a symbolic link is followed and stays a link); every
//     write of qpdf's is checked and the first that fails stops the writing; Close syncs the
//     file, renames it over the target only when the document is complete and syncs the
//     folder. A failure, or destroying the object before Close, removes the temporary file:
//     the target is never half written and an older file of that name stays as it was.
//     Where the folder takes no new file but an existing target may be written, the document
//     is gathered in memory and written over the target by Close.
//
// Not thread-safe; one object per document.
#pragma once

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

// The error numbers, by kind of failure.
enum PdfLibError : int {
    kPdfErrMemory = 1,   // allocation failed
    kPdfErrIO = 2,       // a file could not be read, written or renamed
    kPdfErrRuntime = 3,  // a call in the wrong scope (page call outside a page, ...)
    kPdfErrIndex = 4,    // an image handle that is not open
    kPdfErrValue = 9,    // an argument out of range, unknown parameter or image type
    kPdfErrImage = 12,   // the picture is not a complete, supported JPEG or TIFF
};

class PdfLibException : public std::exception {
public:
    PdfLibException(int errnum, std::string message)
        : m_errnum(errnum), m_message(std::move(message)) {}
    int ErrorNumber() const noexcept { return m_errnum; }
    const std::string& Message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    int m_errnum;
    std::string m_message;
};

// Writes value with at most `decimals` digits after the point, trailing zeros and a
// trailing point removed, "-0" written as "0". Never uses the C locale.
std::string FormatPdfNumber(double value, int decimals = 4);

class PdfLib {
public:
    PdfLib();   // boot + new; the object starts in object scope
    ~PdfLib();  // delete + shutdown; removes an uncommitted temporary file
    PdfLib(const PdfLib&) = delete;
    PdfLib& operator=(const PdfLib&) = delete;

    // "compatibility": "1.3" to "1.7" sets the PDF version (default "1.4").
    // "binding": accepted and ignored. Any other key throws kPdfErrValue.
    void SetParameter(const std::string& key, const std::string& value);

    // path in the file system's bytes. Returns -1 when the output cannot be created
    // (folder missing, target a folder or read-only, a new file in a folder that cannot be
    // written), else 1; enters document scope. Throws only when called outside object scope.
    int OpenFile(const std::string& path);

    // A page of width x height points (0 < size <= 14400); enters page scope.
    void BeginPage(float width, float height);

    // type "jpeg" or "tiff"; stringParam "" (or "page" with intParam 1): the file's first
    // image. Checks the file now (rules in pdf_jpeg_source.h / pdf_tiff_source.h) and throws
    // when it is not a complete, supported picture of that type. Returns a handle >= 0.
    int OpenImageFile(const std::string& type, const std::string& path,
                      const std::string& stringParam, int intParam);

    // Places the picture with its lower-left corner at (x, y), one pixel = scale points.
    void PlaceImage(int image, float x, float y, float scale);
    void CloseImage(int image);
    void EndPage();

    // Writes the document into the temporary file and renames it over the target; a write
    // that fails (a full disk) throws kPdfErrIO with the reason and leaves the target as it was.
    void Close();

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};
