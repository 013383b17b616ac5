// twain.cpp: CTwain over SANE (see twain.h).
#include "editor/platform/twain.h"

#include "editor/framework/dialog_runner.h"
#include "editor/framework/flat_icon_button.h"
#include "kit/raster_image.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Translates under the context "CTwain", the same context the option labels in Acquire are marked
// with, so both are looked up in one place.
QString Tr(const char* text) { return QCoreApplication::translate("CTwain", text); }

// The limit is 2^28 bytes (268435456). ScanImages counts it over all frames of one page, and the
// count starts again for each page of a feeder.
constexpr uint64_t kMaxScanBytes = uint64_t(1) << 28;

// The entry points of libsane, taken once the library is open.
struct SaneApi {
    // Each pointer stays null until SaneLibrary::Load resolves it with dlsym. Calling through the
    // struct is only meaningful once Load has returned true.
    decltype(&::sane_init) init = nullptr;
    decltype(&::sane_exit) exit = nullptr;
    decltype(&::sane_get_devices) getDevices = nullptr;
    decltype(&::sane_open) open = nullptr;
    decltype(&::sane_close) close = nullptr;
    decltype(&::sane_get_option_descriptor) optionDescriptor = nullptr;
    decltype(&::sane_control_option) controlOption = nullptr;
    decltype(&::sane_get_parameters) getParameters = nullptr;
    decltype(&::sane_start) start = nullptr;
    decltype(&::sane_read) read = nullptr;
    decltype(&::sane_cancel) cancel = nullptr;
    decltype(&::sane_strstatus) strstatus = nullptr;
};

// The open library: sane_exit and dlclose when it goes.
class SaneLibrary {
public:
    // Returns true only when the library opens, all twelve symbols resolve and sane_init succeeds.
    // On any failure the handle is closed and reset to null, so the destructor will not call
    // sane_exit for a library that was never initialised.
    bool Load(const QString& name)
    {
        m_handle = dlopen(name.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!m_handle) return false;
        // Stores the dlsym result in the given member, cast to that member's own pointer type, and
        // reports whether it was found. The && chain below stops at the first missing symbol.
        auto take = [this](auto& fn, const char* symbol) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(m_handle, symbol));
            return fn != nullptr;
        };
        const bool all = take(api.init, "sane_init") && take(api.exit, "sane_exit") &&
                         take(api.getDevices, "sane_get_devices") && take(api.open, "sane_open") &&
                         take(api.close, "sane_close") && take(api.optionDescriptor, "sane_get_option_descriptor") &&
                         take(api.controlOption, "sane_control_option") &&
                         take(api.getParameters, "sane_get_parameters") && take(api.start, "sane_start") &&
                         take(api.read, "sane_read") && take(api.cancel, "sane_cancel") &&
                         take(api.strstatus, "sane_strstatus");
        SANE_Int version = 0;
        // No authorisation callback is passed, and the reported version is not used.
        if (!all || api.init(&version, nullptr) != SANE_STATUS_GOOD) {
            dlclose(m_handle);
            m_handle = nullptr;
            return false;
        }
        return true;
    }
    // Runs sane_exit only for a library that Load finished. A failed or never-loaded library has a
    // null handle and is left alone.
    ~SaneLibrary()
    {
        if (!m_handle) return;
        api.exit();
        dlclose(m_handle);  // the library stays mapped (RTLD_NODELETE): its backends keep state

    }
    SaneApi api;

private:
    // Non-null exactly when Load succeeded.
    void* m_handle = nullptr;
};

// An open device: sane_cancel and sane_close when it goes.
class SaneDevice {
public:
    // Keeps a reference to the library's function table, so the SaneLibrary must outlive the
    // device. Session declares library before device, which destroys the device first.
    SaneDevice(const SaneApi& api, SANE_Handle handle) : m_api(api), m_handle(handle) {}
    ~SaneDevice()
    {
        // Cancelling before closing stops any scan still running on the handle.
        m_api.cancel(m_handle);
        m_api.close(m_handle);
    }
    SANE_Handle Handle() const { return m_handle; }

private:
    const SaneApi& m_api;
    SANE_Handle m_handle;
};

}  // namespace

