// Paste, the scanner over SANE's test backend, window capture on a display the test starts,
// and the histogram panel.
#include "tests/editor/pictrel_fixture.h"

#include "editor/document/clipboard_image.h"
#include "editor/document/histogram_bar.h"
#include "editor/app/resource.h"
#include "editor/platform/twain.h"
#include "editor/platform/window_capture.h"
#include "editor/framework/data_exchange.h"
#include "editor/framework/doc_template.h"
#include "editor/framework/flat_icon_button.h"
#include "imageops/serialized_image.h"
#include "tests/kit/codecs/emf_writer.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDockWidget>
#include <QGuiApplication>
#include <QListWidget>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QThread>

#include <sane/sane.h>

#ifdef PICTREL_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dlfcn.h>

// libsane's own configuration reading keeps a few strings until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libsane\nleak:libsane-dll\n"; }

namespace {

class Acquire : public PictrelShell {
protected:
    void SetUp() override
    {
        PictrelShell::SetUp();
        ASSERT_FALSE(SaneConfiguration().isEmpty());
        qputenv("SANE_CONFIG_DIR", QFile::encodeName(SaneConfiguration()));
        // The test backend stays mapped after SANE closes it, so its leaks keep their name.
        for (const char* dir : {"/usr/lib/x86_64-linux-gnu/sane", "/usr/lib/aarch64-linux-gnu/sane", "/usr/lib/sane"})
            if (dlopen((std::string(dir) + "/libsane-test.so.1").c_str(), RTLD_NOW | RTLD_NODELETE)) break;
        CTwain::LibraryName() = QStringLiteral("libsane.so.1");
    }
    // SANE reads only our configuration: the test backend, two small devices. libsane stays
    // mapped once loaded and keeps the folders it read SANE_CONFIG_DIR from after sane_exit,
    // so every test of the program must use the same folder: one that lives until the
    // program ends (a folder per test would be gone for the second test, which would then
    // find no scanner at all).
    static QString SaneConfiguration()
    {
        static const QString folder = [] {
            static QTemporaryDir dir;
            if (!dir.isValid()) return QString();
            QFile dll(dir.path() + QStringLiteral("/dll.conf"));
            QFile test(dir.path() + QStringLiteral("/test.conf"));
            if (!dll.open(QIODevice::WriteOnly) || !test.open(QIODevice::WriteOnly)) return QString();
            dll.write("test\n");
            test.write("number_of_devices 2\nmode Gray\ndepth 8\nresolution 25.0\ntest-picture \"Solid black\"\n"
                       "br_x 20.0\nbr_y 10.0\n");
            return dll.flush() && test.flush() ? dir.path() : QString();
        }();
        return folder;
    }
    static QPushButton* Button(QDialog& d, const char* name) { return d.findChild<QPushButton*>(QLatin1String(name)); }
};

TEST(SaneFrames, ScanLinesBecomeBottomUpImages)
{
    // Grey 1-bit: SANE's 1 is black.
    SaneFrame bits{SANE_FRAME_GRAY, 1, 9, 2, 2, {0x80, 0x00, 0x00, 0x80}};
    QString error;
    std::vector<uint8_t> dib = SaneImageToDib({bits}, 300, &error);
    RasterImage img;
    ASSERT_TRUE(img.CreateFromGlobalHandle(dib.data(), dib.size())) << error.toStdString();
    EXPECT_EQ(img.BitsPerPixel(), 1);
    EXPECT_EQ(img.PixelColorAt(0, 1).rgbRed, 0) << "first line, first pixel: black";
    EXPECT_EQ(img.PixelColorAt(1, 1).rgbRed, 255);
    EXPECT_EQ(img.PixelColorAt(8, 0).rgbRed, 0);
    EXPECT_EQ(img.ResolutionX(), 300);
    // A device's fractional resolution goes into the header's pixels per metre unrounded
    // before: 33.5 dpi is 1318.9 per metre, 1319 (33 dpi would be 1299, 34 1339).
    dib = SaneImageToDib({bits}, 33.5, &error);
    ASSERT_GE(dib.size(), 32u);
    int32_t ppm[2] = {};
    std::memcpy(ppm, dib.data() + 24, 8);
    EXPECT_EQ(ppm[0], 1319);
    EXPECT_EQ(ppm[1], 1319);

    // Grey 16-bit keeps the high byte.
    SaneFrame grey16{SANE_FRAME_GRAY, 16, 1, 2, 1, {0, 0}};
    const uint16_t sample = 0xAB12;
    std::memcpy(grey16.bytes.data(), &sample, 2);
    dib = SaneImageToDib({grey16}, 0, &error);
    ASSERT_TRUE(img.CreateFromGlobalHandle(dib.data(), dib.size()));
    EXPECT_EQ(img.PixelIndexAt(0, 0), 0xAB);

    // Three-pass colour: one frame per channel.
    std::vector<SaneFrame> passes = {{SANE_FRAME_RED, 8, 1, 1, 1, {10}},
                                     {SANE_FRAME_GREEN, 8, 1, 1, 1, {20}},
                                     {SANE_FRAME_BLUE, 8, 1, 1, 1, {30}}};
    dib = SaneImageToDib(passes, 0, &error);
    ASSERT_TRUE(img.CreateFromGlobalHandle(dib.data(), dib.size()));
    const RgbQuad c = img.PixelColorAt(0, 0);
    EXPECT_EQ(std::make_tuple(c.rgbRed, c.rgbGreen, c.rgbBlue), std::make_tuple(10, 20, 30));

    // A frame shorter than it says is refused with a text.
    SaneFrame cut{SANE_FRAME_RGB, 8, 4, 12, 3, std::vector<uint8_t>(20)};
    EXPECT_TRUE(SaneImageToDib({cut}, 0, &error).empty());
    EXPECT_FALSE(error.isEmpty());
}

TEST(SaneWords, FixedPointValuesKeepTheirFraction)
{
    struct Row {
        const char* what;
        int type;
        int32_t word;
        const char* text;
    } rows[] = {
        {"fixed 33.5", SANE_TYPE_FIXED, SANE_FIX(33.5), "33.5"},
        {"fixed 72.25", SANE_TYPE_FIXED, SANE_FIX(72.25), "72.25"},
        {"fixed whole", SANE_TYPE_FIXED, SANE_FIX(300), "300"},
        {"fixed 0.1 (not exact in 1/65536)", SANE_TYPE_FIXED, SANE_FIX(0.1), "0.1"},
        {"integer", SANE_TYPE_INT, 600, "600"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(SaneWordText(r.type, r.word), QLatin1String(r.text));
        int32_t back = 0;
        ASSERT_TRUE(SaneWordFromText(r.type, QLatin1String(r.text), &back));
        EXPECT_EQ(back, r.word);
    }
    int32_t w = 0;
    EXPECT_FALSE(SaneWordFromText(SANE_TYPE_INT, QStringLiteral("33.5"), &w));
    EXPECT_FALSE(SaneWordFromText(SANE_TYPE_FIXED, QStringLiteral("40000"), &w));
    EXPECT_FALSE(SaneWordFromText(SANE_TYPE_FIXED, QStringLiteral("dpi"), &w));
}

TEST_F(Acquire, ScansFromTheTestBackendIntoNewDocuments)
{
    Start();
    m_app->m_nImageCounter = 4;
    m_runner.dialogs.push_back([](QDialog& d) {
        Button(d, "scan")->click();
        // Colour for the second scan, through the source's own mode list.
        auto* mode = d.findChild<QComboBox*>(QStringLiteral("mode"));
        EXPECT_TRUE(mode);
        if (mode) mode->setCurrentText(QStringLiteral("Color"));
        Button(d, "scan")->click();
        return int(QDialog::Rejected);
    });
    Frame()->SendCommand(ID_ACQUIRE);
    const QList<CPictrelDoc*> docs = Docs();
    ASSERT_EQ(docs.size(), 2);
    EXPECT_EQ(docs[0]->GetTitle(), QStringLiteral("Acquired Image 4"));
    EXPECT_EQ(docs[1]->GetTitle(), QStringLiteral("Acquired Image 5"));
    ASSERT_TRUE(docs[0]->m_pImage && docs[1]->m_pImage);
    // 20 x 10 mm at 25 dots per inch.
    EXPECT_NEAR(docs[0]->m_pImage->Width(), 20, 1);
    EXPECT_NEAR(docs[0]->m_pImage->Height(), 10, 1);
    EXPECT_EQ(docs[0]->m_pImage->BitsPerPixel(), 8);
    EXPECT_EQ(docs[0]->m_pImage->PixelColorAt(3, 3).rgbRed, 0) << "solid black";
    EXPECT_EQ(docs[1]->m_pImage->BitsPerPixel(), 24);
    EXPECT_EQ(docs[0]->m_pImage->ResolutionX(), 25);

    // Select Source lists both devices and remembers the choice.
    m_runner.dialogs.push_back([](QDialog& d) {
        auto* list = d.findChild<QListWidget*>(QStringLiteral("sources"));
        EXPECT_EQ(list->count(), 2);
        list->setCurrentRow(1);
        return int(QDialog::Accepted);
    });
    Frame()->SendCommand(ID_SELECT_SOURCE);
    EXPECT_EQ(Frame()->SelectedSource(), QStringLiteral("test:1"));
}

TEST_F(Acquire, ScanWindowShowsTheDevicesOwnResolution)
{
    Start();
    auto resolutions = [](QDialog& d) {
        auto* combo = d.findChild<QComboBox*>(QStringLiteral("resolution"));
        QStringList items;
        for (int i = 0; combo && i < combo->count(); ++i) items << combo->itemText(i);
        return std::make_pair(combo ? combo->currentText() : QString(), items);
    };
    // The test device is set to 25 dpi, below every step of the list.
    m_runner.dialogs.push_back([&](QDialog& d) {
        const auto [current, items] = resolutions(d);
        EXPECT_EQ(current, QStringLiteral("25"));
        EXPECT_EQ(items, (QStringList{"25", "75", "100", "150", "200", "300", "600"}));
        d.findChild<QComboBox*>(QStringLiteral("resolution"))->setCurrentText(QStringLiteral("150"));
        return int(QDialog::Rejected);
    });
    Frame()->SendCommand(ID_ACQUIRE);
    // A value that is one of the steps is shown as it is, with nothing added.
    m_runner.dialogs.push_back([&](QDialog& d) {
        const auto [current, items] = resolutions(d);
        EXPECT_EQ(current, QStringLiteral("150"));
        EXPECT_EQ(items, (QStringList{"75", "100", "150", "200", "300", "600"}));
        return int(QDialog::Rejected);
    });
    Frame()->SendCommand(ID_ACQUIRE);
    EXPECT_TRUE(m_runner.dialogs.empty());
}

TEST_F(Acquire, WithoutTheScannerLibraryTheCommandsDoNothing)
{
    CTwain::LibraryName() = QStringLiteral("libsane-not-installed.so.1");
    Start();
    Frame()->SendCommand(ID_SELECT_SOURCE);
    Frame()->SendCommand(ID_ACQUIRE);
    EXPECT_TRUE(m_runner.dialogTitles.isEmpty());
    EXPECT_TRUE(m_runner.messages.isEmpty());
    EXPECT_TRUE(Docs().isEmpty());
}

TEST_F(Acquire, PastePrefersOurBlockAndNeedsABitmap)
{
    Start();
    m_app->m_nImageCounter = 7;
    auto img = Ramp(5, 4, 8);
    img->SetTransparentIndex(3);
    img->SelectionAllocate();
    img->SelectionSetPixel(1, 1, 255);
    img->SelectionRecomputeBounds();
    // Only our type: Paste stays disabled.
    auto* ours = new QMimeData;
    const std::vector<uint8_t> block = SerializeImage(*img);
    ours->setData(m_app->m_strRasterImageMime, QByteArray(reinterpret_cast<const char*>(block.data()), qsizetype(block.size())));
    QGuiApplication::clipboard()->setMimeData(ours);
    EXPECT_FALSE(Frame()->QueryCommand(ID_EDIT_PASTE).IsEnabled());
    // Both: the block wins, with its transparency and selection.
    QGuiApplication::clipboard()->setMimeData(ClipboardImageData(*img, m_app->m_strRasterImageMime));
    ASSERT_TRUE(Frame()->QueryCommand(ID_EDIT_PASTE).IsEnabled());
    Frame()->SendCommand(ID_EDIT_PASTE);
    CPictrelDoc* doc = ActiveDoc();
    ASSERT_TRUE(doc && doc->m_pImage);
    EXPECT_EQ(doc->GetTitle(), QStringLiteral("Clipboard Image 7"));
    EXPECT_EQ(doc->m_pImage->TransparentIndex(), 3);
    EXPECT_TRUE(doc->m_pImage->HasSelection());
    // A plain image of another program.
    QImage plain(3, 2, QImage::Format_RGB32);
    plain.fill(qRgb(1, 2, 3));
    QGuiApplication::clipboard()->setImage(plain);
    Frame()->SendCommand(ID_EDIT_PASTE);
    ASSERT_TRUE(ActiveDoc()->m_pImage);
    EXPECT_EQ(ActiveDoc()->GetTitle(), QStringLiteral("Clipboard Image 8"));
    EXPECT_EQ(ActiveDoc()->m_pImage->Width(), 3);
    EXPECT_EQ(ActiveDoc()->m_pImage->PixelColorAt(0, 0).rgbBlue, 3);
    // A broken block beside an unreadable bitmap: a titled document without image.
    auto* broken = new QMimeData;
    broken->setData(m_app->m_strRasterImageMime, QByteArray(2000, '\x7f'));
    broken->setData(QString::fromLatin1(kBmpMimeType), QByteArray("BM not a bitmap"));
    QGuiApplication::clipboard()->setMimeData(broken);
    Frame()->SendCommand(ID_EDIT_PASTE);
    EXPECT_EQ(ActiveDoc()->GetTitle(), QStringLiteral("Clipboard Image 9"));
    EXPECT_EQ(ActiveDoc()->m_pImage, nullptr);
    EXPECT_TRUE(m_runner.messages.isEmpty());
}

TEST(PasteEmf, SizeComesFromTheBoundsTruncated)
{
    struct Row {
        const char* name;
        int32_t left, top, right, bottom;
        bool ok;
        int64_t width, height;
    };
    const Row rows[] = {
        {"300 x 1000 units", 0, 0, 300, 1000, true, 118, 393},
        {"the same with an origin", -100, 50, 200, 1050, true, 118, 393},
        {"three units: one pixel", 0, 0, 3, 3, true, 1, 1},
        {"two units: below a pixel", 0, 0, 2, 300, false, 0, 118},
        {"empty", 0, 0, 0, 0, false, 0, 0},
        {"turned over", 10, 10, 0, 0, false, -3, -3},
        {"the whole 32-bit range", INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, true, 1690932005, 1690932005},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EmfHeader header;
        header.boundsLeft = row.left;
        header.boundsTop = row.top;
        header.boundsRight = row.right;
        header.boundsBottom = row.bottom;
        int64_t w = -1, h = -1;
        EXPECT_EQ(EnhancedMetafilePasteSize(header, w, h), row.ok);
        EXPECT_EQ(w, row.width);
        EXPECT_EQ(h, row.height);
    }
}

TEST_F(Acquire, PasteDrawsAnEnhancedMetafileAfterTheBitmap)
{
    Start();
    m_app->m_nImageCounter = 3;
    // A red rectangle over the upper left quarter of 300 x 1000 units.
    emfwriter::Emf emf;
    emf.Brush(0x000000FF);
    emf.Pen(5, 0, 0);
    emf.Rectangle(0, 0, 150, 500);
    const std::vector<uint8_t> bytes = emf.Bytes({0, 0, 300, 1000}, {0, 0, 7937, 26458});
    auto offer = [](const std::vector<uint8_t>& b) {
        auto* data = new QMimeData;
        data->setData(QString::fromLatin1(kEmfMimeType), QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())));
        return data;
    };
    QGuiApplication::clipboard()->setMimeData(offer(bytes));
    ASSERT_TRUE(Frame()->QueryCommand(ID_EDIT_PASTE).IsEnabled()) << "a metafile alone enables Paste";
    Frame()->SendCommand(ID_EDIT_PASTE);
    CPictrelDoc* doc = ActiveDoc();
    ASSERT_TRUE(doc && doc->m_pImage);
    EXPECT_EQ(doc->GetTitle(), QStringLiteral("Clipboard Image 3"));
    const RasterImage& img = *doc->m_pImage;
    EXPECT_EQ(img.Width(), 118);
    EXPECT_EQ(img.Height(), 393);
    EXPECT_EQ(img.BitsPerPixel(), 24);
    EXPECT_EQ(img.FormatId(), uint32_t(kFormatWmf));
    // Rows count from the bottom.
    EXPECT_EQ(img.PixelColorAt(20, 392 - 20), MakeRgbQuad(255, 0, 0)) << "upper left quarter";
    EXPECT_EQ(img.PixelColorAt(55, 392 - 190), MakeRgbQuad(255, 0, 0)) << "near the rectangle's corner";
    EXPECT_EQ(img.PixelColorAt(90, 392 - 20), MakeRgbQuad(255, 255, 255)) << "right of it: white";
    EXPECT_EQ(img.PixelColorAt(20, 392 - 300), MakeRgbQuad(255, 255, 255)) << "below it: white";

