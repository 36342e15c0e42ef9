// What the desktop itself is told about the program's windows, read back from a
// real X server (run under xvfb-run).
#include "testsupport.h"

#include "page/infobox.h"

#include <QGuiApplication>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

using namespace testsupport;

namespace {

xcb_connection_t* connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(const char* name) {
    xcb_connection_t* c = connection();
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

// The text of a window property; none when the window does not have it.
std::optional<QByteArray> windowProperty(QWidget* w, xcb_atom_t name) {
    xcb_connection_t* c = connection();
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, xcb_window_t(w->winId()), name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    std::optional<QByteArray> out;
    if (r && r->type != XCB_ATOM_NONE)
        out = QByteArray(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
    std::free(r);
    return out;
}

} // namespace

class X11Windows : public QObject {
    Q_OBJECT

private slots:
    void init() { startProgram(); }
    void cleanup() { stopProgram(); }

    // A message box has no title at all: the desktop shows none in its task
    // bars and window lists (not the program's name).
    void messageBoxesHaveNoTitle_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("current colour") << int(page::BoxKind::CurrentColour);
        QTest::newRow("lighter") << int(page::BoxKind::Lighter);
        QTest::newRow("darker") << int(page::BoxKind::Darker);
        QTest::newRow("print not enabled") << int(page::BoxKind::PrintingDisabled);
        QTest::newRow("print in dot-to-dot mode") << int(page::BoxKind::PrintingUnavailable);
    }
    void messageBoxesHaveNoTitle() {
        QFETCH(int, kind);
        QVERIFY(connection());
        page::InfoBox* box = boxes().box(page::BoxKind(kind), sharedState());
        page::showBox(box);
        QVERIFY(QTest::qWaitForWindowExposed(box));
        QCOMPARE(box->windowTitle(), QString());
        QCOMPARE(windowProperty(box, atom("_NET_WM_NAME")).value_or("(none)"), QByteArray());
        QCOMPARE(windowProperty(box, XCB_ATOM_WM_NAME).value_or("(none)"), QByteArray());
        // A page window keeps its own title.
        QCOMPARE(windowProperty(currentPage(), atom("_NET_WM_NAME")).value_or("(none)"), QByteArray("Velk Dottaroo"));
    }
};

QTEST_MAIN(X11Windows)
#include "x11_windows.moc"