// One loaded library and at most one open device. deviceName is the source the device was opened
// as, which OpenSource compares against the selection.
struct CTwain::Session {
    SaneLibrary library;
    std::unique_ptr<SaneDevice> device;
    QString deviceName;
};

// Returns a modifiable static, so a new name set before LoadSourceManager is the one dlopen uses.
// A session already loaded keeps its library.
QString& CTwain::LibraryName()
{
    static QString name = QStringLiteral("libsane.so.1");
    return name;
}

CTwain::CTwain() = default;

CTwain::~CTwain() { UnloadSourceManager(); }

bool CTwain::LoadSourceManager()
{
    // Loading twice keeps the first session. The session is only stored once the library has
    // loaded and initialised.
    if (m_session) return true;
    auto session = std::make_unique<Session>();
    if (!session->library.Load(LibraryName())) return false;
    m_session = std::move(session);
    return true;
}

void CTwain::UnloadSourceManager()
{
    if (!m_session) return;
    // The device is also dropped first by member order; resetting it here makes the order
    // explicit.
    m_session->device.reset();  // before the library's exit
    m_session.reset();
}

bool CTwain::IsSourceManagerLoaded() const { return m_session != nullptr; }

QStringList CTwain::SourceNames()
{
    QStringList names;
    if (!m_session) return names;
    const SANE_Device** list = nullptr;
    // SANE_TRUE limits the query to local devices. The returned array ends with a null entry.
    if (m_session->library.api.getDevices(&list, SANE_TRUE) != SANE_STATUS_GOOD || !list) return names;  // note 3
    for (int i = 0; list[i]; ++i) names << QString::fromUtf8(list[i]->name);
    return names;
}

bool CTwain::SelectSource()
{
    if (!m_session) return false;
    const QStringList names = SourceNames();
    // The first listed source becomes the selection before the dialog opens, so it shows as
    // highlighted and is what OK returns if left unchanged.
    if (m_selected.isEmpty() && !names.isEmpty()) m_selected = names.first();  // the default source
    QDialog dlg(TwainParentWindow());
    dlg.setWindowTitle(Tr("Select Source"));
    auto* layout = new QVBoxLayout(&dlg);
    auto* list = new QListWidget(&dlg);
    list->setObjectName(QStringLiteral("sources"));
    list->addItems(names);
    // A remembered source that no longer appears in the list gives -1, and then no row is
    // preselected.
    const int current = int(names.indexOf(m_selected));
    if (current >= 0) list->setCurrentRow(current);
    layout->addWidget(list);
    auto* buttons = new QHBoxLayout;
    auto* ok = new CFlatIconButton(Tr("Select"), &dlg);
    ok->setObjectName(QStringLiteral("1"));
    ok->SetIconResource(QIcon(QStringLiteral(":/pictrel/icons/ok.png")));
    auto* cancel = new CFlatIconButton(Tr("Cancel"), &dlg);
    cancel->setObjectName(QStringLiteral("2"));
    cancel->SetIconResource(QIcon(QStringLiteral(":/pictrel/icons/cancel.png")));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dlg, &QDialog::accept);
    // Rejecting, closing, or accepting with no row chosen leaves both the selection and any open
    // device untouched.
    if (DialogRunner::Current().RunModal(dlg) != QDialog::Accepted || !list->currentItem()) return false;
    // Closing the old device here makes the next OpenSource open the newly chosen one. Keeping the
    // same source leaves its device open with its options.
    if (list->currentItem()->text() != m_selected) CloseSource();
    m_selected = list->currentItem()->text();
    return true;
}

