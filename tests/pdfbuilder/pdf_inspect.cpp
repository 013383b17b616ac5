// pdf_inspect.cpp: qpdf-based reading of the layer's output for the tests.
#include "pdf_inspect.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <fstream>
#include <sstream>

// Reads the header line from the raw file bytes, then lets qpdf parse the document and collects,
// in qpdf's page order, each page's media box, decoded content and image XObjects.
PdfFileInfo InspectPdf(const std::string& path)
{
    PdfFileInfo info;
    {
        // The inner scope closes the ifstream before qpdf opens the same path; getline stops at
        // the first newline, so headerLine holds e.g. "%PDF-1.4" without its line end.
        std::ifstream in(path, std::ios::binary);
        std::getline(in, info.headerLine);
    }
    QPDF pdf;
    pdf.processFile(path.c_str());
    info.hasInfo = pdf.getTrailer().hasKey("/Info");
    for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        PdfPageInfo p;
        QPDFObjectHandle obj = page.getObjectHandle();
        // Each MediaBox entry becomes a double in order, so a 595 by 842 page compares equal to
        // {0, 0, 595, 842}.
        for (auto& v : obj.getKey("/MediaBox").getArrayAsVector()) p.mediaBox.push_back(v.getNumericValue());
        QPDFObjectHandle contents = obj.getKey("/Contents");
        // getStreamData gives the content with its filters removed; a zero-length stream yields an
        // empty string.
        p.content = contents.getStreamData()->getSize() ? std::string(reinterpret_cast<const char*>(contents.getStreamData()->getBuffer()), contents.getStreamData()->getSize()) : "";
        QPDFObjectHandle xobjects = obj.getKey("/Resources").getKey("/XObject");
        if (xobjects.isDictionary()) {
            for (auto& key : xobjects.getKeys()) {
                QPDFObjectHandle img = xobjects.getKey(key);
                QPDFObjectHandle d = img.getDict();
                PdfImageInfo im;
                im.name = key;
                im.width = d.getKey("/Width").getIntValueAsInt();
                im.height = d.getKey("/Height").getIntValueAsInt();
                im.bitsPerComponent = d.getKey("/BitsPerComponent").getIntValueAsInt();
                im.colorSpace = d.getKey("/ColorSpace").unparse();
                im.filter = d.getKey("/Filter").unparse();
                if (d.hasKey("/Decode")) im.decode = d.getKey("/Decode").unparse();
                if (d.hasKey("/DecodeParms")) im.decodeParms = d.getKey("/DecodeParms").unparse();
                // raw keeps the bytes as stored, still encoded, which the pass-through tests
                // compare with the source JPEG or TIFF strip.
                auto raw = img.getRawStreamData();
                im.raw.assign(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize());
                // Only a filter that unparses to exactly "/FlateDecode" is decoded; DCT and CCITT
                // images keep decoded empty.
                if (im.filter == "/FlateDecode") {
                    auto dec = img.getStreamData(qpdf_dl_generalized);
                    im.decoded.assign(reinterpret_cast<const char*>(dec->getBuffer()), dec->getSize());
                }
                p.images.push_back(std::move(im));
            }
        }
        info.pages.push_back(std::move(p));
    }
    return info;
}

// Keeps every "a b c d x y cm /Name Do" run: in "q 24.2 0 0 3.7 0 0 cm /Im0 Do Q" cm sits at token
// 7, its operands at 1 to 6, the name at 8; each operand is parsed in the classic locale, so a
// point is the decimal separator.
std::vector<Placement> ParsePlacements(const std::string& content)
{
    std::vector<Placement> out;
    std::istringstream in(content);
    in.imbue(std::locale::classic());
    std::vector<std::string> tokens;
    for (std::string t; in >> t;) tokens.push_back(t);
    for (size_t i = 0; i + 2 < tokens.size(); ++i) {
        // Skips a cm with fewer than six tokens before it and any cm whose next-but-one token is
        // not Do.
        if (tokens[i] != "cm" || i < 6 || tokens[i + 2] != "Do") continue;
        Placement p;
        double* v[] = {&p.a, &p.b, &p.c, &p.d, &p.x, &p.y};
        for (int k = 0; k < 6; ++k) {
            std::istringstream num(tokens[i - 6 + size_t(k)]);
            num.imbue(std::locale::classic());
            num >> *v[k];
        }
        p.name = tokens[i + 1];
        out.push_back(p);
    }
    return out;
}
