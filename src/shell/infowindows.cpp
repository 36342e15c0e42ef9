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
    explicit FrameCentring(QWidget* w) : QObject(w), w_(w) {
        w->installEventFilter(this);
        centre();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == w_ && (e->type() == QEvent::Show || e->type() == QEvent::Move) &&
            w_->frameGeometry().size() != centredFor_)
            centre();
        return false;
    }

private:
    void centre() {
        centredFor_ = w_->frameGeometry().size();
        moveFrameToCentre(w_);
    }
    QWidget* w_;
    QSize centredFor_;
};

} // namespace

void centreOnMainScreen(QWidget* w) {
    new FrameCentring(w);
}

} // namespace detail

QWidget* wHelp() { return HelpWindow::wHelp(); }
QWidget* wAbout() { return AboutWindow::wAbout(); }
QWidget* wPreferences() { return PreferencesWindow::wPreferences(); }
QWidget* winIndex() { return IndexWindow::winIndex(); }

void closeInfoWindows() {
    delete HelpWindow::live();
    delete AboutWindow::live();
    delete PreferencesWindow::live();
    delete IndexWindow::live();
}

} // namespace shell
