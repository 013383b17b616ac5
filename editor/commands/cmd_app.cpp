// cmd_app.cpp: the application's own commands (no active document needed).
//
//   MapAppCommands         the message-map entries of About, the six sample pictures, the
//                          three sample files, Create from Array, Download from URL and the
//                          two web links (Close All is pictrel_app.cpp's)
//   OnAppAbout             the About box
//   OnImageFromResource .. OnLoadTifResource   a sample picture as a new document
//   OnMultipageTif, OnSaveAnimatedGif, OnMultipageIco   sample files in the current folder
//   OnCreateFromArray      a picture computed from a pixel array, as a new document
//   OnDownloadUrl          a picture from a web address (and its further frames)
//   OnWebLinkHome, OnWebLinkArticle   the browser on the program's pages
//
// Notes:
//  1. A new document comes from the image template without a path, owns its image, is titled
//     with the text and m_nImageCounter (then incremented) and refreshed with the command's
//     hint; when the template yields no document, the image is discarded without a message.
//  2. The sample files are encoded into memory first and written whole through a temporary
//     file in the current folder: an encoder that fails, or a disk that refuses a byte, says
//     so in the message box and leaves an earlier file of that name as it was. Only a file
//     that was written is reported "saved to disk".
//  3. A download whose bytes no codec reads says so and opens nothing; an address whose text
//     has no "." opens the empty document it always did.
#include "editor/commands/cmd_app.h"
#include "editor/commands/cmd_support.h"
#include "editor/document/generated_documents.h"

#include "editor/dialogs/dlg_about.h"
#include "editor/dialogs/dlg_download_url.h"
#include "editor/app/pictrel_app.h"
#include "editor/document/pictrel_doc.h"
#include "editor/app/resource.h"
#include "editor/framework/dialog_runner.h"
#include "editor/framework/doc_template.h"
#include "editor/framework/frames.h"
#include "imageops/decrease_bpp.h"
#include "imageops/tone.h"
#include "kit/alpha_ops.h"
#include "kit/codecs/codec_registry.h"
#include "kit/codecs/raster_image_gif.h"
#include "kit/geometry.h"
#include "kit/raster_stream.h"
#include "kit/safe_file.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QUrl>

#include <map>

const char* const kWebLinkHome = "https://pictrel.example.org/";
const char* const kWebLinkArticle = "https://pictrel.example.org/articles/pictrel.html";

namespace {

struct SampleRow {
    const char* type;
    const char* name;
    const char* path;
    uint32_t formatId;
};

const SampleRow& RowOf(SampleResource which)
{
    static const SampleRow rows[] = {
        {"BITMAP", "131", ":/pictrel/samples/sample.bmp", kFormatBmp},
        {"JPG", "IDR_JPG2", ":/pictrel/samples/sample.jpg", kFormatJpg},
        {"ICO", "135", ":/pictrel/samples/sample.ico", kFormatIco},
        {"GIF", "136", ":/pictrel/samples/sample.gif", kFormatGif},
        {"PNG", "137", ":/pictrel/samples/sample.png", kFormatPng},
        {"TIF", "141", ":/pictrel/samples/sample.tif", kFormatTif},
    };
    return rows[int(which)];
}

// The bytes of a sample, read once from the program's resources (null when missing).
const RasterResource* FindSample(SampleResource which)
{
    static std::map<int, QByteArray> bytes;
    static std::map<int, RasterResource> resources;
    const int key = int(which);
    if (auto it = resources.find(key); it != resources.end()) return &it->second;
    const SampleRow& row = RowOf(which);
    QFile file(QString::fromLatin1(row.path));
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    QByteArray& data = bytes[key] = file.readAll();
    if (data.isEmpty()) return nullptr;
    resources[key] = RasterResource{row.type, row.name, reinterpret_cast<const uint8_t*>(data.constData()),
                                    size_t(data.size())};
    return &resources[key];
}

QString TextOf(const RasterImage& img) { return QString::fromUtf8(img.LastErrorText()); }

bool EncodeInto(std::vector<uint8_t>& out, QString& error, RasterImage** images, int count, uint32_t formatId)
{
    RasterMemoryFile stream;
    stream.OpenEmpty();
    RasterImage encoder;
    if (!encoder.EncodeMultipage(stream, images, count, formatId)) {
        error = TextOf(encoder);
        return false;
    }
    out = stream.TakeBuffer();
    return true;
}

// Note 1.
CPictrelDoc* OpenGenerated(CPictrelApp& app, std::unique_ptr<RasterImage> image, const QString& title, long hint)
{
    CPictrelDoc* doc = OpenImageDocument(std::move(image), title.arg(app.m_nImageCounter), hint);
    if (!doc) return nullptr;
    ++app.m_nImageCounter;
    doc->ShowImageStatus();
    return doc;
}

}  // namespace

