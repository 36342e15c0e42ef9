#include "shell/infowindows.h"

#include "shell/aboutwindow.h"
#include "shell/helpwindow.h"
#include "shell/indexwindow.h"
#include "shell/preferenceswindow.h"

#include "shell/infowindowsupport.h"

#include "platform/screenplacement.h"
#include "platform/services.h"

#include <QEvent>
#include <QMenuBar>
#include <QVBoxLayout>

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

QWidget* setUpInfoWindow(QWidget* w, const QString& title, int width, int height) {
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowTitle(title);
    auto* content = new QWidget(w);
    content->setObjectName(QStringLiteral("content"));
    content->setFixedSize(width, height);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
    // The window's minimum and maximum: it takes the size of what it holds.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->activate();
    return content;
}

void setMenuBar(QWidget* w, QMenuBar* bar) {
    w->layout()->setMenuBar(bar);
    // A bar that is not yet shown counts for no height; the window shows it
    // (a bar that the platform shows elsewhere stays hidden).
    bar->show();
    w->layout()->activate();
}

} // namespace detail

InfoWindows::~InfoWindows() {
    closeAll();
}

namespace {
// The live window, or one built and given the program's menu bar.
template <class W, class Build>
W* liveOrBuilt(detail::LiveWindow<W>& live, const std::function<QMenuBar*(QWidget*)>& newMenuBar, Build build) {
    if (W* w = live.get())
        return w;
    W* w = build();
    if (newMenuBar)
        detail::setMenuBar(w, newMenuBar(w));
    return w;
}
} // namespace

HelpWindow* InfoWindows::help() {
    return liveOrBuilt(m_help, m_newMenuBar,
                       [this] { return HelpWindow::instance(m_help, m_state, m_services.openUrl); });
}
AboutWindow* InfoWindows::about() {
    return liveOrBuilt(m_about, m_newMenuBar, [this] { return AboutWindow::instance(m_about, m_state); });
}
PreferencesWindow* InfoWindows::preferences() {
    return liveOrBuilt(m_preferences, m_newMenuBar,
                       [this] { return PreferencesWindow::instance(m_preferences, m_state); });
}
IndexWindow* InfoWindows::index() {
    return liveOrBuilt(m_index, m_newMenuBar, [this] { return IndexWindow::instance(m_index); });
}

void InfoWindows::closeAll() {
    delete m_help.get();
    delete m_about.get();
    delete m_preferences.get();
    delete m_index.get();
}

} // namespace shell