bool CTwain::OpenSource()
{
    if (!m_session) return false;
    // With nothing chosen yet, the first listed source is used and remembered, like the default in
    // SelectSource.
    if (m_selected.isEmpty()) {
        const QStringList names = SourceNames();
        if (names.isEmpty()) return false;
        m_selected = names.first();
    }
    // Reuses the open device while it matches the selection, so options set earlier stay in effect
    // between calls.
    if (m_session->device && m_session->deviceName == m_selected) return true;
    // Only one device is open at a time. The old one is cancelled and closed before another is
    // opened; if that open fails, no device is left.
    m_session->device.reset();
    SANE_Handle handle = nullptr;
    if (m_session->library.api.open(m_selected.toUtf8().constData(), &handle) != SANE_STATUS_GOOD || !handle)
        return false;
    m_session->device = std::make_unique<SaneDevice>(m_session->library.api, handle);
    m_session->deviceName = m_selected;
    return true;
}

void CTwain::CloseSource()
{
    if (m_session) m_session->device.reset();
}

namespace {

// The option of that name and its index; null when the source has none.
const SANE_Option_Descriptor* FindOption(const SaneApi& api, SANE_Handle h, const QString& name, SANE_Int& index)
{
    // By SANE convention option 0 holds the number of options, itself included. This is why the
    // search starts at 1 and runs to count-1.
    SANE_Int count = 0;
    if (api.controlOption(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return nullptr;
    const QByteArray wanted = name.toUtf8();
    for (SANE_Int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor* d = api.optionDescriptor(h, i);
        // Only an exact, case-sensitive UTF-8 match counts. Options without a name, such as group
        // titles, are skipped.
        if (d && d->name && wanted == d->name) {
            index = i;
            return d;
        }
    }
    return nullptr;
}

}  // namespace

QString SaneWordText(int type, int32_t word)
{
    // Int and bool words print as plain integers: 1 for a true bool.
    if (type != SANE_TYPE_FIXED) return QString::number(word);
    // SANE's fixed point has 16 fraction bits; four decimals give back every value a
    // device would offer (33.5, 72.25) without the binary tail of 1/65536 steps.
    return QString::number(std::round(SANE_UNFIX(word) * 10000.0) / 10000.0, 'g', 12);
}

// Returns false and leaves *word unchanged when the text does not parse. For example, 33.5 becomes
// SANE_FIX(33.5) = 33.5 × 65536 = 2195456.
bool SaneWordFromText(int type, const QString& text, int32_t* word)
{
    bool ok = false;
    if (type == SANE_TYPE_FIXED) {
        const double v = text.toDouble(&ok);
        // SANE_Word holds 32768 - 2^-16 at most either way.
        if (!ok || !std::isfinite(v) || std::fabs(v) >= 32768.0) return false;
        *word = SANE_FIX(v);
        return true;
    }
    // Int and bool options take whole numbers only: "300" parses, but "300.5" or "yes" return
    // false.
    const int v = text.toInt(&ok);
    if (!ok) return false;
    *word = v;
    return true;
}

QStringList CTwain::SourceOptionChoices(const QString& name)
{
    QStringList choices;
    if (!OpenSource()) return choices;
    const SaneApi& api = m_session->library.api;
    SANE_Int index = 0;
    const SANE_Option_Descriptor* d = FindOption(api, m_session->device->Handle(), name, index);
    if (!d) return choices;
    // A string list ends with a null pointer. A word list instead begins with its count, which is
    // why that loop reads indices 1 to word_list[0].
    if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST)
        for (int i = 0; d->constraint.string_list[i]; ++i) choices << QString::fromUtf8(d->constraint.string_list[i]);
    else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST)
        for (SANE_Int i = 1; i <= d->constraint.word_list[0]; ++i)
            choices << SaneWordText(d->type, d->constraint.word_list[i]);
    else if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->type != SANE_TYPE_STRING) {
        // A range is not listed step by step. Only the common resolutions inside it are offered: a
        // range of 100 to 300 yields 100, 150, 200 and 300, and a range of 50 to 1200 yields all
        // six.
        const bool fixed = d->type == SANE_TYPE_FIXED;
        const double lo = fixed ? SANE_UNFIX(d->constraint.range->min) : d->constraint.range->min;
        const double hi = fixed ? SANE_UNFIX(d->constraint.range->max) : d->constraint.range->max;
        for (int v : {75, 100, 150, 200, 300, 600})
            if (v >= lo && v <= hi) choices << QString::number(v);
    }
    return choices;
}

