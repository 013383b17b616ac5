// pdf_file_util.cpp: file helpers of the PDF layer.
#include "pdfbuilder/pdf_file_util.h"

#include "pdfbuilder/pdf_lib.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

UniqueFile OpenForReading(const std::string& path)
{
    // "e": the descriptor must not leak into the viewer the dialog starts afterwards.
    UniqueFile file(std::fopen(path.c_str(), "rbe"));
    if (!file)
        throw PdfLibException(kPdfErrIO, "cannot open '" + path + "': " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode))
        throw PdfLibException(kPdfErrIO, "'" + path + "' is not a regular file");
    return file;
}

uint64_t FileSizeOf(FILE* file, const std::string& path)
{
    struct stat st {};
    if (::fstat(fileno(file), &st) != 0)
        throw PdfLibException(kPdfErrIO, "cannot read '" + path + "': " + std::strerror(errno));
    return uint64_t(st.st_size);
}
