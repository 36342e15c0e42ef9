// The steady clock the sound times itself by: the machine's, or one a test
// moves on by hand. Whoever sleeps until a time on it listens for its jumps,
// so that a jump past the time is seen at once rather than after the real wait.
#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace audio {

class SteadyClock {
    struct Listener;
    struct Listeners;

public:
    // Listening for jumps, until this is destroyed or reset. Once that returns,
    // the listener is never called again: it waits for a call in progress, so
    // it must not be ended from inside the listener, nor while holding a lock
    // the listener takes.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&& other) noexcept = default;
        Subscription& operator=(Subscription&& other) noexcept;
        ~Subscription() { reset(); }
        void reset();

    private:
        friend class SteadyClock;
        std::weak_ptr<Listeners> m_listeners;
        std::shared_ptr<Listener> m_listener;
    };

    SteadyClock();
    virtual ~SteadyClock();
    SteadyClock(const SteadyClock&) = delete;
    SteadyClock& operator=(const SteadyClock&) = delete;

    // Nanoseconds since an arbitrary start; never goes back.
    virtual qint64 now() const;
    // listener is called, on whichever thread moves the clock, after each jump,
    // beside every other listener; the machine's clock never jumps.
    [[nodiscard]] Subscription listenForJumps(std::function<void()> listener);

    // The machine's steady clock, shared by every user.
    static std::shared_ptr<SteadyClock> machine();

protected:
    // A clock that jumps calls this after each jump.
    void jumped();

private:
    std::shared_ptr<Listeners> m_listeners;
};

} // namespace audio
