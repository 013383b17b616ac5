// dlg_options.cpp: COptionsDlg and the EXIF listing.
#include "editor/dialogs/dlg_options.h"

#include "editor/app/pictrel_app.h"
#include "editor/app/resource.h"
#include "editor/framework/dialog_runner.h"
#include "editor/framework/language.h"
#include "kit/codecs/raster_image_jpg.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {

// Per-language resource data: the Exif button exists in the English user interface only.
constexpr uint32_t kExifButtonLanguages = kEnglishOnly;

// Pairs a radio's control id with the option word it stands for. OnOK uses the tables to turn
// checked radios into words, and OnInitDialog maps words back to radios.
struct RadioWord {
    int id;
    uint32_t word;
};
// The TIFF radios and the Compression tag each one writes ("Fax" writes 4; 3 shows there too).
constexpr RadioWord kTiffRadios[] = {{1003, 0}, {1004, 1}, {1005, 2}, {1006, 4},
                                     {1007, 32773}, {1008, 7}, {1009, 5}};
// The GIF words 0, 1 and 2 follow the radios in order. OnInitDialog compares m_dwGifOptions with 1
// and 2 and sends every other value to 1010.
constexpr RadioWord kGifRadios[] = {{1010, 0}, {1011, 1}, {1012, 2}};
// PNG compression level radios and the level they put into bits 1..3.
constexpr RadioWord kPngLevelRadios[] = {{1026, 8}, {1027, 2}, {1028, 4}, {1029, 6}};
// RAW radios carry the words 0 to 3. OnInitDialog sends any other stored value to 1020, which OK
// then writes back as 0.
constexpr RadioWord kRawRadios[] = {{1020, 0}, {1021, 1}, {1022, 2}, {1023, 3}};

// These are bits of m_dwJpegOptions. When neither subsampling bit is set, the choice is 4:1:1.
// When both are set, OnInitDialog checks 4:4:4, because kJpeg444 is tested first.
constexpr uint32_t kJpegOptimize = 0x08;
constexpr uint32_t kJpegProgressive = 0x10;
constexpr uint32_t kJpeg422 = 0x1000;
constexpr uint32_t kJpeg444 = 0x2000;

// This is the reverse of kTiffRadios. Both 3 and 4 select "Fax", which OK writes as 4, so a stored
// 3 comes back as 4. Any value not listed, such as 6, selects "Default : auto" and is written back
// as 0.
int TiffRadioFor(uint32_t word)
{
    switch (word) {
    case 1: return 1004;
    case 2: return 1005;
    case 3:
    case 4: return 1006;
    case 5: return 1009;
    case 7: return 1008;
    case 32773: return 1007;
    default: return 1003;
    }
}

// The table is scanned in order and the first checked radio's word is returned. fallback is used
// only when no radio of the table is checked.
template <size_t N>
uint32_t WordOfChecked(QWidget* dlg, const RadioWord (&radios)[N], uint32_t fallback)
{
    for (const RadioWord& r : radios)
        if (dlgkit::IsChecked(dlg, r.id)) return r.word;
    return fallback;
}

}  // namespace

