// Takes the README's pictures from the real program: page 1, a coloured page and
// the Help, About, Preferences and Index windows.
//
//   take_screenshots OUT_DIR      (run with QT_QPA_PLATFORM=offscreen or under Xvfb)
#include "realdevices.h"
#include "page/pagewindow.h"
#include "shell/aboutwindow.h"
#include "shell/app.h"
#include "shell/helpwindow.h"
#include "shell/indexwindow.h"
#include "shell/infowindows.h"
#include "shell/pageregistry.h"
#include "shell/preferenceswindow.h"
#include "widgets/canvas.h"
#include "widgets/filledrect.h"
#include "widgets/oval.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

namespace {

void pump(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

void save(QWidget* w, const QString& path) {
    w->show();
    pump(150);
    w->grab().save(path);
}

} // namespace

int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    if (argc < 2)
        return 2;
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    page::Devices devices = realDevices();
    devices.speech.reset(); // quiet while taking pictures
    // This tool lives beside the bundle, not in it.
    devices.executablePath = [] { return QStringLiteral(VELK_BUNDLE_DIR "/Contents/MacOS/Velk Dot to Dot"); };
    shell::App app(std::move(devices));
    if (!app.startup())
        return 1;
    app.state().soundOn = false;
    page::PageWindow* w = app.pages().liveWindow(1);
    save(w, out + QStringLiteral("/page1.png"));
    for (int i = 0; i < 12; ++i) {
        QTest::mouseClick(w->controls().dot(i), Qt::LeftButton);
        QTest::mouseClick(w->controls().dot(i + 1), Qt::LeftButton);
    }
    pump(300);
    save(w, out + QStringLiteral("/page1-joining.png"));
    for (int i = 12; i < 25; ++i) {
        QTest::mouseClick(w->controls().dot(i), Qt::LeftButton);
        QTest::mouseClick(w->controls().dot(i + 1), Qt::LeftButton);
    }
    pump(1000);
    // Paint a few regions the way a child would: pick a swatch, click a region.
    // The first region found is the sky around the picture: a pale blue.
    const int swatches[] = {12, 18, 5, 1, 19, 1, 19, 1, 19, 1, 19};
    int s = 0;
    for (int y = 30; y < 590; y += 11)
        for (int x = 30; x < 790; x += 13)
            if (w->picture() && (w->picture()->pixel(x, y) & 0xffffff) == 0xffffff && s < 11) {
                QTest::mouseClick(w->controls().swatch(swatches[s]), Qt::LeftButton);
                QTest::mouseClick(w->controls().canvas(), Qt::LeftButton, {}, QPoint(x, y));
                ++s;
            }
    save(w, out + QStringLiteral("/page1-coloured.png"));
    app.state().soundOn = true; // as at launch, for the Preferences window
    save(app.infoWindows().help(), out + QStringLiteral("/help.png"));
    save(app.infoWindows().about(), out + QStringLiteral("/about.png"));
    save(app.infoWindows().preferences(), out + QStringLiteral("/preferences.png"));
    save(app.infoWindows().index(), out + QStringLiteral("/index.png"));
    return 0;
}
