#pragma once

#include "audio/audiodevice.h"
#include "audio/steadyclock.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

namespace audio {

// A PulseAudio stream on the asynchronous API: its requests are answered on
// libpulse's own thread, and every call made on the server only queues a
// message, so a server that is frozen, suspended or never answers holds
// nothing but its own sound.
class PulseAudioDevice final : public AudioDevice {
public:
    // clock (none: the machine's steady clock) tells a server slow to answer.
    PulseAudioDevice(Render render, std::shared_ptr<std::atomic<bool>> noServer,
                     std::shared_ptr<SteadyClock> clock = {});
    ~PulseAudioDevice() override;
    State state() const override { return m_state.load(); }
    bool isSuspended() const override { return m_suspended.load(); }
    void setStateListener(std::function<void()> listener) override;
    // The server was not there when the device was opened.
    bool foundNoServer() const { return m_foundNoServer; }

    // An idle device has no stream at all: a stream that is only corked
    // still keeps a sink that never suspends itself awake.
    void setIdle(bool idle) override;
    void flush() override;

private:
    void fail() { setState(State::Failed); }
    void setState(State state);

    static void onContextState(pa_context* context, void* data);

    // On libpulse's thread, its lock held.
    void openStream();

    // On libpulse's thread or under its lock.
    void closeStream();
    static void onStreamState(pa_stream* stream, void* data);
    static void onSuspended(pa_stream* stream, void* data);
    static void onWrite(pa_stream* stream, size_t bytes, void* data);
    // Writes up to frames frames of silence; the frames the stream took.
    size_t writeSilence(pa_stream* stream, size_t frames);

    Render m_render;
    std::shared_ptr<std::atomic<bool>> m_noServer;
    std::shared_ptr<SteadyClock> m_clock;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    std::atomic<State> m_state{State::Starting};
    std::mutex m_listenerMutex;
    std::function<void()> m_listener;
    std::atomic<bool> m_reachedServer{false};
    std::atomic<bool> m_suspended{false};
    bool m_foundNoServer = false;
    bool m_idle = false; // under libpulse's lock
    int m_leadIn = 0;       // frames of silence the new stream still begins with
    std::int64_t m_openedAt = 0; // when the stream was asked for, on m_clock (ns)
    std::vector<float> m_silence;
    std::vector<float> m_left;
    std::vector<float> m_right;
};

} // namespace audio
