#include "audio/steadyclock.h"

#include <algorithm>
#include <chrono>

namespace audio {

struct SteadyClock::Listener {
    // Held while the listener is called: ending the subscription waits for it.
    std::mutex callMutex;
    std::function<void()> call; // none once the subscription has ended
};

struct SteadyClock::Listeners {
    std::mutex mutex;
    std::vector<std::shared_ptr<Listener>> all;
};

SteadyClock::SteadyClock() : m_listeners(std::make_shared<Listeners>()) {}

SteadyClock::~SteadyClock() = default;

qint64 SteadyClock::now() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

SteadyClock::Subscription SteadyClock::listenForJumps(std::function<void()> listener) {
    Subscription subscription;
    subscription.m_listener = std::make_shared<Listener>();
    subscription.m_listener->call = std::move(listener);
    subscription.m_listeners = m_listeners;
    std::lock_guard lock(m_listeners->mutex);
    m_listeners->all.push_back(subscription.m_listener);
    return subscription;
}

void SteadyClock::jumped() {
    // Called outside the list's lock, so that a listener may be added or
    // ended on another thread meanwhile.
    std::vector<std::shared_ptr<Listener>> listeners;
    {
        std::lock_guard lock(m_listeners->mutex);
        listeners = m_listeners->all;
    }
    for (const std::shared_ptr<Listener>& listener : listeners) {
        std::lock_guard lock(listener->callMutex);
        if (listener->call)
            listener->call();
    }
}

std::shared_ptr<SteadyClock> SteadyClock::machine() {
    static const auto clock = std::make_shared<SteadyClock>();
    return clock;
}

SteadyClock::Subscription& SteadyClock::Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        reset();
        m_listeners = std::move(other.m_listeners);
        m_listener = std::move(other.m_listener);
    }
    return *this;
}

void SteadyClock::Subscription::reset() {
    if (!m_listener)
        return;
    if (const std::shared_ptr<Listeners> listeners = m_listeners.lock()) {
        std::lock_guard lock(listeners->mutex);
        std::erase(listeners->all, m_listener);
    }
    // Let go outside the lock: what the listener holds may take locks of its own.
    std::function<void()> ended;
    {
        std::lock_guard lock(m_listener->callMutex);
        ended.swap(m_listener->call);
    }
    m_listener.reset();
    m_listeners.reset();
}

} // namespace audio
