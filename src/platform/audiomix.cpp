/*
 * Keeps the playing voices in a list that is touched only under the mutex. However a voice ends,
 * whether it runs out, is stopped or had no samples to play, its number goes to the ended list,
 * and takeEnded hands that list over. Clips taken out of the mix stay held until that call, so it
 * has to come regularly.
 */
#include "platform/audiomix.h"

#include <algorithm>

namespace platform {

AudioMix::Voice AudioMix::start(std::shared_ptr<const SoundClip> sound) {
    std::lock_guard lock(m_mutex);
    const Voice voice = ++m_lastVoice;
    // An empty sound still gets a number and is reported as ended. It never joins the playing
    // list, so the mixing code can rely on a clip being there.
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
            // The erase makes the iterator invalid, and voice numbers are unique, so the search
            // ends here.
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

void AudioMix::mixInto(float* left, float* right, int frames) {
    std::lock_guard lock(m_mutex);
    for (Playing& p : m_playing) {
        const std::vector<float>& samples = p.sound->frames();
        // Near its end a voice adds only what it has left: at frame 900 of 1000, a request for 256
        // adds 100, and endFinished then removes it.
        const qint64 n = std::min<qint64>(frames, p.sound->frameCount() - p.position);
        // Samples lie interleaved, left then right, so frame 900 starts at index 1800.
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

// The caller holds the mutex, which cannot be locked twice, and must go on from the returned
// iterator. The clip is moved out before the erase, so its memory is not freed here.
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

std::vector<AudioMix::Voice> AudioMix::takeEnded() {
    // Declared outside the locked block so that the clips are let go after the mutex is free, and
    // a renderer does not wait for that.
    std::vector<std::shared_ptr<const SoundClip>> released;
    std::vector<Voice> ended;
    {
        std::lock_guard lock(m_mutex);
        ended.swap(m_ended);
        released.swap(m_released);
    }
    return ended;
}

} // namespace platform