QString CTwain::SourceOptionValue(const QString& name)
{
    if (!OpenSource()) return {};
    const SaneApi& api = m_session->library.api;
    SANE_Int index = 0;
    const SANE_Option_Descriptor* d = FindOption(api, m_session->device->Handle(), name, index);
    // Options without a value (size 0) or larger than 4096 bytes give an empty string.
    if (!d || d->size <= 0 || d->size > 4096) return {};
    // One zeroed byte beyond the option's size keeps a string terminated even when the device
    // fills the whole option.
    std::vector<char> value(size_t(d->size) + 1, 0);
    if (api.controlOption(m_session->device->Handle(), index, SANE_ACTION_GET_VALUE, value.data(), nullptr) !=
        SANE_STATUS_GOOD)
        return {};
    if (d->type == SANE_TYPE_STRING) return QString::fromUtf8(value.data());
    SANE_Word w = 0;
    // A numeric option with several words shows only its first word.
    std::memcpy(&w, value.data(), sizeof w);
    return SaneWordText(d->type, w);
}

bool CTwain::SetSourceOption(const QString& name, const QString& value)
{
    if (!OpenSource()) return false;
    const SaneApi& api = m_session->library.api;
    SANE_Handle h = m_session->device->Handle();
    SANE_Int index = 0;
    const SANE_Option_Descriptor* d = FindOption(api, h, name, index);
    // Inactive or software-unsettable options are refused before anything is sent.
    if (!d || !SANE_OPTION_IS_SETTABLE(d->cap)) return false;
    if (d->type == SANE_TYPE_STRING) {
        if (d->size <= 0 || d->size > 4096) return false;
        // The buffer has the option's declared size. A value longer than size-1 bytes is cut off,
        // and the last byte stays zero as the terminator.
        std::vector<char> text(size_t(d->size), 0);
        const QByteArray utf8 = value.toUtf8();
        std::memcpy(text.data(), utf8.constData(), std::min<size_t>(size_t(utf8.size()), text.size() - 1));
        return api.controlOption(h, index, SANE_ACTION_SET_VALUE, text.data(), nullptr) == SANE_STATUS_GOOD;
    }
    // Bool values go through the integer path, so "1" and "0" are the accepted texts. Other option
    // types, such as buttons, return false.
    if (d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED || d->type == SANE_TYPE_BOOL) {
        SANE_Word w = 0;
        if (!SaneWordFromText(d->type, value, &w)) return false;
        return api.controlOption(h, index, SANE_ACTION_SET_VALUE, &w, nullptr) == SANE_STATUS_GOOD;
    }
    return false;
}

