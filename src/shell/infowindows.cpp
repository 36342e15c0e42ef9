#include "shell/infowindows.h"

#include "shell/aboutwindow.h"
#include "shell/helpwindow.h"
#include "shell/indexwindow.h"
#include "shell/preferenceswindow.h"

#include "shell/infowindowsupport.h"

#include "platform/screenplacement.h"
#include "platform/services.h"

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

InfoWindows::~InfoWindows() {
    closeAll();
}

HelpWindow* InfoWindows::help() { return HelpWindow::instance(m_help, m_state, m_services.openUrl); }
AboutWindow* InfoWindows::about() { return AboutWindow::instance(m_about, m_state); }
PreferencesWindow* InfoWindows::preferences() { return PreferencesWindow::instance(m_preferences, m_state); }
IndexWindow* InfoWindows::index() { return IndexWindow::instance(m_index); }

void InfoWindows::closeAll() {
    delete m_help.get();
    delete m_about.get();
    delete m_preferences.get();
    delete m_index.get();
}

} // namespace shell
