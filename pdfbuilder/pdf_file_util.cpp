// pdf_file_util.cpp: file helpers of the PDF layer.
#include "pdfbuilder/pdf_file_util.h"

#include "pdfbuilder/pdf_lib.h"
#include "kit/regular_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

UniqueFile OpenForReading(const std::string& path)
{
    // Opened without waiting and checked on the opened file (kit/regular_file.h): a FIFO typed
    // into the add dialog would otherwise hold the window for good. Close-on-exec: the
    // descriptor must not leak into the viewer the dialog starts afterwards.
    RegularFileError why = RegularFileError::None;
    UniqueFile file(OpenRegularFileStream(path.c_str(), &why));
    if (!file) {
        const int error = errno;
        if (why == RegularFileError::Open)
            throw PdfLibException(kPdfErrIO, "cannot open '" + path + "': " + std::strerror(error));
        throw PdfLibException(kPdfErrIO, "'" + path + "' is not a regular file");
    }
    return file;
}

uint64_t FileSizeOf(FILE* file, const std::string& path)
{
    struct stat st {};
    if (::fstat(fileno(file), &st) != 0)
        throw PdfLibException(kPdfErrIO, "cannot read '" + path + "': " + std::strerror(errno));
    return uint64_t(st.st_size);
}