    // Empty bounds: a titled document without image, and no message.
    QGuiApplication::clipboard()->setMimeData(offer(emf.Bytes({0, 0, 0, 0}, {0, 0, 7937, 26458})));
    ASSERT_TRUE(Frame()->QueryCommand(ID_EDIT_PASTE).IsEnabled());
    Frame()->SendCommand(ID_EDIT_PASTE);
    ASSERT_NE(ActiveDoc(), doc);
    EXPECT_EQ(ActiveDoc()->GetTitle(), QStringLiteral("Clipboard Image 4"));
    EXPECT_EQ(ActiveDoc()->m_pImage, nullptr);

    // Bounds of 30000 x 30000 units make 11811 x 11811 pixels, a block above 2^28 bytes:
    // likewise a document without image, and no message. 26000 x 26000 units (10236 pixels
    // square, 314 MB) is refused too; nothing of that size is drawn.
    for (int32_t units : {30000, 26000}) {
        QGuiApplication::clipboard()->setMimeData(offer(emf.Bytes({0, 0, units, units}, {0, 0, 7937, 26458})));
        Frame()->SendCommand(ID_EDIT_PASTE);
        ASSERT_NE(ActiveDoc(), doc);
        EXPECT_EQ(ActiveDoc()->m_pImage, nullptr) << units;
    }
    RasterImage big;
    EXPECT_FALSE(RasterImageFromEnhancedMetafile(
        [&] {
            const std::vector<uint8_t> b = emf.Bytes({0, 0, 30000, 30000}, {0, 0, 7937, 26458});
            return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
        }(),
        big));
    EXPECT_STREQ(big.LastErrorText(), "EMF: the metafile's picture is too large");
    m_app->m_nImageCounter = 5;