std::vector<uint8_t> SaneImageToDib(const std::vector<SaneFrame>& frames, double resolution, QString* error)
{
    // Stores the message when the caller asked for one, and yields the empty vector that marks
    // failure.
    auto fail = [error](const QString& text) {
        if (error) *error = text;
        return std::vector<uint8_t>();
    };
    if (frames.empty()) return fail(Tr("The scanner sent no image."));
    const SaneFrame& first = frames.front();
    const int32_t w = first.pixelsPerLine, h = first.lines;
    if (w <= 0 || h <= 0 || first.bytesPerLine <= 0) return fail(Tr("The scanner sent an empty image."));
    // Every frame must match the first in size and depth, and must hold at least bytesPerLine ×
    // lines bytes. Surplus bytes are ignored.
    for (const SaneFrame& f : frames)
        if (f.pixelsPerLine != w || f.lines != h || f.depth != first.depth ||
            uint64_t(f.bytesPerLine) * uint64_t(h) > f.bytes.size())
            return fail(Tr("The scanner sent an incomplete image."));
    const int depth = first.depth;
    if (depth != 1 && depth != 8 && depth != 16) return fail(Tr("The scanner's sample depth %1 is not supported.").arg(depth));
    const bool colour = first.format != SANE_FRAME_GRAY;
    if (colour && depth == 1) return fail(Tr("The scanner's sample depth %1 is not supported.").arg(depth));
    // Colour scans, whether one RGB frame or separate red, green and blue frames, become 24 bits.
    // Grey stays 1 bit at depth 1 and becomes 8 bits otherwise.
    const int bpp = colour ? 24 : depth == 1 ? 1 : 8;
    RasterImage img;
    if (!img.Create(w, h, bpp)) return fail(QString::fromUtf8(img.LastErrorText()));
    if (bpp == 1) {
        // SANE's 1-bit grey uses 1 for black, so index 0 is white and index 1 is black. The packed
        // scan bytes can then be copied unchanged.
        img.SetPaletteEntry(0, 255, 255, 255);
        img.SetPaletteEntry(1, 0, 0, 0);
    }
    // A sample of channel c (0 grey or red, 1 green, 2 blue) of pixel x in line y.
    auto sample = [&](int c, int32_t x, int32_t y) -> uint8_t {
        const SaneFrame* f = &first;
        int channels = 1, at = 0;
        // An RGB frame interleaves three samples per pixel, so channel c is at offset c.
        // Three-pass scans keep one channel per frame, chosen by SANE_FRAME_RED + c. A grey frame
        // has one sample per pixel.
        if (first.format == SANE_FRAME_RGB) {
            channels = 3;
            at = c;
        } else if (colour) {
            for (const SaneFrame& g : frames)
                if (g.format == SANE_FRAME_RED + c) f = &g;
        }
        const uint8_t* line = f->bytes.data() + size_t(y) * size_t(f->bytesPerLine);
        if (depth == 8) return line[size_t(x) * channels + at];
        uint16_t v = 0;
        // A 16-bit sample takes two bytes, so the byte offset doubles. Only the high byte is kept:
        // 0xABCD becomes 0xAB.
        std::memcpy(&v, line + (size_t(x) * channels + at) * 2, 2);
        return uint8_t(v >> 8);
    };
    for (int32_t y = 0; y < h; ++y) {
        const int32_t row = h - y - 1;
        if (bpp == 1) {
            const uint8_t* line = first.bytes.data() + size_t(y) * size_t(first.bytesPerLine);
            // Copies only the bytes the pixels use: 10 pixels take (10+7)/8 = 2 bytes. Any padding
            // in the scan line is not copied.
            std::memcpy(img.Row(row), line, size_t((w + 7) / 8));
        } else if (bpp == 8) {
            for (int32_t x = 0; x < w; ++x) img.SetPixelIndexAt(x, row, sample(0, x, y));
        } else {
            for (int32_t x = 0; x < w; ++x)
                img.SetPixelColorAt(x, row, MakeRgbQuad(sample(0, x, y), sample(1, x, y), sample(2, x, y)));
        }
    }
    std::vector<uint8_t> dib = img.CopyToGlobalHandle();
    // Note 5: pixels per metre straight from the device's value (the image keeps whole dots
    // per inch only), biXPelsPerMeter and biYPelsPerMeter of the header.
    if (resolution > 0 && std::isfinite(resolution) && dib.size() >= 40) {
        // 39.37007874015748 is inches per metre: 33.5 dpi gives 1318.9, stored as 1319. Capping at
        // 1e6 keeps the product inside int32.
        const auto ppm = int32_t(std::lround(std::min(resolution, 1.0e6) * 39.37007874015748));
        // Offsets 24 and 28 of the 40-byte BITMAPINFOHEADER are biXPelsPerMeter and
        // biYPelsPerMeter. The same value is written to both.
        std::memcpy(dib.data() + 24, &ppm, 4);
        std::memcpy(dib.data() + 28, &ppm, 4);
    }
    return dib;
}

