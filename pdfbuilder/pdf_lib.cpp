// pdf_lib.cpp: PdfLib over qpdf (rules in pdf_lib.h).
#include "pdfbuilder/pdf_lib.h"

#include "pdfbuilder/pdf_jpeg_source.h"
#include "pdfbuilder/pdf_tiff_source.h"
#include "kit/safe_file.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFWriter.hh>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>
#include <new>
#include <vector>

namespace {

// PDF's implementation limit for page sizes, in points.
constexpr float kMaxPageSize = 14400.0f;

[[noreturn]] void Throw(int errnum, const std::string& message)
{
    throw PdfLibException(errnum, message);
}

// Integral values inside the int range become PDF integers and everything else a real written by
// FormatPdfNumber: 595.0 gives 595, while 841.89 gives "841.89". Page sizes up to 14400 therefore
// appear as integers whenever they are whole.
QPDFObjectHandle Number(double v)
{
    if (v == std::floor(v) && std::fabs(v) < 2147483647.0)
        return QPDFObjectHandle::newInteger(static_cast<long long>(v));
    return QPDFObjectHandle::newReal(FormatPdfNumber(v));
}

// qpdf's output into the safe writer. Every write is checked; after the first that fails the
// rest is dropped and Close reports the writer's reason once qpdf returns. Nothing is thrown
// from here: qpdf calls its pipelines from places an exception must not pass through.
class SafeFilePipeline : public Pipeline {
public:
    // There is no next pipeline: this object is the end of qpdf's chain and passes the bytes to
    // the safe writer.
    explicit SafeFilePipeline(SafeFileWriter& out) : Pipeline("PDF document", nullptr), m_out(out) {}
    void write(unsigned char const* data, size_t len) override
    {
        if (!m_failed && len > 0 && !m_out.WriteAll(data, len)) m_failed = true;
    }
    void finish() override
    {
        // A failed flush is only recorded here. Close sees it through Failed once
        // QPDFWriter::write has returned.
        if (!m_failed && !m_out.Flush()) m_failed = true;
    }
    bool Failed() const { return m_failed; }

private:
    SafeFileWriter& m_out;
    bool m_failed = false;
};

// The handle that OpenImageFile returns is the entry's index in Impl::images. CloseImage only
// clears open, so the entry stays in the vector and no handle is reused within a document.
struct ImageEntry {
    QPDFObjectHandle xobject;
    uint32_t width = 0;
    uint32_t height = 0;
    bool open = false;
};

// Failed is entered only from Document or Page scope. From then on every call that goes through
// Require throws.
enum class Scope { Object, Document, Page, Failed };

const char* ScopeName(Scope s)
{
    switch (s) {
    case Scope::Object: return "object";
    case Scope::Document: return "document";
    case Scope::Page: return "page";
    case Scope::Failed: return "failed";
    }
    return "?";
}

}  // namespace

// std::to_chars in fixed format is independent of the locale. With 4 decimals, 12.5 gives
// "12.5000" and becomes "12.5", and 3 gives "3.0000" and becomes "3". A value of -0.00001 gives
// "-0.0000", which is trimmed to "-0" and written as "0". Zeros are trimmed only when a point is
// present, so that "100" from 0 decimals stays "100".
std::string FormatPdfNumber(double value, int decimals)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    const char* end = res.ptr;
    if (std::memchr(buf, '.', size_t(end - buf))) {
        while (end > buf && end[-1] == '0') --end;
        if (end > buf && end[-1] == '.') --end;
    }
    const std::string_view text(buf, size_t(end - buf));
    if (text.empty() || text == "-0") return std::string("0");
    return std::string(text);
}

struct PdfLib::Impl {
    Scope scope = Scope::Object;
    std::string version = "1.4";
    std::unique_ptr<QPDF> pdf;
    std::unique_ptr<SafeFileWriter> out;  // the output until Close commits it
    std::vector<ImageEntry> images;
    // The page being built.
    QPDFObjectHandle page;
    // The same dictionary object is set as the page's /Resources /XObject. Keys that PlaceImage
    // adds here therefore appear on the page.
    QPDFObjectHandle pageXObjects;
    std::string content;
    // Maps an image handle to its resource name on the current page, so that an image placed twice
    // on one page is registered once.
    std::map<int, std::string> pageNames;

    // Destroying the object before Close drops the uncommitted output.
    ~Impl() { DiscardTemp(); }

    // The writer's destructor removes its temporary file; the target stays as it was.
    void DiscardTemp() { out.reset(); }

    // Leaves out and scope alone, which callers handle. Clearing images makes handles start again
    // at 0 in the next document.
    void ResetDocument()
    {
        pdf.reset();
        images.clear();
        page = QPDFObjectHandle();
        pageXObjects = QPDFObjectHandle();
        content.clear();
        pageNames.clear();
    }

