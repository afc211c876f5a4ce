/*
 * Finds the frame's width by asking the window manager over Qt's own X connection. It first checks
 * that the manager lists the request as supported, then sends it and polls the window's property
 * for the answer. Each failure on the way gives nullopt, and QtForm then falls back on Qt's own
 * frame geometry.
 */
#include "ui/qt/x11frame.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace {

// xcb allocates replies with malloc, so they must go to free, not delete.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T> using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    const Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Waits for the server's reply. The length is in units of four bytes, so at most 1024 atoms or
// numbers come back.
Reply<xcb_get_property_reply_t> property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name, xcb_atom_t type)
{
    return Reply<xcb_get_property_reply_t>(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, 1024), nullptr));
}

// The window manager says it answers _NET_REQUEST_FRAME_EXTENTS.
bool answersFrameRequests(xcb_connection_t* c, xcb_window_t root, xcb_atom_t request)
{
    const auto supported = property(c, root, atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    if (!supported || supported->format != 32)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(supported.get()));
    // The length is in bytes: 320 bytes are 80 atoms.
    const int n = xcb_get_property_value_length(supported.get()) / 4;
    for (int i = 0; i < n; ++i)
        if (atoms[i] == request)
            return true;
    return false;
}

} // namespace

std::optional<QMargins> X11FrameExtents(QWidget& window)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return std::nullopt;
    // winId() creates the native window if there is none, so the request can name it before the
    // first show.
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t request = atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = atom(c, "_NET_FRAME_EXTENTS");
    if (request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE || !answersFrameRequests(c, root, request))
        return std::nullopt;

    xcb_client_message_event_t ask{};
    ask.response_type = XCB_CLIENT_MESSAGE;
    ask.format = 32;
    ask.window = id;
    ask.type = request;
    // Sent to the root window with the substructure masks, which is where a window manager listens
    // for client requests.
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ask));
    xcb_flush(c);
    // The manager sets the property in its own time: a short wait, then the window shows unframed-centred.
    constexpr int kLooks = 25;
    // At most 25 looks with 4 ms after each, so about 100 ms plus the round trips, during which
    // the calling thread is blocked.
    for (int look = 0; look < kLooks; ++look) {
        if (const auto r = property(c, id, extents, XCB_ATOM_CARDINAL);
            r && r->format == 32 && xcb_get_property_value_length(r.get()) >= 16) {
            // Left, right, top, bottom, in the screen's pixels; Qt places the window in its own.
            const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
            const qreal scale = window.devicePixelRatioF();
            // QMargins takes left, top, right, bottom, hence the order 0, 2, 1, 3. At scale 2 an
            // answer of 2, 2, 60, 4 becomes left 1, top 30, right 1, bottom 2.
            return QMargins(qRound(v[0] / scale), qRound(v[2] / scale), qRound(v[1] / scale), qRound(v[3] / scale));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    return std::nullopt;
}
