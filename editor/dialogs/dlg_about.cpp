// dlg_about.cpp: CPictrelAboutDlg, and the libraries the running program links with their
// versions.
#include "editor/dialogs/dlg_about.h"

#include "editor/app/resource.h"
#include "editor/platform/linked_libraries.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <curl/curl.h>
#include <expat.h>
#include <fftw3.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gif_lib.h>
#include <jconfig.h>
#include <lcms2.h>
#include <libdeflate.h>
#include <libraw/libraw.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include <openjpeg-2.5/openjpeg.h>

#include <dlfcn.h>

#ifndef PICTREL_VERSION
// A build that supplies no version shows "Version 0" in the title.
#define PICTREL_VERSION "0"
#endif

extern "C" {
// libmng's header pulls in its whole configuration; its version text is all we need.
const char* mng_version_text(void);
}

namespace {

// The two levels let a macro argument be expanded before # turns it into text, so
// LIBJPEG_TURBO_VERSION gives its value and not its own name.
#define PICTREL_STRINGIFY2(x) #x
#define PICTREL_STRINGIFY(x) PICTREL_STRINGIFY2(x)

// Keeps what comes before the first newline, with surrounding white space removed; libtiff's
// version text runs over several lines.
QString FirstLine(const char* text)
{
    return QString::fromLatin1(text).section(QLatin1Char('\n'), 0, 0).trimmed();
}

// FreeType tells its version through a library instance.
QString FreeTypeVersion()
{
    FT_Library library = nullptr;
    // When no instance can be made, the numbers of the header the program was built with are shown
    // instead.
    if (FT_Init_FreeType(&library) != 0) return QStringLiteral("%1.%2.%3").arg(FREETYPE_MAJOR).arg(FREETYPE_MINOR).arg(FREETYPE_PATCH);
    FT_Int major = 0, minor = 0, patch = 0;
    FT_Library_Version(library, &major, &minor, &patch);
    // The instance exists only for the query and is released at once.
    FT_Done_FreeType(library);
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
}

// A data word or a text function of a library that is loaded: looked up in the program's
// global scope, so that only libraries the program really links answer.
template <class T>
const T* DataSymbol(const char* name)
{
    // RTLD_DEFAULT searches every object already loaded into the program; null when none defines
    // the name, which the callers take as no version reported.
    return static_cast<const T*>(dlsym(RTLD_DEFAULT, name));
}

QString TextFunction(const char* name)
{
    // The symbol is called as a function without arguments that returns a C string; when it is
    // absent the result is empty, so Either falls back to the file's version.
    auto* f = reinterpret_cast<const char* (*)()>(dlsym(RTLD_DEFAULT, name));
    return f ? QString::fromLatin1(f()) : QString();
}

QString ThreeWords(const char* major, const char* minor, const char* micro)
{
    // All three words must be found; if any one is missing the result is empty, never a partial
    // version.
    const unsigned* a = DataSymbol<unsigned>(major);
    const unsigned* b = DataSymbol<unsigned>(minor);
    const unsigned* c = DataSymbol<unsigned>(micro);
    return a && b && c ? QStringLiteral("%1.%2.%3").arg(*a).arg(*b).arg(*c) : QString();
}

QString FileVersion(const QString& soname)
{
    return QString::fromStdString(LoadedFileVersion(soname.toStdString()));
}

QString Either(const QString& reported, const QString& soname)
{
    // Example: when glib's three version words cannot be found, GlibLine shows the version taken
    // from the libglib file named by soname.
    return reported.isEmpty() ? FileVersion(soname) : reported;
}

QString GlibLine(const QString& soname)
{
    return QStringLiteral("GLib %1")
        .arg(Either(ThreeWords("glib_major_version", "glib_minor_version", "glib_micro_version"), soname));
}

// How the About box names a library: by the start of its soname, with the version the library
// itself reports where it can (else the one it was built against, else its file's).
struct KnownLibrary {
    const char* sonameStart;
    // Takes the soname so that lines falling back on a file's version read the very file the
    // program uses.
    QString (*line)(const QString& soname);
    bool openedAtRunTime;  // listed once the program has opened it, not being among its needs
};

// Known takes the first entry whose start matches, so order matters; "libQt6" covers every Qt
// module and "libraw" any LibRaw file, and because each of them gives one identical line, add
// folds them into one component.
const KnownLibrary kKnownLibraries[] = {
    {"libQt6", [](const QString&) { return QStringLiteral("Qt %1").arg(QString::fromLatin1(qVersion())); }, false},
    {"libjpeg.so",
     [](const QString&) {
         return QStringLiteral("libjpeg-turbo %1").arg(QStringLiteral(PICTREL_STRINGIFY(LIBJPEG_TURBO_VERSION)));
     },
     false},
    {"libpng",
     [](const QString&) {
         // Example: 10643 gives 10643 / 10000 = 1, 10643 / 100 % 100 = 6 and 10643 % 100 = 43, so
         // "libpng 1.6.43".
         const png_uint_32 png = png_access_version_number();  // xxyyzz
         return QStringLiteral("libpng %1.%2.%3").arg(png / 10000).arg(png / 100 % 100).arg(png % 100);
     },
     false},
    {"libz.so", [](const QString&) { return QStringLiteral("zlib %1").arg(QString::fromLatin1(zlibVersion())); }, false},
    // libdeflate tells no version at run time, and Debian's file is named by its soname alone.
    {"libdeflate.so",
     [](const QString&) { return QStringLiteral("libdeflate %1").arg(QStringLiteral(LIBDEFLATE_VERSION_STRING)); },
     false},
    {"libtiff.so", [](const QString&) { return FirstLine(TIFFGetVersion()); }, false},
    {"libgif.so",
     [](const QString&) {
         return QStringLiteral("giflib %1.%2.%3").arg(GIFLIB_MAJOR).arg(GIFLIB_MINOR).arg(GIFLIB_RELEASE);
     },
     false},
    {"libopenjp2.so",
     [](const QString&) { return QStringLiteral("OpenJPEG %1").arg(QString::fromLatin1(opj_version())); }, false},
    {"libmng.so",
     [](const QString&) { return QStringLiteral("libmng %1").arg(QString::fromLatin1(mng_version_text())); }, false},
    {"libraw", [](const QString&) { return QStringLiteral("LibRaw %1").arg(QString::fromLatin1(libraw_version())); },
     false},
    {"liblcms2.so",
     [](const QString&) {
         const int lcms = cmsGetEncodedCMMversion();  // 2140 for 2.14
         // Example: 2140 gives 2140 / 1000 = 2 and 2140 % 1000 / 10 = 14, so "Little CMS 2.14";
         // the last digit is dropped.
         return QStringLiteral("Little CMS %1.%2").arg(lcms / 1000).arg(lcms % 1000 / 10);
     },
     false},
    {"libexif.so",
     [](const QString&) { return QStringLiteral("libexif %1").arg(QStringLiteral(PICTREL_LIBEXIF_VERSION)); }, false},
    {"libwmf", [](const QString&) { return QStringLiteral("libwmf %1").arg(QStringLiteral(PICTREL_LIBWMF_VERSION)); },
     false},
    {"libfreetype.so", [](const QString&) { return QStringLiteral("FreeType %1").arg(FreeTypeVersion()); }, false},
    {"libexpat.so",
     [](const QString&) {
         // Keeps what follows the first underscore of the library's text, the part that holds the
         // numbers.
         return QStringLiteral("expat %1").arg(QString::fromLatin1(XML_ExpatVersion()).section(QLatin1Char('_'), 1));
     },
     false},
    {"libX11.so",
     [](const QString&) { return QStringLiteral("libX11 %1").arg(QStringLiteral(PICTREL_LIBX11_VERSION)); }, false},
    {"libfftw3.so",
     [](const QString&) {
         // section with one index keeps only the field between the first and second '-', so
         // anything after a second dash is dropped.
         return QStringLiteral("FFTW %1").arg(QString::fromLatin1(fftw_version).section(QLatin1Char('-'), 1));
     },
     false},
    {"libcurl",
     [](const QString&) {
         // Asks the library at run time for its information record and shows that record's version
         // text.
         return QStringLiteral("libcurl %1").arg(QString::fromLatin1(curl_version_info(CURLVERSION_NOW)->version));
     },
     false},
#ifdef PICTREL_LIBXCB_VERSION
    {"libxcb.so",
     [](const QString&) { return QStringLiteral("libxcb %1").arg(QStringLiteral(PICTREL_LIBXCB_VERSION)); }, false},
#endif
#ifdef PICTREL_XCB_EWMH_VERSION
    {"libxcb-ewmh.so",
     [](const QString&) { return QStringLiteral("xcb-util-wm %1").arg(QStringLiteral(PICTREL_XCB_EWMH_VERSION)); },
     false},
#endif
#ifdef PICTREL_LIBACL_VERSION
    {"libacl.so",
     [](const QString&) { return QStringLiteral("libacl %1").arg(QStringLiteral(PICTREL_LIBACL_VERSION)); }, false},
#endif
#ifdef PICTREL_LIBSM_VERSION
    {"libSM.so", [](const QString&) { return QStringLiteral("libSM %1").arg(QStringLiteral(PICTREL_LIBSM_VERSION)); },
     false},
#endif
#ifdef PICTREL_LIBICE_VERSION
    {"libICE.so",
     [](const QString&) { return QStringLiteral("libICE %1").arg(QStringLiteral(PICTREL_LIBICE_VERSION)); }, false},
#endif
#ifdef PICTREL_LIBXEXT_VERSION
    {"libXext.so",
     [](const QString&) { return QStringLiteral("libXext %1").arg(QStringLiteral(PICTREL_LIBXEXT_VERSION)); }, false},
#endif
#ifdef PICTREL_LIBGLVND_VERSION
    // libglvnd's dispatch libraries share one line.
    {"libGLX.so",
     [](const QString&) { return QStringLiteral("libglvnd %1").arg(QStringLiteral(PICTREL_LIBGLVND_VERSION)); },
     false},
    {"libOpenGL.so",
     [](const QString&) { return QStringLiteral("libglvnd %1").arg(QStringLiteral(PICTREL_LIBGLVND_VERSION)); },
     false},
#endif
    // libemf2svg reports no version; its file carries the release.
    {"libemf2svg.so", [](const QString& soname) { return QStringLiteral("libemf2svg %1").arg(FileVersion(soname)); },
     false},
    {"librsvg-2.so",
     [](const QString& soname) {
         return QStringLiteral("librsvg %1")
             .arg(Either(ThreeWords("rsvg_major_version", "rsvg_minor_version", "rsvg_micro_version"), soname));
     },
     false},
    {"libcairo.so",
     [](const QString& soname) {
         // cairo's version text is looked up among the loaded objects rather than called directly,
         // so its absence falls back to the file's version.
         return QStringLiteral("cairo %1").arg(Either(TextFunction("cairo_version_string"), soname));
     },
     false},
    {"libgdk_pixbuf-2.0.so",
     [](const QString& soname) {
         return QStringLiteral("gdk-pixbuf %1")
             .arg(Either(ThreeWords("gdk_pixbuf_major_version", "gdk_pixbuf_minor_version", "gdk_pixbuf_micro_version"),
                         soname));
     },
     false},
    // GLib comes as glib, gobject, gio and gmodule: one line for all of them.
    {"libglib-2.0.so", [](const QString& soname) { return GlibLine(soname); }, false},
    {"libgobject-2.0.so", [](const QString& soname) { return GlibLine(soname); }, false},
    {"libgio-2.0.so", [](const QString& soname) { return GlibLine(soname); }, false},
    {"libgmodule-2.0.so", [](const QString& soname) { return GlibLine(soname); }, false},
    // The scanner's library, which the program opens when a scan is asked for.
    {"libsane.so", [](const QString& soname) { return QStringLiteral("SANE %1").arg(FileVersion(soname)); }, true},
};

// The compiler's and the C library's run-time libraries: every program has them.
bool IsRunTimeSupport(const QString& soname)
{
    // Prefixes, not whole names; "ld-linux" has no ".so" so that it matches the dynamic loader
    // under each of its names.
    static const char* const kRunTime[] = {"libc.so",     "libm.so",       "libstdc++.so", "libgcc_s.so", "libgomp.so",
                                           "libatomic.so", "libasan.so",    "libubsan.so",  "libtsan.so",  "liblsan.so",
                                           "ld-linux",    "libpthread.so", "libdl.so",     "librt.so"};
    for (const char* start : kRunTime)
        if (soname.startsWith(QLatin1String(start))) return true;
    return false;
}

// The line of a library the table does not know: its name and its file's version.
QString PlainLine(const QString& soname)
{
    // Example: "libfoo.so.3" gives the name "libfoo"; with no file version only the name is shown.
    // A soname without ".so" has index -1, and left(-1) keeps the whole soname.
    const QString version = FileVersion(soname);
    const QString name = soname.left(soname.indexOf(QLatin1String(".so")));
    return version.isEmpty() ? name : QStringLiteral("%1 %2").arg(name, version);
}

const KnownLibrary* Known(const QString& soname)
{
    // First match wins, so the table's order decides which entry names a soname.
    for (const KnownLibrary& known : kKnownLibraries)
        if (soname.startsWith(QLatin1String(known.sonameStart))) return &known;
    return nullptr;
}

}  // namespace

