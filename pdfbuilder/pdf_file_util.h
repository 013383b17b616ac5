// pdf_file_util.h: small file helpers of the PDF layer.
//
//   UniqueFile       a FILE* closed by its owner
//   OpenForReading   opens a regular file by its bytes path without waiting on it (a FIFO or
//                    device is refused), or throws PdfLibException(kPdfErrIO)
//   FileSizeOf       the size of an open file, or throws kPdfErrIO
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

struct FileCloser {
    void operator()(FILE* f) const { if (f) std::fclose(f); }
};
using UniqueFile = std::unique_ptr<FILE, FileCloser>;

UniqueFile OpenForReading(const std::string& path);
uint64_t FileSizeOf(FILE* file, const std::string& path);