bool CTwain::ScanImages(QString* error)
{
    auto fail = [error](const QString& text) {
        if (error) *error = text;
        return false;
    };
    if (!OpenSource()) return fail(Tr("The scanner cannot be opened."));
    const SaneApi& api = m_session->library.api;
    SANE_Handle h = m_session->device->Handle();
    // A missing or empty resolution reads as 0, and the bitmap then keeps whatever pixels per
    // metre RasterImage wrote.
    const double resolution = SourceOptionValue(QStringLiteral(SANE_NAME_SCAN_RESOLUTION)).toDouble();
    // The feeder is detected only by the source's name containing "ADF" or "Feeder". Any other
    // source scans one page.
    const bool feeder = SourceOptionValue(QStringLiteral(SANE_NAME_SCAN_SOURCE)).contains(QStringLiteral("ADF")) ||
                        SourceOptionValue(QStringLiteral(SANE_NAME_SCAN_SOURCE)).contains(QStringLiteral("Feeder"));
    int delivered = 0;
    // Each pass produces one page. Only a feeder goes round again, and the loop ends through one
    // of its returns.
    for (;;) {
        std::vector<SaneFrame> frames;
        SANE_Status status = SANE_STATUS_GOOD;
        uint64_t total = 0;
        // Each frame needs its own sane_start. A three-pass scan sends red, green and blue in turn
        // until the device marks the last frame.
        for (bool last = false; !last;) {
            status = api.start(h);
            if (status != SANE_STATUS_GOOD) break;
            SANE_Parameters p{};
            if (api.getParameters(h, &p) != SANE_STATUS_GOOD) {
                status = SANE_STATUS_INVAL;
                break;
            }
            SaneFrame frame;
            frame.format = p.format;
            frame.depth = p.depth;
            frame.pixelsPerLine = p.pixels_per_line;
            frame.bytesPerLine = p.bytes_per_line;
            std::vector<uint8_t> buffer(64 * 1024);
            SANE_Int got = 0;
            // Reading continues until the device reports anything but SANE_STATUS_GOOD. EOF is the
            // normal end of a frame.
            while ((status = api.read(h, buffer.data(), SANE_Int(buffer.size()), &got)) == SANE_STATUS_GOOD) {
                total += uint64_t(got);
                // The check runs before the bytes are appended, so the buffer never grows past the
                // limit.
                if (total > kMaxScanBytes) break;
                frame.bytes.insert(frame.bytes.end(), buffer.begin(), buffer.begin() + got);
            }
            if (total > kMaxScanBytes) {
                api.cancel(h);
                return fail(Tr("The scanned image is too large."));
            }
            if (status != SANE_STATUS_EOF) break;
            status = SANE_STATUS_GOOD;
            // Lines may be unknown before the scan: what arrived decides.
            frame.lines = p.bytes_per_line > 0 ? int32_t(frame.bytes.size() / size_t(p.bytes_per_line)) : 0;
            // For example, with 300 bytes per line, 90000 bytes that arrived make 300 lines, and
            // an announced 250 lines cuts that to 250.
            if (p.lines > 0) frame.lines = std::min(frame.lines, p.lines);
            frames.push_back(std::move(frame));
            last = p.last_frame != 0;
        }
        if (status != SANE_STATUS_GOOD) {
            api.cancel(h);
            // A feeder that runs out of paper after at least one page counts as success. Running
            // out before any page is reported as an error.
            if (status == SANE_STATUS_NO_DOCS && delivered > 0) return true;
            return fail(QString::fromUtf8(api.strstatus(status)));
        }
        QString why;
        const std::vector<uint8_t> dib = SaneImageToDib(frames, resolution, &why);
        if (dib.empty()) {
            api.cancel(h);
            return fail(why);
        }
        // Bits per pixel are worked out with the same rule SaneImageToDib applied, so the info
        // matches the bitmap handed over.
        TwainImageInfo info{frames.front().pixelsPerLine, frames.front().lines,
                            frames.front().format == SANE_FRAME_GRAY ? (frames.front().depth == 1 ? 1 : 8) : 24,
                            resolution};
        if (ShouldTransfer(info)) OnImageAcquired(dib, info);
        // A page counts as delivered even when ShouldTransfer declined it, so a feeder that
        // empties afterwards still ends in success.
        ++delivered;
        if (!feeder) {
            api.cancel(h);
            return true;
        }
    }
}

