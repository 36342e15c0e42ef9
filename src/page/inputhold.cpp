#include "page/inputhold.h"
#include "platform/soundclip.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>

namespace page {

namespace {
constexpr QKeyCombination kQuitKey{Qt::ControlModifier, Qt::Key_Q};
} // namespace

InputHold::InputHold(QObject* owner, std::shared_ptr<platform::SoundClip> sound, std::function<void()> done)
    : QObject(owner), m_sound(std::move(sound)), m_done(std::move(done)) {
    qApp->installEventFilter(this);
    m_poll.setInterval(15);
    connect(&m_poll, &QTimer::timeout, this, [this] {
        if (!m_sound || !m_sound->isPlaying())
            finish();
    });
    m_poll.start();
}

InputHold::~InputHold() { qApp->removeEventFilter(this); }

void InputHold::cancel() {
    m_poll.stop();
    m_done = nullptr;
}

bool InputHold::eventFilter(QObject* watched, QEvent* e) {
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        // Quitting is never held: the child or a parent can always end the run.
        return static_cast<QKeyEvent*>(e)->keyCombination() != kQuitKey;
    case QEvent::Shortcut: {
        auto* action = qobject_cast<QAction*>(watched);
        return !action || action->menuRole() != QAction::QuitRole;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return !reachesQuit(watched, static_cast<QMouseEvent*>(e));
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

bool InputHold::reachesQuit(QObject* watched, QMouseEvent* e) {
    if (qobject_cast<QMenuBar*>(watched))
        return true;
    if (auto* menu = qobject_cast<QMenu*>(watched)) {
        QAction* a = menu->actionAt(e->position().toPoint());
        return !a || a->menu() || a->menuRole() == QAction::QuitRole;
    }
    return false;
}

void InputHold::finish() {
    m_poll.stop();
    qApp->removeEventFilter(this);
    if (auto d = std::move(m_done))
        d();
}

} // namespace page
