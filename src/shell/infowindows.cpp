/*
 * Builds each Help menu window when it is first asked for, hands the same one out while it is
 * open, and builds a new one after it closes. The windows delete themselves on closing, so a
 * LiveWindow for each watches for the close event and forgets the pointer in time. The helpers
 * before that give a window its fixed-size content, its menu bar and its place at the centre of
 * the screen.
 */
#include "shell/infowindows.h"

#include "shell/aboutwindow.h"
#include "shell/helpwindow.h"
#include "shell/indexwindow.h"
#include "shell/preferenceswindow.h"

#include "shell/infowindowsupport.h"

#include "platform/screenplacement.h"
#include "page/devices.h"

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

// Centres the window again when its frame size has changed since the last centring, as when a
// title bar is added on showing: 424 by 516 may become 424 by 544. Moves by the user keep the size
// and are left alone.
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
        // Stored before the move, because the move event comes back to eventFilter, which must
        // find the size unchanged.
        m_centredFor = m_w->frameGeometry().size();
        moveFrameToCentre(m_w);
    }
    QWidget* m_w;
    QSize m_centredFor;
};

} // namespace

void centreOnMainScreen(QWidget* w) {
    // The window is the object's parent and deletes it.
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
    // Sizes the window now, so that a caller that centres it next works from the right size.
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

void LiveWindow::hold(QWidget* w) {
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = w;
    if (w)
        w->installEventFilter(this);
}

bool LiveWindow::eventFilter(QObject* watched, QEvent* e) {
    // These windows take every close they are asked for: the close event is
    // the moment the window goes.
    if (e->type() == QEvent::Close && watched == m_window) {
        m_window->removeEventFilter(this);
        m_window = nullptr;
    }
    return QObject::eventFilter(watched, e);
}

} // namespace detail

InfoWindows::~InfoWindows() {
    closeAll();
}

template <class W, class Build>
W* InfoWindows::liveOrBuilt(detail::LiveWindow& live, Build build) {
    // qobject_cast of null gives null, so a window not yet built or already closed leads on to
    // build.
    if (auto* w = qobject_cast<W*>(live.window()))
        return w;
    W* w = build();
    if (m_newMenuBar)
        detail::setMenuBar(w, m_newMenuBar(w));
    live.hold(w);
    return w;
}

HelpWindow* InfoWindows::help() {
    return liveOrBuilt<HelpWindow>(m_help, [this] { return new HelpWindow(m_state, m_devices.openUrl); });
}
AboutWindow* InfoWindows::about() {
    return liveOrBuilt<AboutWindow>(m_about, [this] { return new AboutWindow(m_state); });
}
PreferencesWindow* InfoWindows::preferences() {
    return liveOrBuilt<PreferencesWindow>(m_preferences, [this] { return new PreferencesWindow(m_state); });
}
IndexWindow* InfoWindows::index() {
    return liveOrBuilt<IndexWindow>(m_index, [] { return new IndexWindow; });
}

void InfoWindows::closeAll() {
    // Deleting null does nothing, so a kind that is not open needs no check.
    for (detail::LiveWindow* live : {&m_help, &m_about, &m_preferences, &m_index})
        delete live->window();
}

} // namespace shell
