// dlg_about.cpp: CPictrelAboutDlg and the versions of the libraries it names.
#include "editor/dialogs/dlg_about.h"

#include "editor/app/resource.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QVBoxLayout>

#include <curl/curl.h>
#include <expat.h>
#include <fftw3.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gif_lib.h>
#include <jconfig.h>
#include <lcms2.h>
#include <libraw/libraw.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include <openjpeg-2.5/openjpeg.h>

#ifndef PICTREL_VERSION
#define PICTREL_VERSION "0"
#endif

extern "C" {
// libmng's header pulls in its whole configuration; its version text is all we need.
const char* mng_version_text(void);
}

namespace {

#define PICTREL_STRINGIFY2(x) #x
#define PICTREL_STRINGIFY(x) PICTREL_STRINGIFY2(x)

QString FirstLine(const char* text)
{
    return QString::fromLatin1(text).section(QLatin1Char('\n'), 0, 0).trimmed();
}

// FreeType tells its version through a library instance.
QString FreeTypeVersion()
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return QStringLiteral("%1.%2.%3").arg(FREETYPE_MAJOR).arg(FREETYPE_MINOR).arg(FREETYPE_PATCH);
    FT_Int major = 0, minor = 0, patch = 0;
    FT_Library_Version(library, &major, &minor, &patch);
    FT_Done_FreeType(library);
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
}

}  // namespace

QStringList CPictrelAboutDlg::ComponentLines()
{
    QStringList lines;
    lines << QStringLiteral("Qt %1").arg(QString::fromLatin1(qVersion()));
    lines << QStringLiteral("libjpeg-turbo %1").arg(QStringLiteral(PICTREL_STRINGIFY(LIBJPEG_TURBO_VERSION)));
    const png_uint_32 png = png_access_version_number();  // xxyyzz
    lines << QStringLiteral("libpng %1.%2.%3").arg(png / 10000).arg(png / 100 % 100).arg(png % 100);
    lines << QStringLiteral("zlib %1").arg(QString::fromLatin1(zlibVersion()));
    lines << FirstLine(TIFFGetVersion());
    lines << QStringLiteral("giflib %1.%2.%3").arg(GIFLIB_MAJOR).arg(GIFLIB_MINOR).arg(GIFLIB_RELEASE);
    lines << QStringLiteral("OpenJPEG %1").arg(QString::fromLatin1(opj_version()));
    lines << QStringLiteral("libmng %1").arg(QString::fromLatin1(mng_version_text()));
    lines << QStringLiteral("LibRaw %1").arg(QString::fromLatin1(libraw_version()));
    const int lcms = cmsGetEncodedCMMversion();  // 2140 for 2.14
    lines << QStringLiteral("Little CMS %1.%2").arg(lcms / 1000).arg(lcms % 1000 / 10);
    lines << QStringLiteral("libexif %1").arg(QStringLiteral(PICTREL_LIBEXIF_VERSION));
    lines << QStringLiteral("libwmf %1").arg(QStringLiteral(PICTREL_LIBWMF_VERSION));
    lines << QStringLiteral("FreeType %1").arg(FreeTypeVersion());
    lines << QStringLiteral("expat %1").arg(QString::fromLatin1(XML_ExpatVersion()).section(QLatin1Char('_'), 1));
    lines << QStringLiteral("libX11 %1").arg(QStringLiteral(PICTREL_LIBX11_VERSION));
    lines << QStringLiteral("FFTW %1").arg(QString::fromLatin1(fftw_version).section(QLatin1Char('-'), 1));
    lines << QStringLiteral("libcurl %1").arg(QString::fromLatin1(curl_version_info(CURLVERSION_NOW)->version));
#ifdef PICTREL_LIBXCB_VERSION
    lines << QStringLiteral("libxcb %1").arg(QStringLiteral(PICTREL_LIBXCB_VERSION));
#endif
    return lines;
}

CPictrelAboutDlg::CPictrelAboutDlg(QWidget* parent) : CDialog(parent)
{
    setWindowTitle(QStringLiteral("About pictrel"));
    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/pictrel/icons/app.png")).pixmap(32, 32));
    m_btnOk = MakeFlatButton(this, 1, QStringLiteral("OK"));
    m_btnOk->setDefault(true);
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
    auto* components = new QLabel(ComponentLines().join(QLatin1Char('\n')), this);
    components->setObjectName(QStringLiteral("about-components"));
    components->setAlignment(Qt::AlignCenter);

    auto* column = new QVBoxLayout(this);
    column->addLayout(head);
    column->addWidget(title);
    column->addSpacing(12);
    column->addWidget(components);
    column->addStretch(1);
}

CPictrelAboutDlg::~CPictrelAboutDlg() = default;

bool CPictrelAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_btnOk->SetIconResource(DialogIcon(IDI_OK), 256, 0, 0);
    return true;
}