    // A bitmap beside the metafile is taken first.
    QMimeData* both = offer(bytes);
    RasterImage small(2, 3, 24);
    both->setData(QString::fromLatin1(kBmpMimeType), BmpFileOf(small));
    QGuiApplication::clipboard()->setMimeData(both);
    Frame()->SendCommand(ID_EDIT_PASTE);
    ASSERT_TRUE(ActiveDoc()->m_pImage);
    EXPECT_EQ(ActiveDoc()->GetTitle(), QStringLiteral("Clipboard Image 5"));
    EXPECT_EQ(ActiveDoc()->m_pImage->Width(), 2);
    EXPECT_TRUE(m_runner.messages.isEmpty());
}

TEST_F(Acquire, PasteFollowsTheClipboardWithoutAnyCommandOfOurs)
{
    Start();
    QGuiApplication::clipboard()->clear();
    Settle();
    // The toolbar button, the accelerators (Ctrl+V, Shift+Insert) and the menu items.
    QList<QAction*> paste;
    for (QAction* a : Frame()->findChildren<QAction*>())
        if (a->data().toUInt() == ID_EDIT_PASTE) paste << a;
    ASSERT_GE(paste.size(), 2);
    auto enabled = [&paste] {
        int n = 0;
        for (QAction* a : paste) n += a->isEnabled() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(enabled(), 0);
    // Another program copies a picture.
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(qRgb(1, 2, 3));
    QGuiApplication::clipboard()->setImage(picture);
    Settle();
    EXPECT_EQ(enabled(), paste.size()) << "enabled at once, no menu opened";
    // It clears the clipboard: an accelerator pressed before the state has caught up still
    // opens nothing, and then everything is disabled.
    QGuiApplication::clipboard()->clear();
    paste.first()->trigger();
    EXPECT_TRUE(Docs().isEmpty()) << "no empty Clipboard Image";
    Settle();
    EXPECT_EQ(enabled(), 0);
}

TEST_F(Acquire, CaptureWithoutX11SaysSo)
{
    const QByteArray display = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    Start();
    Frame()->SendCommand(ID_CAPTURE);
    if (!display.isNull()) qputenv("DISPLAY", display);
    ASSERT_EQ(m_runner.messages.size(), 1);
    EXPECT_EQ(m_runner.messages[0], QStringLiteral("Window capture needs an X11 display, and this session has none."));
    EXPECT_TRUE(Docs().isEmpty());
    EXPECT_TRUE(m_runner.dialogTitles.isEmpty());
}

#ifdef PICTREL_HAVE_XCB
// A display of our own (Xvfb) with one window in a known colour.
class XDisplay {
public:
    bool Start()
    {
        for (int n = 87; n < 120; ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) continue;
            m_name = QStringLiteral(":%1").arg(n);
            m_server.start(QStringLiteral("Xvfb"), {m_name, QStringLiteral("-screen"), QStringLiteral("0"),
                                                    QStringLiteral("200x150x24"), QStringLiteral("-nolisten"),
                                                    QStringLiteral("tcp")});
            if (!m_server.waitForStarted(3000)) return false;
            for (int i = 0; i < 100; ++i) {
                m_c = xcb_connect(m_name.toLatin1().constData(), nullptr);
                if (!xcb_connection_has_error(m_c)) return true;
                xcb_disconnect(m_c);
                m_c = nullptr;
                QThread::msleep(50);
            }
            return false;
        }
        return false;
    }
    uint32_t Window(int x, int y, int w, int h, uint32_t pixel, const char* title)
    {
        return Child(xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root, x, y, w, h, pixel, title);
    }
    // A window as a window manager shows it: the program's window (client colour) inside a
    // frame window (frame colour) that is a child of the root.
    uint32_t Framed(int x, int y, int w, int h, uint32_t framePixel, uint32_t clientPixel, const char* title)
    {
        return Child(Window(x, y, w, h, framePixel, ""), 4, 16, w - 8, h - 20, clientPixel, title);
    }
    // A mapped, titled window of one colour inside parent, drawn before this returns.
    uint32_t Child(xcb_window_t parent, int x, int y, int w, int h, uint32_t pixel, const char* title)
    {
        const xcb_window_t win = xcb_generate_id(m_c);
        const uint32_t values[] = {pixel};
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, win, parent, int16_t(x), int16_t(y), uint16_t(w), uint16_t(h),
                          0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, values);
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            uint32_t(std::strlen(title)), title);
        xcb_map_window(m_c, win);
        xcb_clear_area(m_c, 0, win, 0, 0, 0, 0);
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
        return win;
    }
    // Makes this display the session's until the display goes.
    void Use()
    {
        m_oldDisplay = qgetenv("DISPLAY");
        m_restore = true;
        qputenv("DISPLAY", m_name.toLatin1());
    }
    ~XDisplay()
    {
        if (m_restore && m_oldDisplay.isNull()) qunsetenv("DISPLAY");
        else if (m_restore) qputenv("DISPLAY", m_oldDisplay);
        if (m_c) xcb_disconnect(m_c);
        m_server.terminate();
        m_server.waitForFinished(3000);
    }
    QString m_name;

