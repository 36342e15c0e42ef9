#include "audio/audiomix.h"

#include <algorithm>

namespace audio {

namespace {
// More voices than the program ever sounds at once, or ends between two passes
// of the output's watch; beyond it the vectors grow, off the audio thread but
// for a rare growth of the ended list.
constexpr size_t kVoiceCapacity = 64;
} // namespace

AudioMix::AudioMix() {
    m_playing.reserve(kVoiceCapacity);
    m_ended.reserve(kVoiceCapacity);
    m_released.reserve(kVoiceCapacity);
}

AudioMix::Voice AudioMix::start(std::shared_ptr<const SoundClip> sound) {
    std::lock_guard lock(m_mutex);
    const Voice voice = ++m_lastVoice;
    if (!sound || sound->frameCount() == 0)
        m_ended.push_back(voice);
    else
        m_playing.push_back({voice, std::move(sound), 0});
    return voice;
}

void AudioMix::stop(Voice voice) {
    std::lock_guard lock(m_mutex);
    for (auto it = m_playing.begin(); it != m_playing.end(); ++it) {
        if (it->voice == voice) {
            leave(it);
            return;
        }
    }
}

void AudioMix::stopSound(const SoundClip* sound) {
    std::lock_guard lock(m_mutex);
    for (auto it = m_playing.begin(); it != m_playing.end();) {
        if (it->sound.get() == sound) {
            it = leave(it);
        } else {
            ++it;
        }
    }
}

bool AudioMix::isPlaying(Voice voice) const {
    std::lock_guard lock(m_mutex);
    return std::any_of(m_playing.begin(), m_playing.end(), [voice](const Playing& p) { return p.voice == voice; });
}

bool AudioMix::isSilent() const {
    std::lock_guard lock(m_mutex);
    return m_playing.empty();
}

bool AudioMix::tryMixInto(float* left, float* right, int frames) {
    std::unique_lock lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    mixLocked(left, right, frames);
    return true;
}

void AudioMix::mixInto(float* left, float* right, int frames) {
    std::lock_guard lock(m_mutex);
    mixLocked(left, right, frames);
}

void AudioMix::mixLocked(float* left, float* right, int frames) {
    for (Playing& p : m_playing) {
        const std::vector<float>& samples = p.sound->frames();
        const qint64 n = std::min<qint64>(frames, p.sound->frameCount() - p.position);
        const float* in = samples.data() + p.position * 2;
        for (qint64 i = 0; i < n; ++i) {
            left[i] += in[2 * i];
            right[i] += in[2 * i + 1];
        }
        p.position += n;
    }
    endFinished();
}

void AudioMix::skip(qint64 frames) {
    std::lock_guard lock(m_mutex);
    for (Playing& p : m_playing)
        p.position = std::min(p.sound->frameCount(), p.position + frames);
    endFinished();
}

std::vector<AudioMix::Playing>::iterator AudioMix::leave(std::vector<Playing>::iterator it) {
    m_ended.push_back(it->voice);
    m_released.push_back(std::move(it->sound));
    return m_playing.erase(it);
}

void AudioMix::endFinished() {
    for (auto it = m_playing.begin(); it != m_playing.end();) {
        if (it->position >= it->sound->frameCount()) {
            it = leave(it);
        } else {
            ++it;
        }
    }
}

void AudioMix::takeEnded(std::vector<Voice>& ended) {
    std::vector<std::shared_ptr<const SoundClip>> released;
    {
        std::lock_guard lock(m_mutex);
        if (m_ended.empty())
            return;
        ended.insert(ended.end(), m_ended.begin(), m_ended.end());
        m_ended.clear();
        released.reserve(m_released.size());
        for (auto& sound : m_released)
            released.push_back(std::move(sound));
        m_released.clear();
    }
    // released goes here, outside the lock: the last owner of a sound frees it.
}

} // namespace audio
