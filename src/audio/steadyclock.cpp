#include "audio/steadyclock.h"

#include <chrono>

namespace audio {

qint64 SteadyClock::now() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SteadyClock::setJumpListener(std::function<void()> listener) {
    std::lock_guard lock(m_listenerMutex);
    m_listener = std::move(listener);
}

void SteadyClock::jumped() {
    std::lock_guard lock(m_listenerMutex);
    if (m_listener)
        m_listener();
}

std::shared_ptr<SteadyClock> SteadyClock::machine() {
    static const auto clock = std::make_shared<SteadyClock>();
    return clock;
}

} // namespace audio
