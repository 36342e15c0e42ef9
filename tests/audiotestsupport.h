// What the sound tests and benchmarks run the audio output on instead of the
// machine's: a clock that moves when the test moves it, and a device that
// renders only when the test asks it to and does what the test scripts.
#pragma once

#include "audio/audiodevice.h"
#include "audio/steadyclock.h"

#include <QtGlobal>
#include <atomic>
#include <cstddef>
#include <future>
#include <memory>
#include <vector>

namespace testsupport {

// The clock the audio tests time the sound by: it stands still, or goes with
// the machine's clock, and the test moves it on at once by as much as it likes.
// Every sleeper on it (the output's watch, the synthesiser's players) hears of
// each move, so that a move past its next pass runs that pass at once.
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

// What the test sees of the device the output opened, and how it behaves.
struct DeviceScript {
    std::atomic<audio::AudioDevice::State> state{audio::AudioDevice::State::Running};
    // How the output the device was last opened for renders.
    audio::AudioDevice::Render render;
    std::atomic<int> opened{0};
    std::atomic<int> closed{0};
    std::vector<bool> idleCalls;
    std::atomic<int> flushes{0};
    std::atomic<bool> suspended{false};
    // Closing waits for this, when set: a device whose server does not answer.
    std::shared_future<void> closingHangs;

    // The device asks for frames, as a sound card does once it has played the
    // last ones: the left channel of what it got, silence while no output has
    // opened the device.
    std::vector<float> ask(int frames) const;
};

class ScriptedDevice final : public audio::AudioDevice {
public:
    explicit ScriptedDevice(std::shared_ptr<DeviceScript> script) : m_script(std::move(script)) {}
    ~ScriptedDevice() override;
    State state() const override { return m_script->state; }
    void setIdle(bool idle) override { m_script->idleCalls.push_back(idle); }
    void flush() override { ++m_script->flushes; }
    bool isSuspended() const override { return m_script->suspended; }

private:
    std::shared_ptr<DeviceScript> m_script;
};

// Opens a scripted device each time the output asks for one.
audio::AudioDeviceFactory scriptedDevices(std::shared_ptr<DeviceScript> script);

// The largest magnitude among the samples from from on.
float peak(const std::vector<float>& samples, size_t from = 0);

} // namespace testsupport
