#include "audio/audiomix.h"
#include "platform/assertions.h"

#include <algorithm>

namespace audio {

// The queues hold, without allocating, the requests and the voices let go
// between two passes of the watch; the program's side grows the requests'
// queue beyond it. As the program's side never owns more voices than this,
// the renderer can always let go of a voice.
AudioMix::AudioMix() : m_requests(kMostOwnedVoices), m_letGo(kMostOwnedVoices) {
    m_owned.reserve(kMostVoices);
    m_ended.reserve(kMostVoices);
    m_released.reserve(kMostVoices);
}

AudioMix::Voice AudioMix::start(std::shared_ptr<const SoundClip> sound) {
    std::lock_guard lock(m_programMutex);
    const Voice voice = ++m_lastVoice;
    collectLetGo();
    if (!sound || (sound->isFinished() && sound->frameCount() == 0) || m_owned.size() >= size_t(kMostOwnedVoices)) {
        m_ended.push_back(voice);
        return voice;
    }
    m_requests.enqueue({Request::Start, voice, sound.get()});
    m_owned.push_back({voice, std::move(sound)});
    return voice;
}

void AudioMix::stop(Voice voice) {
    std::lock_guard lock(m_programMutex);
    for (Owned& owned : m_owned) {
        if (owned.voice == voice && !owned.stopped) {
            owned.stopped = true;
            m_ended.push_back(voice);
            m_requests.enqueue({Request::Stop, voice, nullptr});
            return;
        }
    }
}

void AudioMix::stopSound(const SoundClip* sound) {
    std::lock_guard lock(m_programMutex);
    for (Owned& owned : m_owned) {
        if (owned.sound.get() == sound && !owned.stopped) {
            owned.stopped = true;
            m_ended.push_back(owned.voice);
            m_requests.enqueue({Request::Stop, owned.voice, nullptr});
        }
    }
}

bool AudioMix::isPlaying(Voice voice) const {
    std::lock_guard lock(m_programMutex);
    collectLetGo();
    return std::any_of(m_owned.begin(), m_owned.end(),
                       [voice](const Owned& owned) { return owned.voice == voice && !owned.stopped; });
}

bool AudioMix::isSilent() const {
    std::lock_guard lock(m_programMutex);
    collectLetGo();
    return std::all_of(m_owned.begin(), m_owned.end(), [](const Owned& owned) { return owned.stopped; });
}

void AudioMix::collectLetGo() const {
    Voice voice;
    while (m_letGo.try_dequeue(voice)) {
        const auto it = std::find_if(m_owned.begin(), m_owned.end(),
                                     [voice](const Owned& owned) { return owned.voice == voice; });
        if (it == m_owned.end())
            continue;
        if (!it->stopped)
            m_ended.push_back(voice); // played to its last sample
        m_released.push_back(std::move(it->sound));
        m_owned.erase(it);
    }
}

void AudioMix::takeEnded(std::vector<Voice>& ended) {
    // The last owner of a sound frees it as released goes, after the lock: a
    // long sound takes a while to free.
    std::vector<std::shared_ptr<const SoundClip>> released;
    std::lock_guard lock(m_programMutex);
    collectLetGo();
    ended.insert(ended.end(), m_ended.begin(), m_ended.end());
    m_ended.clear();
    if (!m_released.empty()) {
        released.swap(m_released);
        m_released.reserve(kMostVoices);
    }
}

void AudioMix::takeRequests() {
    while (const Request* request = m_requests.peek()) {
        if (request->kind == Request::Start) {
            if (m_renderedCount < kMostVoices) {
                m_rendered[size_t(m_renderedCount++)] = {request->voice, request->sound, 0, false};
            } else {
                // Every place is taken: the sound is refused, and ends at once.
                // Waiting for a place would hold back every request behind
                // it, the stops among them.
                const bool letGo = m_letGo.try_enqueue(request->voice);
                VELK_ASSERT(letGo, "the program's side owns more voices than can be let go");
                Q_UNUSED(letGo);
            }
        } else {
            for (int i = 0; i < m_renderedCount; ++i) {
                Rendered& r = m_rendered[size_t(i)];
                if (r.voice == request->voice) {
                    r.stopped = true;
                    // Its place is free for a start that follows.
                    letGoOf(i);
                    break;
                }
            }
        }
        m_requests.pop();
    }
}

bool AudioMix::letGoOf(int index) {
    if (!m_letGo.try_enqueue(m_rendered[size_t(index)].voice))
        return false;
    // Order among the voices does not matter: the last takes its place.
    m_rendered[size_t(index)] = m_rendered[size_t(--m_renderedCount)];
    return true;
}

void AudioMix::letGoOfEnded() {
    for (int i = 0; i < m_renderedCount;) {
        if (m_rendered[size_t(i)].hasEnded() && letGoOf(i))
            continue;
        ++i;
    }
}

template <typename Advance>
void AudioMix::render(Advance advance) {
    const RendererCheck check(m_renderers);
    takeRequests();
    for (int i = 0; i < m_renderedCount; ++i) {
        Rendered& r = m_rendered[size_t(i)];
        if (!r.stopped)
            r.position += advance(r);
    }
    letGoOfEnded();
}

void AudioMix::mixInto(float* left, float* right, int frames) {
    render([left, right, frames](const Rendered& r) {
        qint64 done = 0;
        while (done < frames) {
            qint64 n = frames - done;
            const float* in = r.sound->framesFrom(r.position + done, n);
            if (!in)
                break; // a stream that has not come this far yet
            for (qint64 i = 0; i < n; ++i) {
                left[done + i] += in[2 * i];
                right[done + i] += in[2 * i + 1];
            }
            done += n;
        }
        return done;
    });
}

void AudioMix::skip(qint64 frames) {
    render([frames](const Rendered& r) { return std::clamp<qint64>(r.sound->frameCount() - r.position, 0, frames); });
}

} // namespace audio
