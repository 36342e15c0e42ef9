#include "audio/pulseaudiodevice.h"
#include "audio/soundclip.h"
#include "audio/systemaudio.h"

#include <pulse/pulseaudio.h>
#include <algorithm>

namespace audio {

namespace {
constexpr int kChannels = 2;
constexpr size_t kFrameBytes = sizeof(float) * kChannels;
// Frames rendered at a time into a request.
constexpr int kChunkFrames = 1024;
// Silence that leads every new stream: a sink that is already playing drops
// the first few ms of a stream that joins it, and a sound cut into there would
// start with a step.
constexpr int kLeadInFrames = 882; // 20 ms
// A server that took this long to set the stream up was busy or stopped: on
// the way back it renders what it missed in a hurry, draining the new stream's
// short buffer faster than it is refilled and dropping what falls into the gap.
constexpr std::int64_t kSlowAnswerNs = 100'000'000;
// The silence such a stream begins with instead, so that the hurry passes
// within it and the sound begins whole.
constexpr int kSlowStartLeadInFrames = 4410; // 100 ms
} // namespace

PulseAudioDevice::PulseAudioDevice(Render render, std::shared_ptr<std::atomic<bool>> noServer,
                                   std::shared_ptr<SteadyClock> clock)
    : m_render(std::move(render)), m_noServer(std::move(noServer)),
      m_clock(clock ? std::move(clock) : SteadyClock::machine()) {
    m_left.resize(kChunkFrames);
    m_right.resize(kChunkFrames);
    m_silence.resize(size_t(kLeadInFrames) * kChannels);
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop) {
        fail();
        return;
    }
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Velk Dottaroo");
    pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "velk-dottaroo");
    pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "velk-dottaroo");
    m_context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_loop), "Velk Dottaroo", props);
    pa_proplist_free(props);
    if (!m_context) {
        fail();
        return;
    }
    pa_context_set_state_callback(m_context, &PulseAudioDevice::onContextState, this);
    // Fails at once where no server listens at all.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        *m_noServer = true;
        m_foundNoServer = true;
        fail();
        return;
    }
    if (pa_threaded_mainloop_start(m_loop) < 0)
        fail();
}

PulseAudioDevice::~PulseAudioDevice() {
    if (!m_loop)
        return;
    pa_threaded_mainloop_lock(m_loop);
    closeStream();
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    pa_threaded_mainloop_unlock(m_loop);
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
}

void PulseAudioDevice::setStateListener(std::function<void()> listener) {
    std::lock_guard lock(m_listenerMutex);
    m_listener = std::move(listener);
}

void PulseAudioDevice::setState(State state) {
    if (m_state.exchange(state) == state)
        return;
    std::lock_guard lock(m_listenerMutex);
    if (m_listener)
        m_listener();
}

void PulseAudioDevice::setIdle(bool idle) {
    if (!m_loop || m_state.load() == State::Failed)
        return;
    pa_threaded_mainloop_lock(m_loop);
    if (idle != m_idle) {
        m_idle = idle;
        if (idle) {
            closeStream();
        } else if (pa_context_get_state(m_context) == PA_CONTEXT_READY) {
            setState(State::Starting);
            openStream();
        }
    }
    pa_threaded_mainloop_unlock(m_loop);
}

void PulseAudioDevice::flush() {
    if (!m_loop)
        return;
    pa_threaded_mainloop_lock(m_loop);
    // Only queued: a server that does not answer drops the samples when it
    // answers again, before it plays anything more.
    if (m_stream && pa_stream_get_state(m_stream) == PA_STREAM_READY) {
        if (pa_operation* op = pa_stream_flush(m_stream, nullptr, nullptr))
            pa_operation_unref(op);
    }
    pa_threaded_mainloop_unlock(m_loop);
}

void PulseAudioDevice::onContextState(pa_context* context, void* data) {
    auto* self = static_cast<PulseAudioDevice*>(data);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_AUTHORIZING:
    case PA_CONTEXT_SETTING_NAME:
        self->m_reachedServer = true;
        break;
    case PA_CONTEXT_READY:
        self->m_reachedServer = true;
        if (self->m_idle)
            self->setState(State::Running);
        else
            self->openStream();
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        if (!self->m_reachedServer)
            *self->m_noServer = true;
        self->fail();
        break;
    default:
        break;
    }
}

