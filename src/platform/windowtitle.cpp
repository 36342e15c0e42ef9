/*
 * Clears a window's title through Qt and then, in a build with XCB and with the application
 * running on X11, empties both of the window's title properties on the X server itself. Elsewhere
 * the Qt call is all that happens.
 */
#include "platform/windowtitle.h"

#include <QGuiApplication>
#include <QWidget>

#ifdef VELK_HAVE_XCB
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>
#endif

namespace platform {

#ifdef VELK_HAVE_XCB
namespace {
// The reply is heap memory that the caller of xcb must free. A failed request gives no reply and
// comes back as XCB_ATOM_NONE, which setBlankTitle() tests before it uses the atom.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}
} // namespace
#endif

void setBlankTitle(QWidget* window) {
    window->setWindowTitle(QString());
#ifdef VELK_HAVE_XCB
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* c = x11->connection();
    // Qt has just written the application's name as the title of the new
    // native window; both title properties are written again, empty.
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t netName = atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    if (netName != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, netName, utf8, 8, 0, nullptr);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    // xcb only queues property changes; without the flush the old title could stay up until
    // something else sends the queue.
    xcb_flush(c);
#endif
}

} // namespace platform