// The grid places TIFF over rows 0 to 1 in column 0, GIF above RAW in column 1, and PNG and JPEG
// over both rows in columns 2 and 3. The OK, Cancel and Exif column sits to the right.
COptionsDlg::COptionsDlg(QWidget* parent) : CDialog(parent)
{
    setWindowTitle(tr("Options"));
    auto* main = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    main->addLayout(left, 1);

    auto* edits = new QFormLayout;
    edits->addRow(tr("JPEG quality [0 ... 100]"), dlgkit::Edit(this, 1000));
    edits->addRow(tr("X resolution [DPI]"), dlgkit::Edit(this, 1001));
    edits->addRow(tr("Y resolution [DPI]"), dlgkit::Edit(this, 1002));
    left->addLayout(edits);

    auto* grid = new QGridLayout;
    left->addLayout(grid);

    // Each radio group has its own button group, so the groups that share a box (PNG
    // interlacing and level, JPEG coding and subsampling) stay independent.
    auto group = [this] {
        auto* g = new QButtonGroup(this);
        g->setExclusive(true);
        return g;
    };

    QGroupBox* tiff = dlgkit::Group(this, tr("TIFF"));
    {
        auto* v = new QVBoxLayout(tiff);
        QButtonGroup* g = group();
        v->addWidget(dlgkit::Radio(tiff, 1003, tr("Default : auto"), g));
        v->addWidget(dlgkit::Radio(tiff, 1004, tr("none"), g));
        v->addWidget(dlgkit::Radio(tiff, 1005, tr("CCITT RLE"), g));
        v->addWidget(dlgkit::Radio(tiff, 1006, tr("Fax"), g));
        v->addWidget(dlgkit::Radio(tiff, 1007, tr("Packbits"), g));
        v->addWidget(dlgkit::Radio(tiff, 1008, tr("Jpeg"), g));
        v->addWidget(dlgkit::Radio(tiff, 1009, tr("LZW"), g));
        v->addStretch(1);
    }
    grid->addWidget(tiff, 0, 0, 2, 1);

    QGroupBox* gif = dlgkit::Group(this, tr("GIF"));
    {
        auto* v = new QVBoxLayout(gif);
        QButtonGroup* g = group();
        v->addWidget(dlgkit::Radio(gif, 1010, tr("Default : LZW"), g));
        v->addWidget(dlgkit::Radio(gif, 1011, tr("None"), g));
        v->addWidget(dlgkit::Radio(gif, 1012, tr("RLE"), g));
        v->addStretch(1);
    }
    grid->addWidget(gif, 0, 1);

    QGroupBox* raw = dlgkit::Group(this, tr("RAW"));
    {
        auto* v = new QVBoxLayout(raw);
        QButtonGroup* g = group();
        v->addWidget(dlgkit::Radio(raw, 1020, tr("LIN interp. (default)"), g));
        v->addWidget(dlgkit::Radio(raw, 1021, tr("VNG interp."), g));
        v->addWidget(dlgkit::Radio(raw, 1022, tr("PPG interp."), g));
        v->addWidget(dlgkit::Radio(raw, 1023, tr("AHD interp."), g));
        v->addStretch(1);
    }
    grid->addWidget(raw, 1, 1);

    QGroupBox* png = dlgkit::Group(this, tr("PNG"));
    {
        auto* v = new QVBoxLayout(png);
        QButtonGroup* g = group();
        v->addWidget(dlgkit::Radio(png, 1013, tr("Default : not interlaced"), g));
        v->addWidget(dlgkit::Radio(png, 1014, tr("interlaced"), g));
        QGroupBox* level = dlgkit::Group(png, tr("Compression level"));
        auto* lv = new QVBoxLayout(level);
        QButtonGroup* lg = group();
        lv->addWidget(dlgkit::Radio(level, 1026, tr("Default"), lg));
        lv->addWidget(dlgkit::Radio(level, 1027, tr("No compression"), lg));
        lv->addWidget(dlgkit::Radio(level, 1028, tr("Best speed"), lg));
        lv->addWidget(dlgkit::Radio(level, 1029, tr("Best compression"), lg));
        v->addWidget(level);
        v->addStretch(1);
    }
    grid->addWidget(png, 0, 2, 2, 1);

    QGroupBox* jpeg = dlgkit::Group(this, tr("JPEG"));
    {
        auto* v = new QVBoxLayout(jpeg);
        QButtonGroup* g = group();
        v->addWidget(dlgkit::Radio(jpeg, 1015, tr("Default : baseline"), g));
        v->addWidget(dlgkit::Radio(jpeg, 1016, tr("progressive"), g));
        v->addWidget(dlgkit::Check(jpeg, 1032, tr("Optimize")));
        QGroupBox* sub = dlgkit::Group(jpeg, tr("Sub sampling"));
        auto* sv = new QVBoxLayout(sub);
        QButtonGroup* sg = group();
        sv->addWidget(dlgkit::Radio(sub, 1017, tr("4:1:1 (high - default)"), sg));
        sv->addWidget(dlgkit::Radio(sub, 1018, tr("4:2:2 (medium)"), sg));
        sv->addWidget(dlgkit::Radio(sub, 1019, tr("4:4:4 (none)"), sg));
        v->addWidget(sub);
        v->addStretch(1);
    }
    grid->addWidget(jpeg, 0, 3, 2, 1);

    auto* buttons = new QVBoxLayout;
    main->addLayout(buttons);
    m_buttons = dlgkit::OkCancel(this, buttons);
    // The Exif button uses design id 3, next to OK (1) and Cancel (2), and only opens the listing;
    // it does not close the dialog.
    m_btnExif = dlgkit::Button(this, 3, tr("Exif"));
    buttons->addWidget(m_btnExif);
    buttons->addStretch(1);
    connect(m_btnExif, &QAbstractButton::clicked, this, [this] { OnExif(); });

    // Note 4.
    const CPictrelApp* app = theApp();
    // Without an application object the language is taken as English, so the Exif button stays
    // visible.
    const Language language = app ? app->GetLanguage() : Language::English;
    if (!(kExifButtonLanguages & LanguageMask(language))) m_btnExif->setVisible(false);
}