    // Failed is tested before the allowed list, so after a failure the message names the earlier
    // failure rather than the scope.
    void Require(std::initializer_list<Scope> allowed, const char* call) const
    {
        if (scope == Scope::Failed)
            Throw(kPdfErrRuntime, std::string(call) + ": the document failed earlier");
        for (Scope s : allowed)
            if (s == scope) return;
        Throw(kPdfErrRuntime, std::string(call) + " must not be called in " + ScopeName(scope) + " scope");
    }

    // Refuses negative handles, handles past the end and closed entries. For example, handle 2
    // with two images open is refused.
    ImageEntry& OpenImage(int handle, const char* call)
    {
        if (handle < 0 || size_t(handle) >= images.size() || !images[size_t(handle)].open)
            Throw(kPdfErrIndex, std::string(call) + ": image handle " + std::to_string(handle) + " is not open");
        return images[size_t(handle)];
    }

    // Runs one call: any failure becomes a PdfLibException, and a failure inside a document
    // drops the document and its temporary file.
    template <class F>
    auto Guarded(F&& f) -> decltype(f())
    {
        // A PdfLibException keeps its number, std::bad_alloc becomes kPdfErrMemory, and any other
        // std::exception, qpdf's included, becomes kPdfErrIO with its text. In each case Fail runs
        // first.
        try {
            return f();
        } catch (const PdfLibException&) {
            Fail();
            throw;
        } catch (const std::bad_alloc&) {
            Fail();
            Throw(kPdfErrMemory, "out of memory");
        } catch (const std::exception& e) {
            Fail();
            Throw(kPdfErrIO, e.what());
        }
    }

    void Fail()
    {
        // A failure in Object scope changes nothing. A failure inside a document discards the
        // temporary file and the qpdf objects.
        if (scope == Scope::Document || scope == Scope::Page) {
            DiscardTemp();
            ResetDocument();
            scope = Scope::Failed;
        }
    }
};

PdfLib::PdfLib() : m(std::make_unique<Impl>()) {}

PdfLib::~PdfLib() = default;

void PdfLib::SetParameter(const std::string& key, const std::string& value)
{
    // "binding" returns before any scope check, so it is accepted even in Failed scope.
    if (key == "binding") return;
    if (key == "compatibility") {
        static const char* const kVersions[] = {"1.3", "1.4", "1.5", "1.6", "1.7"};
        for (const char* v : kVersions) {
            if (value == v) {
                // The scope is checked only once the value is known, so an unknown version throws
                // kPdfErrValue in any scope.
                m->Require({Scope::Object}, "SetParameter(compatibility)");
                m->version = value;
                return;
            }
        }
        Throw(kPdfErrValue, "unknown PDF version '" + value + "'");
    }
    Throw(kPdfErrValue, "unknown parameter '" + key + "'");
}

int PdfLib::OpenFile(const std::string& path)
{
    m->Require({Scope::Object}, "OpenFile");
    // A failure to create the output returns -1 without throwing, and the object stays in Object
    // scope.
    if (path.empty()) return -1;
    auto out = std::make_unique<SafeFileWriter>();
    if (!out->Open(path.c_str())) return -1;
    m->out = std::move(out);
    // Document scope is entered before qpdf is set up, so a failure inside Guarded removes the
    // temporary file and leaves the object Failed.
    m->scope = Scope::Document;
    m->Guarded([&] {
        m->pdf = std::make_unique<QPDF>();
        m->pdf->setSuppressWarnings(true);
        m->pdf->emptyPDF();
    });
    return 1;
}

void PdfLib::BeginPage(float width, float height)
{
    m->Require({Scope::Document}, "BeginPage");
    // The negated form also refuses NaN, because every comparison with NaN is false.
    if (!(width > 0.0f && width <= kMaxPageSize && height > 0.0f && height <= kMaxPageSize))
        Throw(kPdfErrValue, "page size out of range");
    m->Guarded([&] {
        QPDF& pdf = *m->pdf;
        QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        page.replaceKey("/MediaBox", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
            Number(0), Number(0), Number(width), Number(height)}));
        m->pageXObjects = QPDFObjectHandle::newDictionary();
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/XObject", m->pageXObjects);
        page.replaceKey("/Resources", resources);
        // The page is an indirect object but joins the page tree only in EndPage.
        m->page = pdf.makeIndirectObject(page);
        m->content.clear();
        m->pageNames.clear();
    });
    // Page scope is entered only after Guarded succeeds, so a failure leaves the object Failed
    // rather than in Page scope.
    m->scope = Scope::Page;
}

