// The clock the audio tests time the output by: it stands still, or goes with
// the machine's clock, and the test moves it on at once by as much as it likes.
// The output's watch hears of each move, so that a move past its next pass
// runs that pass at once.
#pragma once

#include "audio/steadyclock.h"

#include <atomic>

namespace testsupport {

class TestClock final : public audio::SteadyClock {
public:
    enum class Runs { No, WithTheMachine };
    explicit TestClock(Runs runs = Runs::No) : m_runs(runs) {}
    qint64 now() const override {
        return (m_runs == Runs::WithTheMachine ? SteadyClock::now() : kStart) + m_moved.load();
    }
    void advance(qint64 ns) {
        m_moved += ns;
        jumped();
    }

private:
    static constexpr qint64 kStart = 1'000'000'000;
    const Runs m_runs;
    std::atomic<qint64> m_moved{0};
};

} // namespace testsupport