private:
    QProcess m_server;
    xcb_connection_t* m_c = nullptr;
    QByteArray m_oldDisplay;
    bool m_restore = false;
};

TEST_F(Acquire, CaptureCopiesAWindowOfTheDisplay)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) GTEST_SKIP() << "no Xvfb";
    XDisplay x;
    ASSERT_TRUE(x.Start());
    const QByteArray old = qgetenv("DISPLAY");
    qputenv("DISPLAY", x.m_name.toLatin1());
    const uint32_t red = x.Window(20, 30, 40, 25, 0x00FF0000, "red window");
    x.Window(-10, 100, 30, 20, 0x000000FF, "half off the left edge");
    std::vector<CaptureWindowEntry> windows;
    uint32_t desktop = 0;
    ASSERT_TRUE(ListCaptureWindows(windows, desktop, nullptr));
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].title, QStringLiteral("half off the left edge")) << "top of the stacking order first";
    EXPECT_EQ(windows[1].window, red);

    Start();
    m_app->m_nImageCounter = 2;
    m_runner.dialogs.push_back([](QDialog& d) {
        auto* list = d.findChild<QListWidget*>(QStringLiteral("1001"));
        EXPECT_EQ(list->item(0)->text(), QStringLiteral("Desktop"));
        EXPECT_EQ(list->count(), 3);
        list->setCurrentRow(1);
        static_cast<CDialog&>(d).OnOK();
        return d.result();
    });
    Frame()->SendCommand(ID_CAPTURE);
    CPictrelDoc* doc = ActiveDoc();
    ASSERT_TRUE(doc && doc->m_pImage);
    EXPECT_EQ(doc->GetTitle(), QStringLiteral("Captured Image 2"));
    EXPECT_EQ(doc->m_pImage->Width(), 20) << "only the visible part";
    EXPECT_EQ(doc->m_pImage->Height(), 20);
    EXPECT_EQ(doc->m_pImage->PixelColorAt(5, 5).rgbBlue, 255);

    RasterImage whole;
    ASSERT_TRUE(CaptureWindowImage(desktop, whole, nullptr));
    EXPECT_EQ(whole.Width(), 200);
    EXPECT_EQ(whole.PixelColorAt(30, 150 - 40 - 1).rgbRed, 255) << "the red window on the desktop";
    // Cancel takes nothing and leaves the counter.
    Frame()->SendCommand(ID_CAPTURE);
    EXPECT_EQ(m_app->m_nImageCounter, 3);
    if (old.isNull()) qunsetenv("DISPLAY");
    else qputenv("DISPLAY", old);
}

