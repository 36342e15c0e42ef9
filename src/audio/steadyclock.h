// The steady clock the audio output times itself by: the machine's, or one a
// test moves on by hand. Whoever sleeps until a time on it hears when it jumps,
// so that a jump past the time is seen at once rather than after the real wait.
#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>
#include <mutex>

namespace audio {

class SteadyClock {
public:
    virtual ~SteadyClock() = default;
    // Nanoseconds since an arbitrary start; never goes back.
    virtual qint64 now() const;
    // Called, on whichever thread moves the clock, after each jump; one
    // listener at a time, none to stop listening.
    void setJumpListener(std::function<void()> listener);

    // The machine's steady clock, shared by every user.
    static std::shared_ptr<SteadyClock> machine();

protected:
    // A clock that jumps calls this after each jump.
    void jumped();

private:
    std::mutex m_listenerMutex;
    std::function<void()> m_listener;
};

} // namespace audio
