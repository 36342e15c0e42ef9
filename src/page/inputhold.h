// While the random-page sound plays, the program takes no input: a second click,
// key or menu command must not close the page again or open another one. The
// hold ends when the sound has ended, without a nested event loop; quitting is
// never held.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

class QMouseEvent;

namespace platform {
class SoundClip;
}

namespace page {

class InputHold : public QObject {
    Q_OBJECT
public:
    // Holds the input until the sound has ended, then runs done.
    InputHold(QObject* owner, std::shared_ptr<platform::SoundClip> sound, std::function<void()> done);
    ~InputHold() override;
    // Ends the hold without running done.
    void cancel();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The menus still open, so that Quit can be chosen; no other item runs.
    static bool reachesQuit(QObject* watched, QMouseEvent* e);
    void finish();

    std::shared_ptr<platform::SoundClip> m_sound;
    std::function<void()> m_done;
    QTimer m_poll;
};

} // namespace page
