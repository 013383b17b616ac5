// libFuzzer target: Plenwick's readers of the pictures it binds (pdfbuilder/pdf_jpeg_source.h and
// pdf_tiff_source.h), as Create PDF runs them: the file is inspected when its page is added and
// its image data produced when the document is written. Data that starts with a JPEG start marker
// goes to the JPEG reader, anything else to the TIFF reader. A refusal is a PdfLibException; any
// other way out (a crash, a sanitizer report, an allocation or a peak beyond the limits of
// fuzz/CMakeLists.txt, a run past its time) is a finding.
#include "pdfbuilder/pdf_jpeg_source.h"
#include "pdfbuilder/pdf_lib.h"
#include "pdfbuilder/pdf_tiff_source.h"

#include <qpdf/Pipeline.hh>

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// The readers take a path: the input is kept in a file in memory, reached through /proc.
const std::string& InputPath(int* fd)
{
    static const int memfd = ::memfd_create("plenwick-input", MFD_CLOEXEC);
    static const std::string path = "/proc/self/fd/" + std::to_string(memfd);
    *fd = memfd;
    return path;
}

// Takes the image data and drops it.
class Discard : public Pipeline {
public:
    Discard() : Pipeline("discard", nullptr) {}
    void write(unsigned char const*, size_t) override {}
    void finish() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int fd = -1;
    const std::string& path = InputPath(&fd);
    if (fd < 0 || ::ftruncate(fd, 0) != 0) __builtin_trap();
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, off_t(done));
        if (n <= 0) __builtin_trap();
        done += size_t(n);
    }
    Discard out;
    try {
        if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) {
            const JpegFacts facts = InspectJpegFile(path);
            StreamFileBytes(path, facts.fileSize, &out);
        } else {
            const TiffPlan plan = InspectTiffFile(path);
            WriteTiffImageData(path, plan, &out);
        }
    } catch (const PdfLibException& e) {
        // A refusal must say why.
        if (e.Message().empty()) __builtin_trap();
    }
    return 0;
}