// Each DDV check follows its DDX. The quality is checked as a float, X resolution as an int and Y
// resolution as an unsigned, all from 0 up to their upper limits.
void COptionsDlg::DoDataExchange(CDataExchange* dx)
{
    // Note 3.
    DDX_Text(dx, 1000, m_fJpegQuality);
    DDV_MinMaxFloat(dx, m_fJpegQuality, 0.0f, 100.0f);
    DDX_Text(dx, 1001, m_nXDpi);
    DDV_MinMaxInt(dx, m_nXDpi, 0, 10000);
    DDX_Text(dx, 1002, m_dwYDpi);
    DDV_MinMaxUInt(dx, m_dwYDpi, 0, 10000);
}

bool COptionsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    dlgkit::SetOkCancelIcons(m_buttons);
    dlgkit::SetIcon(m_btnExif, IDI_ACTION);
    // The button is usable only with a holder whose EXIF data reports isExif. OnExif also returns
    // early when there is no holder.
    m_btnExif->setEnabled(m_pExifHolder && m_pExifHolder->Exif().isExif);

    // Note 1.
    dlgkit::SetChecked(this, TiffRadioFor(m_dwTiffOptions));
    dlgkit::SetChecked(this, m_dwGifOptions == 1 ? 1011 : m_dwGifOptions == 2 ? 1012 : 1010);
    // Bit 0 of the PNG word is interlacing and the rest, shifted down by one, is the level.
    // Example: 5 gives interlaced with level 2, "Best speed", and OK writes 1 | 4 = 5 again. A
    // stored 0 gives level 0, shown as "Default", which OK writes as 8.
    dlgkit::SetChecked(this, (m_dwPngOptions & 1) ? 1014 : 1013);
    const uint32_t level = m_dwPngOptions >> 1;
    dlgkit::SetChecked(this, level == 1 ? 1027 : level == 2 ? 1028 : level == 3 ? 1029 : 1026);
    dlgkit::SetChecked(this, (m_dwJpegOptions & kJpegProgressive) ? 1016 : 1015);
    // Optimize is a check box, not part of a radio group, so it is set on or off explicitly.
    dlgkit::SetChecked(this, 1032, (m_dwJpegOptions & kJpegOptimize) != 0);
    dlgkit::SetChecked(this, (m_dwJpegOptions & kJpeg444) ? 1019 : (m_dwJpegOptions & kJpeg422) ? 1018 : 1017);
    dlgkit::SetChecked(this, m_dwRawOptions == 1 ? 1021 : m_dwRawOptions == 2 ? 1022 : m_dwRawOptions == 3 ? 1023 : 1020);
    return true;
}

void COptionsDlg::OnOK()
{
    // Note 2.
    m_dwTiffOptions = WordOfChecked(this, kTiffRadios, 0);
    m_dwGifOptions = WordOfChecked(this, kGifRadios, 0);
    uint32_t png = dlgkit::IsChecked(this, 1014) ? 1u : 0u;
    // The PNG level words are already shifted into bits 1 to 3, so they are ORed in unchanged. The
    // first checked radio in table order is used.
    for (const RadioWord& r : kPngLevelRadios)
        if (dlgkit::IsChecked(this, r.id)) {
            png |= r.word;
            break;
        }
    m_dwPngOptions = png;
    uint32_t jpeg = dlgkit::IsChecked(this, 1016) ? kJpegProgressive : 0u;
    if (dlgkit::IsChecked(this, 1032)) jpeg |= kJpegOptimize;
    jpeg &= ~(kJpeg422 | kJpeg444);
    // Only one subsampling radio can be checked, so at most one of the two bits is set. 4:1:1 sets
    // neither.
    if (dlgkit::IsChecked(this, 1019)) jpeg |= kJpeg444;
    if (dlgkit::IsChecked(this, 1018)) jpeg |= kJpeg422;
    m_dwJpegOptions = jpeg;
    m_dwRawOptions = WordOfChecked(this, kRawRadios, 0);
    CDialog::OnOK();
}

