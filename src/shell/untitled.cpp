/*
 * Speaks to the X server over Qt's own connection, to write empty title properties and to read the
 * frame sizes that a window manager has published. Both public functions first ask Qt for its X11
 * interface; without one, the first does nothing and the second returns what Qt's geometry gives.
 * Property names without a predefined atom are looked up on the server first.
 */
#include "shell/untitled.h"

#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>

namespace morvel::shell {
namespace {

// Waits for the server's answer, so each call costs a round trip. A name not yet known is created;
// a failed request gives XCB_ATOM_NONE. The reply is ours to free.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, false, std::strlen(name), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return found;
}

}  // namespace

// Qt gives an X11 window with an empty title the program's name in both properties that a window manager
// reads. They are set empty here, as an untitled window of any other program has them.
void showNoTitle(QWidget& window) {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) {
        return;
    }
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
    for (const char* name : {"_NET_WM_NAME", "_NET_WM_ICON_NAME"}) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom(connection, name), utf8, 8, 0, "");
    }
    for (const xcb_atom_t name : {XCB_ATOM_WM_NAME, XCB_ATOM_WM_ICON_NAME}) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, name, XCB_ATOM_STRING, 8, 0, "");
    }
    // xcb only queues the changes; without the flush they could stay in its buffer.
    xcb_flush(connection);
}

QMargins frameAround(const QWidget& window) {
    const QRect inner = window.geometry();
    const QRect outer = window.frameGeometry();
    const QMargins known = outer.contains(inner)
                               ? QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                                          outer.right() - inner.right(), outer.bottom() - inner.bottom())
                               : QMargins();
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // winId() would create a native window where there is none, so the handle is checked first.
    if (!x11 || !x11->connection() || !window.windowHandle()) {
        return known;
    }
    xcb_connection_t* connection = x11->connection();
    // The limit of 4 counts 32-bit units, hence the 16 bytes expected below.
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, false, static_cast<xcb_window_t>(window.winId()),
                         atom(connection, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    QMargins told = known;
    if (reply && reply->type == XCB_ATOM_CARDINAL && reply->format == 32 &&
        xcb_get_property_value_length(reply) == 16) {
        const auto* sides = static_cast<const quint32*>(xcb_get_property_value(reply));
        // Left, right, top, bottom, in pixels of the screen.
        const qreal ratio = window.devicePixelRatioF();
        const auto side = [ratio](quint32 pixels) { return qRound(pixels / ratio); };
        // QMargins takes left, top, right, bottom, so the middle two change places. At a ratio of
        // 2, a top of 74 pixels becomes 37.
        told = QMargins(side(sides[0]), side(sides[2]), side(sides[1]), side(sides[3]));
    }
    std::free(reply);
    return told;
}

}  // namespace morvel::shell