QList<AboutComponent> CPictrelAboutDlg::LinkedComponents()
{
    QList<AboutComponent> components;
    // Components are keyed by their displayed line: sonames that give the same line, such as
    // GLib's four libraries or libglvnd's two, end up in one component listing all of them.
    auto add = [&components](const QString& soname, const QString& line) {
        for (AboutComponent& c : components)
            if (c.line == line) {
                // A soname reached both among the program's needs and among the loaded objects is
                // recorded only once.
                if (!c.sonames.contains(soname)) c.sonames << soname;
                return;
            }
        components.push_back({line, {soname}});
    };
    // The program's own list of needed libraries: run-time support is skipped, a known library
    // gets its table line and any other its name and file version.
    for (const std::string& need : ProgramNeeds()) {
        const QString soname = QString::fromStdString(need);
        if (IsRunTimeSupport(soname)) continue;
        const KnownLibrary* known = Known(soname);
        add(soname, known ? known->line(soname) : PlainLine(soname));
    }
    // Libraries the program opens itself, once they are open.
    for (const std::string& path : LoadedObjects()) {
        // Only the file name of each loaded path is compared, and only table entries marked
        // openedAtRunTime are added from this list; every other loaded object is ignored here.
        const QString soname = QString::fromStdString(path).section(QLatin1Char('/'), -1);
        const KnownLibrary* known = Known(soname);
        if (known && known->openedAtRunTime) add(soname, known->line(soname));
    }
    return components;
}