int PdfLib::OpenImageFile(const std::string& type, const std::string& path,
                          const std::string& stringParam, int intParam)
{
    // Images may be opened outside a page and placed on any later page of the same document.
    m->Require({Scope::Document, Scope::Page}, "OpenImageFile");
    if (type != "jpeg" && type != "tiff") Throw(kPdfErrValue, "unknown image type '" + type + "'");
    if (!(stringParam.empty() || (stringParam == "page" && intParam == 1)))
        Throw(kPdfErrValue, "only the first image of a file can be opened");
    return m->Guarded([&] {
        QPDF& pdf = *m->pdf;
        QPDFObjectHandle xobject = QPDFObjectHandle::newStream(&pdf);
        QPDFObjectHandle dict = xobject.getDict();
        dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
        ImageEntry entry;
        if (type == "jpeg") {
            const JpegFacts facts = InspectJpegFile(path);
            entry.width = facts.width;
            entry.height = facts.height;
            // Indexed by the component count, which InspectJpegFile limits to 1, 3 or 4, so an
            // empty name is never chosen.
            static const char* const kSpaces[] = {"", "/DeviceGray", "", "/DeviceRGB", "/DeviceCMYK"};
            dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(kSpaces[facts.components]));
            dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
            if (facts.adobeCmyk) {
                // Adobe's CMYK JPEGs store inverted ink values; readers expect this /Decode.
                std::vector<QPDFObjectHandle> decode;
                // Builds /Decode [1 0 1 0 1 0 1 0], one inverted range for each of the four inks.
                for (int i = 0; i < 4; ++i) {
                    decode.push_back(QPDFObjectHandle::newInteger(1));
                    decode.push_back(QPDFObjectHandle::newInteger(0));
                }
                dict.replaceKey("/Decode", QPDFObjectHandle::newArray(decode));
            }
            const uint64_t size = facts.fileSize;
            // The lambda holds copies of the path and size, and qpdf calls it only while Close
            // writes. StreamFileBytes throws kPdfErrIO if the file's size no longer matches.
            xobject.replaceStreamData(
                [path, size](Pipeline* p) { StreamFileBytes(path, size, p); },
                QPDFObjectHandle::newName("/DCTDecode"), QPDFObjectHandle::newNull());
        } else {
            const TiffPlan plan = InspectTiffFile(path);
            entry.width = plan.width;
            entry.height = plan.height;
            QPDFObjectHandle space;
            switch (plan.colorSpace) {
            case PdfColorSpace::Gray: space = QPDFObjectHandle::newName("/DeviceGray"); break;
            case PdfColorSpace::Rgb: space = QPDFObjectHandle::newName("/DeviceRGB"); break;
            case PdfColorSpace::Cmyk: space = QPDFObjectHandle::newName("/DeviceCMYK"); break;
            case PdfColorSpace::Indexed:
                // The PDF /Indexed entry takes the highest index, so a palette of 768 bytes (256
                // RGB entries) gives 255.
                space = QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                    QPDFObjectHandle::newName("/Indexed"), QPDFObjectHandle::newName("/DeviceRGB"),
                    QPDFObjectHandle::newInteger(static_cast<long long>(plan.palette.size() / 3) - 1),
                    QPDFObjectHandle::newString(plan.palette)});
                break;
            }
            dict.replaceKey("/ColorSpace", space);
            dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(plan.bitsPerComponent));
            // For min-is-white samples a value of 0 must show as white, which /Decode [1 0] gives.
            if (plan.invertGray) {
                dict.replaceKey("/Decode", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                    QPDFObjectHandle::newInteger(1), QPDFObjectHandle::newInteger(0)}));
            }
            QPDFObjectHandle filter;
            QPDFObjectHandle parms = QPDFObjectHandle::newNull();
            if (plan.route == TiffRoute::G4Raw) {
                filter = QPDFObjectHandle::newName("/CCITTFaxDecode");
                parms = QPDFObjectHandle::newDictionary();
                // /K -1 marks the data as CCITT Group 4, which the G4Raw route passes through
                // undecoded.
                parms.replaceKey("/K", QPDFObjectHandle::newInteger(-1));
                parms.replaceKey("/Columns", QPDFObjectHandle::newInteger(plan.width));
                parms.replaceKey("/Rows", QPDFObjectHandle::newInteger(plan.height));
                if (plan.blackIs1) parms.replaceKey("/BlackIs1", QPDFObjectHandle::newBool(true));
                if (plan.g4Uncompressed) parms.replaceKey("/Uncompressed", QPDFObjectHandle::newBool(true));
            } else {
                // The Rows and Rgba routes supply their data already deflated, through FlateSink.
                filter = QPDFObjectHandle::newName("/FlateDecode");
            }
            // The plan is captured by value. At write time WriteTiffImageData inspects the file
            // again and refuses it if the new plan differs.
            xobject.replaceStreamData(
                [path, plan](Pipeline* p) { WriteTiffImageData(path, plan, p); }, filter, parms);
        }
        dict.replaceKey("/Width", QPDFObjectHandle::newInteger(entry.width));
        dict.replaceKey("/Height", QPDFObjectHandle::newInteger(entry.height));
        entry.xobject = xobject;
        entry.open = true;
        m->images.push_back(entry);
        // The new handle is the entry's index. Handles are counted per document, because
        // ResetDocument clears the vector.
        return int(m->images.size() - 1);
    });
}