bool LoadSample(RasterImage& img, SampleResource which)
{
    return LoadFromResource(img, FindSample(which), RowOf(which).formatId);
}

bool MakeMultipageTif(std::vector<uint8_t>& out, QString& error)
{
    RasterImage tif, gif, jpg;
    for (auto [img, which] : {std::pair{&tif, SampleResource::Tif141}, std::pair{&gif, SampleResource::Gif136},
                              std::pair{&jpg, SampleResource::Jpeg}})
        if (!LoadSample(*img, which)) {
            error = TextOf(*img);
            return false;
        }
    DecreaseBpp(jpg, 8, true, nullptr, 0);
    RasterImage* pages[] = {&tif, &gif, &jpg};
    return EncodeInto(out, error, pages, 3, kFormatTif);
}

bool MakeAnimatedGif(std::vector<uint8_t>& out, QString& error)
{
    RasterImage a;
    if (!LoadSample(a, SampleResource::Gif136)) {
        error = TextOf(a);
        return false;
    }
    a.IncreaseBpp(24);
    RasterImage b(a, true, true, true), c(a, true, true, true), d(a, true, true, true);
    BrightnessContrast(b, 22, 0);
    BrightnessContrast(c, 44, 0);
    c.Flip(false, true);
    BrightnessContrast(d, 66, 0);
    for (RasterImage* img : {&a, &b, &c, &d}) {
        // All four on the standard palette: the animation has one colour table.
        DecreaseBpp(*img, 8, false, nullptr, 0);
        img->SetTransparentIndex(img->PixelIndexAt(0, 0));
        img->SetFrameDuration(22);
    }
    d.SetFrameDuration(44);
    RasterImage* frames[] = {&a, &b, &c, &d, &c, &b, &a};
    RasterMemoryFile stream;
    stream.OpenEmpty();
    RasterImageGIF codec;
    codec.SetCommentText("Pictrel");
    codec.SetLoopCount(3);
    codec.SetGifDisposal(2);
    if (!codec.Encode(stream, frames, 7, false, false)) {
        error = TextOf(a);
        return false;
    }
    out = stream.TakeBuffer();
    return true;
}

bool MakeMultipageIco(std::vector<uint8_t>& out, QString& error)
{
    RasterImage a;
    if (!LoadSample(a, SampleResource::Bitmap131)) {
        error = TextOf(a);
        return false;
    }
    a.SetTransparentIndex(a.NearestPaletteIndex(255, 255, 255));
    // Light pixels transparent, dark ones opaque: the alpha is the grey of the negative.
    auto alphaFromNegative = [](RasterImage& img) {
        RasterImage mask(img, true, true, true);
        mask.Negative();
        mask.GrayScale();
        AlphaFromImage(img, mask);
    };
    RasterImage b(a, true, true, true);
    b.IncreaseBpp(24);
    Resample(b, 128, 128, 1);
    alphaFromNegative(b);
    RasterImage c(a, true, true, true);
    c.IncreaseBpp(8);
    Resample(c, 256, 256, 1);
    alphaFromNegative(c);
    Resample(a, 32, 32, 1);
    RasterImage* images[] = {&a, &b, &c};
    return EncodeInto(out, error, images, 3, kFormatIco);
}

std::unique_ptr<RasterImage> MakeArrayImage()
{
    std::vector<uint8_t> buffer(size_t(256) * 1024);
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c) {
            const int y = r / 2, y2 = (256 - r) / 2, x = (256 - c) / 2;
            const int red = (y2 + x) % 256;
            const int alpha = y + x;
            uint8_t* p = &buffer[size_t(r) * 1024 + size_t(c) * 4];
            p[0] = uint8_t(255 - red);    // blue
            p[1] = uint8_t(255 - alpha);  // green
            p[2] = uint8_t(red);
            p[3] = uint8_t(alpha);
        }
    auto img = std::make_unique<RasterImage>();
    // A picture whose alpha plane could not be had is no picture of the array: no pixels,
    // with the kit's text.
    if (!img->CreateFromArray(buffer.data(), 256, 256, 32, 1024, false)) img->Destroy();
    return img;
}