QStringList CPictrelAboutDlg::ComponentLines()
{
    QStringList lines;
    // The lines keep the order in which their components were first added: the program's needs
    // first, libraries opened later after them.
    for (const AboutComponent& c : LinkedComponents()) lines << c.line;
    return lines;
}

CPictrelAboutDlg::CPictrelAboutDlg(QWidget* parent) : CDialog(parent)
{
    setWindowTitle(QStringLiteral("About pictrel"));
    auto* icon = new QLabel(this);
    // The application icon from the resources, drawn at 32 x 32 pixels.
    icon->setPixmap(QIcon(QStringLiteral(":/pictrel/icons/app.png")).pixmap(32, 32));
    m_btnOk = MakeFlatButton(this, 1, QStringLiteral("OK"));
    m_btnOk->setDefault(true);
    // The OK button closes the box through OnOK, as the dialog's default button does on Enter.
    connect(m_btnOk, &QAbstractButton::clicked, this, [this] { OnOK(); });
    auto* head = new QHBoxLayout;
    head->addWidget(icon, 0, Qt::AlignTop);
    head->addStretch(1);
    head->addWidget(m_btnOk, 0, Qt::AlignTop);

    auto* title = new QLabel(QStringLiteral("Pictrel\nVersion %1\nCopyright (C) the Pictrel authors")
                                 .arg(QStringLiteral(PICTREL_VERSION)),
                             this);
    title->setObjectName(QStringLiteral("about-title"));
    title->setAlignment(Qt::AlignCenter);
    // The list is gathered once when the box is built, so a library the program opens later, the
    // scanner's for one, shows only in a box opened after that.
    auto* components = new QLabel(ComponentLines().join(QLatin1Char('\n')), this);
    components->setObjectName(QStringLiteral("about-components"));
    components->setAlignment(Qt::AlignCenter);

    auto* column = new QVBoxLayout(this);
    column->addLayout(head);
    column->addWidget(title);
    column->addSpacing(12);
    column->addWidget(components);
    // The stretch keeps the title and the list at the top when the dialog is made taller.
    column->addStretch(1);
}

CPictrelAboutDlg::~CPictrelAboutDlg() = default;

bool CPictrelAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The OK icon is set once the dialog is being shown, after the base class's own start-up work
    // has run.
    m_btnOk->SetIconResource(DialogIcon(IDI_OK), 256, 0, 0);
    return true;
}
