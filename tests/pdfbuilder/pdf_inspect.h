// pdf_inspect.h: reads back what the PDF layer wrote, through qpdf, for the tests.
//
//   InspectPdf          header line, pages, media boxes, contents, image XObjects
//   ParsePlacements     the "q a 0 0 d x y cm /Name Do Q" operations of a content stream
#pragma once

#include <string>
#include <vector>

struct PdfImageInfo {
    std::string name;         // the resource name, "/Im0"
    int width = 0;
    int height = 0;
    int bitsPerComponent = 0;
    std::string colorSpace;   // unparsed, e.g. "/DeviceRGB" or "[ /Indexed ... ]"
    std::string filter;       // unparsed
    std::string decode;       // unparsed /Decode, "" when absent
    std::string decodeParms;  // unparsed /DecodeParms, "" when absent
    std::string raw;          // stream data as stored
    std::string decoded;      // Flate streams decoded; empty for other filters
};

struct PdfPageInfo {
    std::vector<double> mediaBox;
    std::string content;
    std::vector<PdfImageInfo> images;
};

struct PdfFileInfo {
    std::string headerLine;   // "%PDF-1.4"
    bool hasInfo = false;     // the trailer has /Info
    std::vector<PdfPageInfo> pages;
};

PdfFileInfo InspectPdf(const std::string& path);

struct Placement {
    double a = 0, b = 0, c = 0, d = 0, x = 0, y = 0;
    std::string name;
};
std::vector<Placement> ParsePlacements(const std::string& content);