void PulseAudioDevice::openStream() {
    const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, uint32_t(SoundClip::kSampleRate), kChannels};
    // What a volume mixer shows of the stream, and how a desktop treats it.
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_MEDIA_NAME, "Velk Dottaroo");
    pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "game");
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Velk Dottaroo");
    pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "velk-dottaroo");
    m_stream = pa_stream_new_with_proplist(m_context, "Velk Dottaroo", &format, nullptr, props);
    pa_proplist_free(props);
    if (!m_stream)
        return fail();
    m_leadIn = kLeadInFrames;
    m_openedAt = m_clock->now();
    pa_stream_set_state_callback(m_stream, &PulseAudioDevice::onStreamState, this);
    pa_stream_set_write_callback(m_stream, &PulseAudioDevice::onWrite, this);
    pa_stream_set_suspended_callback(m_stream, &PulseAudioDevice::onSuspended, this);
    // Every size asked for, none left to the server: its defaults hold seconds,
    // which a sink may take at once and play a click's sound that much late.
    // The stream starts once it holds all but the last request, and refills
    // in quarters of its buffer.
    pa_buffer_attr attr;
    attr.tlength = uint32_t(kDeviceBufferFrames * kFrameBytes);
    attr.maxlength = 2 * attr.tlength;
    attr.minreq = attr.tlength / 4;
    attr.prebuf = attr.tlength - attr.minreq;
    attr.fragsize = uint32_t(-1);
    if (pa_stream_connect_playback(m_stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0)
        fail();
}

void PulseAudioDevice::closeStream() {
    if (!m_stream)
        return;
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pa_stream_set_write_callback(m_stream, nullptr, nullptr);
    pa_stream_set_suspended_callback(m_stream, nullptr, nullptr);
    pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
    m_suspended = false;
}

void PulseAudioDevice::onStreamState(pa_stream* stream, void* data) {
    auto* self = static_cast<PulseAudioDevice*>(data);
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        if (self->m_clock->now() - self->m_openedAt > kSlowAnswerNs)
            self->m_leadIn = kSlowStartLeadInFrames;
        self->m_suspended = pa_stream_is_suspended(stream) == 1;
        self->setState(State::Running);
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        self->fail();
        break;
    default:
        break;
    }
}

void PulseAudioDevice::onSuspended(pa_stream* stream, void* data) {
    static_cast<PulseAudioDevice*>(data)->m_suspended = pa_stream_is_suspended(stream) == 1;
}

size_t PulseAudioDevice::writeSilence(pa_stream* stream, size_t frames) {
    size_t written = 0;
    while (written < frames) {
        const size_t n = std::min(frames - written, m_silence.size() / kChannels);
        if (pa_stream_write(stream, m_silence.data(), n * kFrameBytes, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            break;
        written += n;
    }
    return written;
}

void PulseAudioDevice::onWrite(pa_stream* stream, size_t bytes, void* data) {
    auto* self = static_cast<PulseAudioDevice*>(data);
    // A stream on a suspended sink is still asked to fill its buffer; what
    // it got would be heard only when the sink resumes, long after.
    if (pa_stream_is_suspended(stream) == 1) {
        self->m_suspended = true;
        self->writeSilence(stream, bytes / kFrameBytes);
        return;
    }
    if (self->m_leadIn > 0) {
        const size_t wanted = std::min(bytes / kFrameBytes, size_t(self->m_leadIn));
        const size_t lead = self->writeSilence(stream, wanted);
        self->m_leadIn -= int(lead);
        bytes -= lead * kFrameBytes;
        if (lead < wanted)
            return;
    }
    while (bytes >= kFrameBytes) {
        void* buffer = nullptr;
        size_t size = std::min(bytes, kChunkFrames * kFrameBytes);
        if (pa_stream_begin_write(stream, &buffer, &size) < 0 || !buffer)
            return;
        const int frames = int(std::min(size, kChunkFrames * kFrameBytes) / kFrameBytes);
        if (frames == 0) {
            pa_stream_cancel_write(stream);
            return;
        }
        std::fill_n(self->m_left.begin(), frames, 0.0f);
        std::fill_n(self->m_right.begin(), frames, 0.0f);
        self->m_render(self->m_left.data(), self->m_right.data(), frames);
        auto* out = static_cast<float*>(buffer);
        for (int i = 0; i < frames; ++i) {
            out[2 * i] = self->m_left[size_t(i)];
            out[2 * i + 1] = self->m_right[size_t(i)];
        }
        const size_t written = size_t(frames) * kFrameBytes;
        if (pa_stream_write(stream, buffer, written, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return;
        bytes -= std::min(bytes, written);
    }
}

} // namespace audio