void COptionsDlg::OnExif()
{
    if (!m_pExifHolder) return;
    // The listing is built afresh from the holder's EXIF data on each click and shown in a plain
    // message box.
    DialogRunner::Current().MessageBox(this, QStringLiteral("EXIF"), ExifListing(m_pExifHolder->Exif()),
                                       MB_OK | MB_ICONQUESTION);
}

// ---- the EXIF listing --------------------------------------------------------------------
//
// Lines in this order, each when its condition holds (non-zero tests are made on the stored
// value, so a negative float counts as non-zero):
//  1. make (and then the model, even an empty one); 2. date/time; 3. EXIF version;
//  4. width x height (always); 5, 6. X and Y resolution / unit factor; 7. orientation > 1;
//  8. colour flag 0; 9. flash >= 0; 10. focal length (+ 35 mm equivalent with a CCD width);
//  11. CCD width; 12. exposure time (+ 1/n up to 0.5 s); 13. brightness; 14. aperture;
//  15. focus distance (negative: infinite); 16. ISO; 17. exposure bias; 18. white balance;
//  19. metering mode 2, 3, 5; 20. exposure program 2, 3, 4; 21. compression level 1, 2, 4;
//  22. the coding process of the frame (always); 23. the comment, one prefixed line per
//  line of it; 24. a final line feed (always).
// The reciprocals and the 35 mm equivalent are cut to whole numbers; values beyond the range
// of an int (a hostile file's near-zero exposure time) are clamped rather than overflowing.

