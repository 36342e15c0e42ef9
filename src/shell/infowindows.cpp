#include "shell/infowindows.h"

#include "shell/aboutwindow.h"
#include "shell/helpwindow.h"
#include "shell/indexwindow.h"
#include "shell/preferenceswindow.h"

#include "shell/infowindowsupport.h"

#include "platform/screenplacement.h"

#include <QEvent>

namespace shell {

namespace detail {

namespace {

void moveFrameToCentre(QWidget* w) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    w->move(platform::placeInArea(w->frameGeometry().size(), screen->availableGeometry()));
}

class FrameCentring : public QObject {
public:
    explicit FrameCentring(QWidget* w) : QObject(w), m_w(w) {
        w->installEventFilter(this);
        centre();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == m_w && (e->type() == QEvent::Show || e->type() == QEvent::Move) &&
            m_w->frameGeometry().size() != m_centredFor)
            centre();
        return false;
    }

private:
    void centre() {
        m_centredFor = m_w->frameGeometry().size();
        moveFrameToCentre(m_w);
    }
    QWidget* m_w;
    QSize m_centredFor;
};

} // namespace

void centreOnMainScreen(QWidget* w) {
    new FrameCentring(w);
}

} // namespace detail

QWidget* helpWindow() { return HelpWindow::instance(); }
QWidget* aboutWindow() { return AboutWindow::instance(); }
QWidget* preferencesWindow() { return PreferencesWindow::instance(); }
QWidget* indexWindow() { return IndexWindow::instance(); }

void closeInfoWindows() {
    delete HelpWindow::live();
    delete AboutWindow::live();
    delete PreferencesWindow::live();
    delete IndexWindow::live();
}

} // namespace shell
