// window_capture.cpp: window list and capture over xcb (see window_capture.h).
#include "editor/platform/window_capture.h"

#include <QCoreApplication>

#ifdef PICTREL_HAVE_XCB
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#endif

namespace {

// Every text in this file is looked up under the one translation context "WindowCapture".
QString Tr(const char* text) { return QCoreApplication::translate("WindowCapture", text); }

// Both builds and every failed connection show this same text, so the user sees one message for
// any missing display.
QString NoDisplayText() { return Tr("Window capture needs an X11 display, and this session has none."); }

}  // namespace

#ifndef PICTREL_HAVE_XCB

// Built without xcb there is never a display to reach, so this is always false.
bool WindowCaptureAvailable(QString* why)
{
    if (why) *why = NoDisplayText();
    return false;
}

// The outputs are reset before the failure is reported, so a caller never keeps entries from an
// earlier list.
bool ListCaptureWindows(std::vector<CaptureWindowEntry>& windows, uint32_t& desktop, QString* why)
{
    windows.clear();
    desktop = 0;
    return WindowCaptureAvailable(why);
}

// The window and the image are ignored and out is left as it was.
bool CaptureWindowImage(uint32_t, RasterImage&, QString* error) { return WindowCaptureAvailable(error); }

#else

namespace {

// The connection: xcb_disconnect when it goes.
class XcbConnection {
public:
    // m_c stays null when DISPLAY is unset or empty. xcb_connect sets screenNumber from the
    // display name (":0.1" gives 1). The roots iterator is then advanced to that screen, and if
    // the server has fewer screens, m_screen stays null and Ok() is false.
    XcbConnection()
    {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) return;
        int screenNumber = 0;
        m_c = xcb_connect(display, &screenNumber);
        if (!m_c || xcb_connection_has_error(m_c)) return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_c));
        for (int i = 0; it.rem && i < screenNumber; ++i) xcb_screen_next(&it);
        if (it.rem) m_screen = it.data;
    }
    ~XcbConnection()
    {
        // A connection that reported an error is still disconnected here, which frees it.
        if (m_c) xcb_disconnect(m_c);
    }
    XcbConnection(const XcbConnection&) = delete;
    XcbConnection& operator=(const XcbConnection&) = delete;
    // The error state is checked again on each call because a connection can fail after it was
    // opened.
    bool Ok() const { return m_c && !xcb_connection_has_error(m_c) && m_screen; }
    xcb_connection_t* C() const { return m_c; }
    xcb_screen_t* Screen() const { return m_screen; }

    // only_if_exists is 1, so an atom the server does not know is not created: it comes back as
    // XCB_ATOM_NONE, which Property32 and TextProperty answer with an empty result.
    xcb_atom_t Atom(const char* name) const
    {
        auto reply = Reply(xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 1, uint16_t(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // xcb replies are malloc'd, so they are released with std::free; a null reply becomes an empty
    // pointer that callers test.
    template <typename T>
    static std::unique_ptr<T, decltype(&std::free)> Reply(T* reply)
    {
        return std::unique_ptr<T, decltype(&std::free)>(reply, &std::free);
    }

private:
    xcb_connection_t* m_c = nullptr;
    xcb_screen_t* m_screen = nullptr;
};

// The length 4096 counts 32-bit units, so at most 4096 values are read. n turns the byte length
// into values: 12 bytes give 3 windows.
std::vector<uint32_t> Property32(const XcbConnection& x, xcb_window_t w, xcb_atom_t property, xcb_atom_t type)
{
    std::vector<uint32_t> values;
    if (property == XCB_ATOM_NONE) return values;
    auto reply = XcbConnection::Reply(
        xcb_get_property_reply(x.C(), xcb_get_property(x.C(), 0, w, property, type, 0, 4096), nullptr));
    if (!reply || reply->format != 32) return values;
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    const int n = xcb_get_property_value_length(reply.get()) / 4;
    values.assign(data, data + n);
    return values;
}

QString TextProperty(const XcbConnection& x, xcb_window_t w, xcb_atom_t property, xcb_atom_t type, bool utf8)
{
    // The length 1024 counts 32-bit units, so at most 4096 bytes are read, and only 8-bit data is
    // accepted.
    if (property == XCB_ATOM_NONE) return {};
    auto reply = XcbConnection::Reply(
        xcb_get_property_reply(x.C(), xcb_get_property(x.C(), 0, w, property, type, 0, 1024), nullptr));
    if (!reply || reply->format != 8) return {};
    const char* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
    const int n = xcb_get_property_value_length(reply.get());
    // At most 259 characters, as the list keeps them.
    const QString text = utf8 ? QString::fromUtf8(data, n) : QString::fromLatin1(data, n);
    return text.left(259);
}

// The window that a window manager put around w (its frame), or w itself when w is a child
// of the root; the root for the root. Note 4.
xcb_window_t FrameWindow(const XcbConnection& x, xcb_window_t w)
{
    // Screen() is not null here because every caller has checked Ok() first.
    const xcb_window_t root = x.Screen()->root;
    // A frame is a child of the root; the walk is bounded however deep the tree is.
    for (int depth = 0; w != root && depth < 64; ++depth) {
        auto tree = XcbConnection::Reply(xcb_query_tree_reply(x.C(), xcb_query_tree(x.C(), w), nullptr));
        // When the parent is the root, w is the top-level frame. When the query fails (the window
        // is gone), the last window reached is returned.
        if (!tree || tree->parent == root || tree->parent == XCB_WINDOW_NONE) break;
        w = tree->parent;
    }
    return w;
}

}  // namespace

bool WindowCaptureAvailable(QString* why)
{
    // A connection is opened only for the test and closed on return; nothing is kept between
    // calls.
    XcbConnection x;
    if (x.Ok()) return true;
    if (why) *why = NoDisplayText();
    return false;
}

bool ListCaptureWindows(std::vector<CaptureWindowEntry>& windows, uint32_t& desktop, QString* why)
{
    windows.clear();
    desktop = 0;
    XcbConnection x;
    if (!x.Ok()) {
        if (why) *why = NoDisplayText();
        return false;
    }
    const xcb_window_t root = x.Screen()->root;
    // desktop holds the root even when no window passes the filters below.
    desktop = root;
    // The window manager's stacking list, else the root's children; both run bottom to top.
    std::vector<uint32_t> stack = Property32(x, root, x.Atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    // An empty result means there is no window manager or it does not keep this property.
    if (stack.empty()) {
        auto tree = XcbConnection::Reply(xcb_query_tree_reply(x.C(), xcb_query_tree(x.C(), root), nullptr));
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            stack.assign(children, children + xcb_query_tree_children_length(tree.get()));
        }
    }
    const xcb_atom_t netState = x.Atom("_NET_WM_STATE");
    const xcb_atom_t hidden = x.Atom("_NET_WM_STATE_HIDDEN");
    const xcb_atom_t netName = x.Atom("_NET_WM_NAME");
    const xcb_atom_t utf8 = x.Atom("UTF8_STRING");
    // Walking backwards puts the top of the stack first; the list stops at 254 entries.
    for (auto it = stack.rbegin(); it != stack.rend() && windows.size() < 254; ++it) {
        const xcb_window_t w = *it;
        auto attributes = XcbConnection::Reply(
            xcb_get_window_attributes_reply(x.C(), xcb_get_window_attributes(x.C(), w), nullptr));
        // Unmapped windows, and mapped windows with an unmapped ancestor, are skipped.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        const std::vector<uint32_t> state = Property32(x, w, netState, XCB_ATOM_ATOM);
        // The hidden test is made only when the server knows the atom.
        if (hidden != XCB_ATOM_NONE && std::find(state.begin(), state.end(), hidden) != state.end()) continue;
        auto geometry = XcbConnection::Reply(xcb_get_geometry_reply(x.C(), xcb_get_geometry(x.C(), w), nullptr));
        // This is the window's own size without its border: a 4 x 100 window is dropped, a 5 x 5
        // one kept.
        if (!geometry || geometry->width <= 4 || geometry->height <= 4) continue;
        QString title = TextProperty(x, w, netName, utf8, true);
        // The older WM_NAME is read as Latin-1. A window with neither title is left out.
        if (title.isEmpty()) title = TextProperty(x, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, false);
        if (title.isEmpty()) continue;
        windows.push_back({w, title});
    }
    return true;
}

bool CaptureWindowImage(uint32_t window, RasterImage& out, QString* error)
{
    // fail returns false, so each failure is a single return fail(...).
    auto fail = [error](const QString& text) {
        if (error) *error = text;
        return false;
    };
    XcbConnection x;
    if (!x.Ok()) return fail(NoDisplayText());
    xcb_connection_t* c = x.C();
    const xcb_window_t root = x.Screen()->root;
    // Note 4: the whole window, frame included.
    window = FrameWindow(x, window);
    // The geometry is the frame's, because window was replaced just above.
    auto geometry = XcbConnection::Reply(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    if (!geometry) return fail(Tr("The window is gone."));
    int32_t left = 0, top = 0;
    // The root is taken without a border so that it starts at 0, 0.
    const int32_t border = window != root ? geometry->border_width : 0;
    if (window != root) {
        auto at = XcbConnection::Reply(
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr));
        if (!at) return fail(Tr("The window is gone."));
        // translate_coordinates gives the inner origin in root coordinates; stepping back by the
        // border gives the outer corner. At (100, 50) with border 2, left is 98 and top is 48, and
        // a width of 640 gives right 98 + 640 + 4 = 742.
        left = at->dst_x - border;
        top = at->dst_y - border;
    }
    // Clipped to the screen (note 3).
    const int32_t right = std::min<int32_t>(left + geometry->width + 2 * border, x.Screen()->width_in_pixels);
    const int32_t bottom = std::min<int32_t>(top + geometry->height + 2 * border, x.Screen()->height_in_pixels);
    // This clamp comes after right was computed, so a window at left -30 keeps its right edge and
    // loses 30 columns.
    left = std::max(left, 0);
    top = std::max(top, 0);
    const int32_t width = right - left, height = bottom - top;
    // Only a window entirely off the screen gets here; its error text is left empty.
    if (width < 1 || height < 1) return fail(QString());
    if (window != root) {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        // The raise goes through the window manager's own frame because window is the frame.
        xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        // A round trip, so the raise has been done before the screen is read.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    // The pixels are read from the root, so the copy is what the screen shows. All planes are
    // requested. The int16/uint16 casts hold because every value was clipped to the screen.
    auto image = XcbConnection::Reply(xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(left), int16_t(top), uint16_t(width),
                         uint16_t(height), ~0u),
        nullptr));
    if (!image) return fail(Tr("The screen cannot be read."));
    // The pixel layout of the image's depth.
    const xcb_setup_t* setup = xcb_get_setup(c);
    int bitsPerPixel = 0, pad = 32;
    // The last pixmap format with the image's depth wins. Without a match, bitsPerPixel stays 0
    // and the test below fails.
    for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == image->depth) {
            bitsPerPixel = f.data->bits_per_pixel;
            pad = f.data->scanline_pad;
        }
    if ((bitsPerPixel != 32 && bitsPerPixel != 24) || image->depth < 24)
        return fail(Tr("The screen's pixel format (%1 bits) is not supported.").arg(int(image->depth)));
    // A row is width * bpp bits, rounded up to a multiple of pad bits, then counted in bytes:
    // width 3, 24 bpp, pad 32 gives 72 bits, then 96, then 12 bytes.
    const size_t stride = (size_t(width) * size_t(bitsPerPixel) + size_t(pad) - 1) / size_t(pad) * size_t(pad) / 8;
    const uint8_t* data = xcb_get_image_data(image.get());
    // This check keeps every read in the loop inside the data the server sent.
    if (size_t(xcb_get_image_data_length(image.get())) < stride * size_t(height))
        return fail(Tr("The screen cannot be read."));
    const bool msbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    RasterImage img;
    if (!img.Create(width, height, 24)) return fail(QString::fromUtf8(img.LastErrorText()));
    // bytes is 3 or 4. With 4 and MSB-first order, p[0] is the unused top byte, and blue, green
    // and red sit in p[3], p[2] and p[1].
    const int bytes = bitsPerPixel / 8;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* line = data + size_t(y) * stride;
        for (int32_t xx = 0; xx < width; ++xx) {
            const uint8_t* p = line + size_t(xx) * size_t(bytes);
            // Least significant byte first: blue, green, red (the usual 0x00RRGGBB pixel).
            const uint8_t b = msbFirst ? p[bytes - 1] : p[0];
            const uint8_t g = msbFirst ? p[bytes - 2] : p[1];
            const uint8_t r = msbFirst ? p[bytes - 3] : p[2];
            // Screen row y goes to image row height - y - 1: with a height of 100, the top row
            // lands in row 99.
            img.SetPixelColorAt(xx, height - y - 1, MakeRgbQuad(r, g, b));
        }
    }
    // out is replaced only here, so every failure above leaves it untouched.
    out.MoveFrom(img, true);
    return true;
}

#endif