namespace {

// snprintf writes at most 511 characters plus the terminator, so a longer formatted piece is cut
// at that length.
void Append(std::string& out, const char* format, auto... args)
{
    char line[512];
    std::snprintf(line, sizeof line, format, args...);
    out += line;
}

// A zero-terminated text field, read only within its array.
template <size_t N>
std::string Field(const char (&text)[N])
{
    // The scan stops at the first zero or at the array's end, so a field that fills its whole
    // array with no terminator gives all N characters.
    size_t n = 0;
    while (n < N && text[n]) ++n;
    return std::string(text, n);
}

int TruncatedToInt(double v)
{
    // NaN is the only value not equal to itself, and it gives 0. Example: an exposure time of
    // 1e-12 has a reciprocal of about 1e12, which becomes INT_MAX.
    if (!(v == v)) return 0;
    if (v >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return int(v);
}

const char* ProcessName(int marker)
{
    // The marker is the coding-process code of the JPEG frame, and the returned text already ends
    // in its line feed. Codes not listed, including those between the listed ones, give "Unknown".
    switch (marker) {
    case 192: return "Baseline\n";
    case 193: return "Extended sequential\n";
    case 194: return "Progressive\n";
    case 195: return "Lossless\n";
    case 197: return "Differential sequential\n";
    case 198: return "Differential progressive\n";
    case 199: return "Differential lossless\n";
    case 201: return "Extended sequential, arithmetic coding\n";
    case 202: return "Progressive, arithmetic coding\n";
    case 203: return "Lossless, arithmetic coding\n";
    case 205: return "Differential sequential, arithmetic coding\n";
    case 206: return "Differential progressive, arithmetic coding\n";
    case 207: return "Differential lossless, arithmetic coding\n";
    default: return "Unknown\n";
    }
}

}  // namespace

QString ExifListing(const ExifInfo& e)
{
    std::string s;
    const std::string make = Field(e.cameraMake);
    if (!make.empty()) {
        Append(s, "Camera make  : %s\n", make.c_str());
        Append(s, "Camera model : %s\n", Field(e.cameraModel).c_str());
    }
    const std::string date = Field(e.dateTime);
    if (!date.empty()) Append(s, "Date/Time    : %s\n", date.c_str());
    const std::string version = Field(e.version);
    if (!version.empty()) Append(s, "Exif version : %s\n", version.c_str());
    // The size line is written even when width and height are zero.
    Append(s, "Width x Height   : %d x %d\n", e.width, e.height);
    if (e.resolutionUnit != 0.0f && e.xResolution != 0.0f)
        Append(s, "X resolution (dpi) : %5.1f\n", double(e.xResolution / e.resolutionUnit));
    if (e.resolutionUnit != 0.0f && e.yResolution != 0.0f)
        Append(s, "Y resolution (dpi) : %5.1f\n", double(e.yResolution / e.resolutionUnit));
    if (e.orientation > 1) Append(s, "Orientation  : %d\n", e.orientation);
    if (e.isColor == 0) s += "Color/bw     : Black and white\n";
    // A negative flashUsed prints nothing, 0 prints "No" and any positive value prints "Yes".
    if (e.flashUsed >= 0) Append(s, "Flash used   : %s\n", e.flashUsed != 0 ? "Yes" : "No");
    if (e.focalLength != 0.0f) {
        Append(s, "Focal length : %4.1fmm", double(e.focalLength));
        if (e.ccdWidth != 0.0f)
            Append(s, "  (35mm equivalent: %dmm)", TruncatedToInt(double(e.focalLength / e.ccdWidth * 36.0f + 0.5f)));
        s += "\n";
    }
    if (e.ccdWidth != 0.0f) Append(s, "CCD width    : %4.2fmm\n", double(e.ccdWidth));
    if (e.exposureTime != 0.0f) {
        Append(s, "Exposure time:%6.3f s ", double(e.exposureTime));
        // Example: 0.008 s gives 1 / 0.008 + 0.5 = 125.5, printed as "(1/125)". A time of 0.6 s
        // gets no reciprocal. A negative time passes the 0.5 test and gives a negative reciprocal.
        if (e.exposureTime <= 0.5f) Append(s, " (1/%d)", TruncatedToInt(double(1.0f / e.exposureTime + 0.5f)));
        s += "\n";
    }
    if (e.brightness != 0.0f) Append(s, "Brightness : %6.3f\n", double(e.brightness));
    if (e.apertureFNumber != 0.0f) Append(s, "Aperture     : f/%3.1f\n", double(e.apertureFNumber));
    if (e.distance != 0.0f) {
        if (e.distance < 0.0f) s += "Focus dist.  : Infinite\n";
        else Append(s, "Focus dist.  : %4.2fm\n", double(e.distance));
    }
    if (e.isoEquivalent != 0) Append(s, "ISO equiv.   : %2d\n", e.isoEquivalent);
    if (e.exposureBias != 0.0f) Append(s, "Exposure bias:%4.2f\n", double(e.exposureBias));
    // Any white balance other than 0 to 3, negative values included, prints "cloudy".
    switch (e.whiteBalance) {
    case 0: break;
    case 1: s += "Whitebalance : sunny\n"; break;
    case 2: s += "Whitebalance : fluorescent\n"; break;
    case 3: s += "Whitebalance : incandescent\n"; break;
    default: s += "Whitebalance : cloudy\n"; break;
    }
    switch (e.meteringMode) {
    case 2: s += "Metering Mode: center weight\n"; break;
    case 3: s += "Metering Mode: spot\n"; break;
    case 5: s += "Metering Mode: matrix\n"; break;
    default: break;
    }
    switch (e.exposureProgram) {
    case 2: s += "Exposure     : program (auto)\n"; break;
    case 3: s += "Exposure     : aperture priority (semi-auto)\n"; break;
    case 4: s += "Exposure     : shutter priority (semi-auto)\n"; break;
    default: break;
    }
    switch (e.compressionLevel) {
    case 1: s += "Jpeg Quality : basic\n"; break;
    case 2: s += "Jpeg Quality : normal\n"; break;
    case 4: s += "Jpeg Quality : fine\n"; break;
    default: break;
    }
    s += "Encoding      : ";
    // The encoding line is always written; an unmatched process prints "Unknown".
    s += ProcessName(e.process);
    // At most 255 comment characters are read. A line feed followed by more text starts a new
    // prefixed line. Example: "ab\ncd" gives "Comment      : ab" and then "Comment      : cd". A
    // line feed at the very end adds only "\n", which together with the final line feed leaves an
    // empty line.
    if (e.comments[0] != 0) {
        s += "Comment      : ";
        constexpr size_t kMax = 255;
        for (size_t i = 0; i < kMax && e.comments[i] != 0; ++i) {
            const char c = e.comments[i];
            if (c != '\n') {
                s += c;
                continue;
            }
            const bool more = i + 1 < kMax && e.comments[i + 1] != 0;
            s += more ? "\nComment      : " : "\n";
        }
    }
    s += "\n";
    // The collected bytes, including the camera text fields, are read as UTF-8.
    return QString::fromUtf8(s.c_str());
}