TEST_F(Acquire, CaptureTakesTheWholeWindowFrameIncluded)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) GTEST_SKIP() << "no Xvfb";
    XDisplay x;
    ASSERT_TRUE(x.Start());
    x.Use();
    // A 60 x 50 frame (blue) at (30, 20) around a 52 x 30 program window (green).
    const uint32_t client = x.Framed(30, 20, 60, 50, 0x000000FF, 0x0000FF00, "framed program");
    RasterImage img;
    ASSERT_TRUE(CaptureWindowImage(client, img, nullptr));
    EXPECT_EQ(img.Width(), 60);
    EXPECT_EQ(img.Height(), 50);
    // Rows count from the bottom: the title bar's row 5 from the top is row 44.
    const RgbQuad title = img.PixelColorAt(30, 44);
    EXPECT_EQ(std::make_tuple(title.rgbRed, title.rgbGreen, title.rgbBlue), std::make_tuple(0, 0, 255)) << "the frame";
    const RgbQuad inside = img.PixelColorAt(30, 20);
    EXPECT_EQ(std::make_tuple(inside.rgbRed, inside.rgbGreen, inside.rgbBlue), std::make_tuple(0, 255, 0)) << "the program";
}
#endif

TEST_F(Acquire, HistogramPanelCountsOnFirstPaintAndFollowsItsToggles)
{
    Start();
    // 3 black pixels and a white one: bin 0 holds 3 in every channel, bin 255 holds 1.
    auto img = std::make_unique<RasterImage>(2, 2, 24);
    img->SetPixelColorAt(1, 1, MakeRgbQuad(255, 255, 255));
    auto* doc = qobject_cast<CPictrelDoc*>(m_app->m_pDocTemplate->OpenDocumentFile(QString()));
    doc->SetImage(std::move(img));
    doc->UpdateAllViews(nullptr, HINT_IMAGE_CHANGED);
    EXPECT_EQ(doc->m_nHistogramMax, 0) << "hidden panel: not counted";
    auto* bar = qobject_cast<CHistogramBar*>(Frame()->m_wndHistogramBar->widget());
    ASSERT_TRUE(bar);
    QImage first = bar->grab().toImage();
    const int h = first.height();
    EXPECT_EQ(doc->m_nHistogramMax, 3);
    EXPECT_NE(first.pixelColor(10, 40), QColor(0, 0, 222)) << "no curve in the counting pass";
    QImage shown = bar->grab().toImage();
    // Bin 0 reaches the top of the grid; grey is drawn last.
    EXPECT_EQ(shown.pixelColor(10, 40), QColor(64, 64, 64));
    // The topmost pixel of a colour in the column of bin 255 (its segment rises to it).
    auto top = [](const QImage& q, const QColor& c) {
        for (int y = 0; y < q.height(); ++y)
            if (q.pixelColor(265, y) == c) return y;
        return -1;
    };
    // Logarithmic: a bin of 1 lies at base - log10(2) / log10(4) x (H - 50), half way up.
    const int logY = CHistogramBar::CurveY(1, 3, h, true);
    EXPECT_EQ(logY, int(float(h - 10) - float(std::log10(2.0)) * (float(h - 50) / float(std::log10(4.0)))));
    EXPECT_NEAR(top(shown, QColor(64, 64, 64)), logY, 1);
    // Grey and blue off show green; linear puts the bin of 1 a third of the way up.
    bar->m_btnGray->click();
    bar->m_btnBlue->click();
    bar->m_checkLog->click();
    shown = bar->grab().toImage();
    EXPECT_EQ(shown.pixelColor(10, 40), QColor(0, 222, 0));
    EXPECT_NEAR(top(shown, QColor(0, 222, 0)), CHistogramBar::CurveY(1, 3, h, false), 1);
    EXPECT_GT(CHistogramBar::CurveY(1, 3, h, false), logY);
    EXPECT_EQ(CHistogramBar::CurveY(0, 3, h, false), h - 10);
}

}  // namespace