bool WriteWholeFile(const QString& path, const std::vector<uint8_t>& bytes, QString& error)
{
    SafeFileWriter file;
    if (file.Open(QFile::encodeName(path).constData()) && file.WriteAll(bytes.data(), bytes.size()) && file.Commit())
        return true;
    error = QCoreApplication::translate("CPictrelApp", "Cannot write %1: %2")
                .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(file.ErrorReason()));
    return false;
}

// ---- handlers ----------------------------------------------------------------------------

void CPictrelApp::MapAppCommands()
{
    MapCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
    MapCommand(ID_IMAGE_FROM_RESOURCE, [this] { OnImageFromResource(); });
    MapCommand(ID_LOAD_JPEG_RESOURCE, [this] { OnLoadJpegResource(); });
    MapCommand(ID_LOAD_ICON_RESOURCE, [this] { OnLoadIconResource(); });
    MapCommand(ID_LOAD_GIF_RESOURCE, [this] { OnLoadGifResource(); });
    MapCommand(ID_LOAD_PNG_RESOURCE, [this] { OnLoadPngResource(); });
    MapCommand(ID_LOAD_TIF_RESOURCE, [this] { OnLoadTifResource(); });
    MapCommand(ID_MULTIPAGE_TIF, [this] { OnMultipageTif(); });
    MapCommand(ID_SAVE_ANIMATED_GIF, [this] { OnSaveAnimatedGif(); });
    MapCommand(ID_DOWNLOAD_URL, [this] { OnDownloadUrl(); });
    MapCommand(ID_CREATE_FROM_ARRAY, [this] { OnCreateFromArray(); });
    MapCommand(ID_MULTIPAGE_ICO, [this] { OnMultipageIco(); });
    MapCommand(ID_WEB_LINK_HOME, [this] { OnWebLinkHome(); });
    MapCommand(ID_WEB_LINK_ARTICLE, [this] { OnWebLinkArticle(); });
}

void CPictrelApp::OnAppAbout()
{
    CPictrelAboutDlg dlg(m_pMainWnd);
    dlg.DoModal();
}

namespace {

void OpenSample(CPictrelApp& app, SampleResource which, const QString& title, long hint)
{
    auto img = std::make_unique<RasterImage>();
    if (!LoadSample(*img, which)) {
        AfxMessageBox(TextOf(*img), MB_OK);
        return;
    }
    OpenGenerated(app, std::move(img), title, hint);
}

void SaveSampleFile(const QString& name, bool made, const std::vector<uint8_t>& bytes, QString error,
                    const QString& savedText)
{
    if (made && WriteWholeFile(QDir::current().filePath(name), bytes, error)) AfxMessageBox(savedText, MB_OK);
    else AfxMessageBox(error, MB_OK);
}

}  // namespace

void CPictrelApp::OnImageFromResource()
{
    OpenSample(*this, SampleResource::Bitmap131, QStringLiteral("BITMAP Resource Image %1"), HINT_IMAGE_CHANGED);
}

void CPictrelApp::OnLoadJpegResource()
{
    OpenSample(*this, SampleResource::Jpeg, QStringLiteral("JPEG Resource Image %1"), HINT_IMAGE_CHANGED);
}

void CPictrelApp::OnLoadIconResource()
{
    OpenSample(*this, SampleResource::Icon135, QStringLiteral("Icon Resource Image %1"), 0);
}

void CPictrelApp::OnLoadGifResource()
{
    OpenSample(*this, SampleResource::Gif136, QStringLiteral("GIF Resource Image %1"), HINT_IMAGE_CHANGED);
}

void CPictrelApp::OnLoadPngResource()
{
    OpenSample(*this, SampleResource::Png137, QStringLiteral("PNG Resource Image %1"), HINT_IMAGE_CHANGED);
}

void CPictrelApp::OnLoadTifResource()
{
    OpenSample(*this, SampleResource::Tif141, QStringLiteral("TIF Resource Image %1"), HINT_IMAGE_CHANGED);
}