// The image count is not used. Once the source opens, the result is true however the window is
// closed.
bool CTwain::Acquire(int)
{
    if (!m_session || !OpenSource()) return false;
    QDialog dlg(TwainParentWindow());
    dlg.setWindowTitle(Tr("Scan from %1").arg(m_selected));
    auto* layout = new QVBoxLayout(&dlg);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    const struct {
        const char* name;
        const char* label;
    } options[] = {{SANE_NAME_SCAN_MODE, QT_TRANSLATE_NOOP("CTwain", "Mode:")},
                   {SANE_NAME_SCAN_RESOLUTION, QT_TRANSLATE_NOOP("CTwain", "Resolution (dpi):")},
                   {SANE_NAME_SCAN_SOURCE, QT_TRANSLATE_NOOP("CTwain", "Source:")}};
    for (const auto& o : options) {
        const QString name = QString::fromLatin1(o.name);
        const QStringList choices = SourceOptionChoices(name);
        // Options the source lacks, or whose values the source does not list, are left out of the
        // window.
        if (choices.isEmpty()) continue;
        auto* combo = new QComboBox(&dlg);
        combo->setObjectName(name);
        combo->addItems(choices);
        // A device whose value is none of the offered steps (a resolution range offers a few
        // common ones) shows its own value, in numeric order, so the list says what the scan uses.
        const QString current = SourceOptionValue(name);
        // For example, with choices 75, 100, 150 and 300, a current value of 120 is inserted
        // before 150. A value that is not a number goes at the end.
        if (!current.isEmpty() && combo->findText(current) < 0) {
            bool numeric = false;
            const double value = current.toDouble(&numeric);
            int at = combo->count();
            for (int i = 0; numeric && i < combo->count(); ++i)
                if (combo->itemText(i).toDouble() > value) {
                    at = i;
                    break;
                }
            combo->insertItem(at, current);
        }
        combo->setCurrentText(current);
        // The connection is made only after the combo is filled and set, so filling it never
        // writes options back to the device.
        QObject::connect(combo, &QComboBox::currentTextChanged, &dlg,
                         [this, name](const QString& v) { SetSourceOption(name, v); });
        form->addRow(Tr(o.label), combo);
    }
    auto* status = new QLabel(&dlg);
    status->setObjectName(QStringLiteral("status"));
    layout->addWidget(status);
    auto* buttons = new QHBoxLayout;
    auto* scan = new CFlatIconButton(Tr("Scan"), &dlg);
    scan->setObjectName(QStringLiteral("scan"));
    scan->SetIconResource(QIcon(QStringLiteral(":/pictrel/icons/action.png")));
    auto* close = new CFlatIconButton(Tr("Close"), &dlg);
    close->setObjectName(QStringLiteral("2"));
    close->SetIconResource(QIcon(QStringLiteral(":/pictrel/icons/cancel.png")));
    buttons->addWidget(scan);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // Each click runs one scan, with a feeder scanning all its pages. The window stays open for
    // further scans, and any failure text shows in the status label.
    QObject::connect(scan, &QPushButton::clicked, &dlg, [this, status] {
        QString error;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        bool ok = false;
        try {
            ok = ScanImages(&error);
        } catch (const std::bad_alloc&) {
            // A scan larger than memory allows: the device stops, the window stays.
            if (m_session && m_session->device) m_session->library.api.cancel(m_session->device->Handle());
            error = Tr("Not enough memory for the scan.");
        }
        QApplication::restoreOverrideCursor();
        // A successful scan clears any earlier error text.
        status->setText(ok ? QString() : error);
    });
    QObject::connect(close, &QPushButton::clicked, &dlg, &QDialog::reject);
    DialogRunner::Current().RunModal(dlg);
    return true;
}