void PdfLib::PlaceImage(int image, float x, float y, float scale)
{
    m->Require({Scope::Page}, "PlaceImage");
    ImageEntry& entry = m->OpenImage(image, "PlaceImage");
    // NaN, infinite values and a zero scale are refused before any content is written.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(scale) || scale == 0.0f)
        Throw(kPdfErrValue, "PlaceImage: bad position or scale");
    m->Guarded([&] {
        auto it = m->pageNames.find(image);
        if (it == m->pageNames.end()) {
            // Names follow the order of first placement on the page: the first distinct image is
            // /Im0, the next /Im1.
            const std::string name = "/Im" + std::to_string(m->pageNames.size());
            m->pageXObjects.replaceKey(name, entry.xobject);
            it = m->pageNames.emplace(image, name).first;
        }
        // The image space is the unit square: stretch it to the picture's size in points.
        const double s = scale;
        // For example, an image of 800×600 pixels at scale 0.5 placed at (10, 20) writes "q 400 0
        // 0 300 10 20 cm /Im0 Do Q".
        m->content += "q " + FormatPdfNumber(entry.width * s) + " 0 0 " + FormatPdfNumber(entry.height * s) +
                      " " + FormatPdfNumber(x) + " " + FormatPdfNumber(y) + " cm " + it->second + " Do Q\n";
    });
}

void PdfLib::CloseImage(int image)
{
    m->Require({Scope::Document, Scope::Page}, "CloseImage");
    // Only the handle is closed. The XObject stays in the document and on every page that already
    // used it.
    m->OpenImage(image, "CloseImage").open = false;
}

void PdfLib::EndPage()
{
    m->Require({Scope::Page}, "EndPage");
    m->Guarded([&] {
        QPDF& pdf = *m->pdf;
        // The accumulated text becomes the page's content stream. Because stream compression is
        // switched off in Close, it is written as plain text.
        m->page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, m->content));
        // Passing false appends the page after the pages already added, so pages keep the order of
        // their EndPage calls.
        QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(m->page), false);
        m->page = QPDFObjectHandle();
        m->pageXObjects = QPDFObjectHandle();
        m->content.clear();
        m->pageNames.clear();
    });
    m->scope = Scope::Document;
}

void PdfLib::Close()
{
    m->Require({Scope::Document}, "Close");
    m->Guarded([&] {
        QPDF& pdf = *m->pdf;
        // A document with no pages is refused. Inside Guarded this also moves the object to Failed
        // and removes the temporary file.
        if (QPDFPageDocumentHelper(pdf).getAllPages().empty())
            Throw(kPdfErrRuntime, "the document has no pages");
        {
            // The pipeline and writer live in this block, so they are gone before the output is
            // committed.
            SafeFilePipeline pipeline(*m->out);
            QPDFWriter writer(pdf);
            writer.setOutputPipeline(&pipeline);
            // The file identifier is derived from the content, so the same input gives the same
            // bytes.
            writer.setDeterministicID(true);
            writer.setObjectStreamMode(qpdf_o_disable);
            writer.setCompressStreams(false);
            // With decoding and recompression off, the JPEG and TIFF data that the providers
            // supply is written exactly as produced.
            writer.setDecodeLevel(qpdf_dl_none);
            writer.forcePDFVersion(m->version);
            // The image providers run here, reading each image file in turn. An exception thrown
            // by one of them propagates to Guarded.
            writer.write();
            // A failed write is reported by SafeFilePipeline only after qpdf returns, since the
            // pipeline itself never throws.
            if (pipeline.Failed()) Throw(kPdfErrIO, m->out->ErrorText());
        }
        // setSuppressWarnings only stops the printing. Any warning recorded during the write still
        // makes Close fail.
        if (pdf.anyWarnings()) {
            const auto warnings = pdf.getWarnings();
            Throw(kPdfErrIO, warnings.empty() ? std::string("write warning") : warnings.front().what());
        }
        // Moving the writer out first means it is destroyed whether or not Commit succeeds. A
        // later Fail then finds no output left to discard.
        const std::unique_ptr<SafeFileWriter> out = std::move(m->out);
        if (!out->Commit()) Throw(kPdfErrIO, out->ErrorText());
        m->ResetDocument();
    });
    // Back in Object scope, OpenFile may start another document with the same object.
    m->scope = Scope::Object;
}