void CPictrelApp::OnMultipageTif()
{
    std::vector<uint8_t> bytes;
    QString error;
    const bool made = MakeMultipageTif(bytes, error);
    SaveSampleFile(QStringLiteral("multipage.tif"), made, bytes, error, QStringLiteral("file 'mulipage.tif' saved to disk"));
}

void CPictrelApp::OnSaveAnimatedGif()
{
    std::vector<uint8_t> bytes;
    QString error;
    const bool made = MakeAnimatedGif(bytes, error);
    SaveSampleFile(QStringLiteral("ani.gif"), made, bytes, error, QStringLiteral("file 'ani.gif' saved to disk"));
}

void CPictrelApp::OnMultipageIco()
{
    std::vector<uint8_t> bytes;
    QString error;
    const bool made = MakeMultipageIco(bytes, error);
    SaveSampleFile(QStringLiteral("multipage.ico"), made, bytes, error, QStringLiteral("file 'mulipage.ico' saved to disk"));
}

void CPictrelApp::OnCreateFromArray()
{
    std::unique_ptr<RasterImage> img = MakeArrayImage();
    if (!img->HasImage()) {
        AfxMessageBox(TextOf(*img), MB_OK);
        return;
    }
    OpenGenerated(*this, std::move(img), QStringLiteral("CreateFromArray Image %1"), 0);
}

void CPictrelApp::OnWebLinkHome() { QDesktopServices::openUrl(QUrl(QString::fromLatin1(kWebLinkHome))); }

void CPictrelApp::OnWebLinkArticle() { QDesktopServices::openUrl(QUrl(QString::fromLatin1(kWebLinkArticle))); }

void CPictrelApp::OnDownloadUrl()
{
    CDownloadFromUrlDlg dlg(m_pMainWnd);
    if (dlg.DoModal() != QDialog::Accepted || dlg.m_nSize == 0) return;
    const auto* data = reinterpret_cast<const uint8_t*>(dlg.m_strData.constData());
    RasterMemoryFile stream(data, size_t(dlg.m_nSize));
    if (!m_pDocTemplate) return;
    auto* doc = qobject_cast<CPictrelDoc*>(m_pDocTemplate->OpenDocumentFile(QString()));
    if (!doc) return;
    const QString ext = ExtensionOf(dlg.m_strUrl).toLower();
    if (ext.isEmpty()) return;  // note 3: the empty document stays
    const uint32_t format = FileTypeFromName(ext);
    auto img = std::make_unique<RasterImage>();
    if (!img->Decode(stream, format) || !img->HasImage()) {
        // Note 3.
        const QString text = TextOf(*img);
        doc->OnCloseDocument();
        AfxMessageBox(text, MB_OK);
        return;
    }
    doc->SetImage(std::move(img));
    doc->SetTitle(dlg.m_strUrl);
    doc->UpdateAllViews(nullptr, 0);
    doc->ShowImageStatus();

    const int count = doc->m_pImage->FrameCount();
    if (count <= 1) return;
    const QString question = QCoreApplication::translate("CPictrelDoc", "File with %1 images. Read all?").arg(count);
    if (AfxMessageBox(question, MB_OKCANCEL) != IDOK) return;
    // The part of the address behind its last backslash: a web address has none, so it is
    // the whole address.
    const QString name = dlg.m_strUrl.section(QLatin1Char('\\'), -1);
    for (int f = 1; f < count; ++f) {
        auto frame = std::make_unique<RasterImage>();
        frame->SetFrameIndex(f);
        stream.Seek(0, SEEK_SET);
        // A frame that memory cannot hold is said, and the frames after it are not read.
        if (!frame->Decode(stream, format) && MemoryShort(frame->LastErrorText())) {
            AfxMessageBox(TextOf(*frame), MB_OK);
            return;
        }
        auto* next = qobject_cast<CPictrelDoc*>(m_pDocTemplate->OpenDocumentFile(QString()));
        if (!next) continue;
        next->SetImage(std::move(frame));
        next->SetTitle(QStringLiteral("%1 (%2)").arg(name).arg(f + 1));
        next->UpdateAllViews(nullptr, HINT_IMAGE_CHANGED);
    }
}
