// While the random-page sound plays, the program takes no input: a second click,
// key or menu command must not close the page again or open another one. The
// hold ends when the sound's voice has played its last sample, without a nested
// event loop; quitting is never held.
#pragma once

#include "audio/sound.h"

#include <QObject>
#include <functional>

class QMouseEvent;

namespace page {

class InputHold : public QObject {
    Q_OBJECT
public:
    // Holds the input until the voice has ended on output, then runs done; a
    // voice that is not playing ends the hold at the event loop's next pass.
    InputHold(QObject* owner, audio::SoundOutput& output, audio::SoundOutput::Voice voice,
              std::function<void()> done);
    ~InputHold() override;
    // Ends the hold without running done.
    void cancel();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The menus still open, so that Quit can be chosen; no other item runs.
    static bool reachesQuit(QObject* watched, QMouseEvent* e);
    void finish();

    audio::SoundOutput::Voice m_voice;
    std::function<void()> m_done;
    bool m_finished = false;
};

} // namespace page
