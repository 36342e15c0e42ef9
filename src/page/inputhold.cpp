#include "page/inputhold.h"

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

InputHold::InputHold(QObject* owner, audio::SoundOutput& output, audio::SoundOutput::Voice voice,
                     std::function<void()> done)
    : QObject(owner), m_voice(voice), m_done(std::move(done)) {
    qApp->installEventFilter(this);
    connect(&output, &audio::SoundOutput::voiceEnded, this, [this](audio::SoundOutput::Voice ended) {
        if (ended == m_voice)
            finish();
    });
    if (!voice || !output.isPlaying(voice))
        QMetaObject::invokeMethod(this, &InputHold::finish, Qt::QueuedConnection);
}

InputHold::~InputHold() { qApp->removeEventFilter(this); }

void InputHold::cancel() {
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
        // A real click reaches the native window first and is then handed to
        // the widget under it; it is judged there, where the menus can be told
        // from the rest.
        if (!watched->isWidgetType())
            return false;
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
    if (m_finished)
        return;
    m_finished = true;
    qApp->removeEventFilter(this);
    if (auto d = std::move(m_done))
        d();
}

} // namespace page
