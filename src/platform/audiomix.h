// The program's mix: every sound that plays is a voice in it, added into the
// one audio output's buffers as they are filled. A voice starts at its first
// sample and ends when its samples run out; cutting it short takes it out of the
// mix. Thread-safe: the audio thread renders while the program starts and stops
// voices.
#pragma once

#include "platform/soundclip.h"

#include <QtGlobal>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

class AudioMix {
public:
    using Voice = quint64; // 0 is no voice

    // Starts the sound from its first sample. A sound without samples ends at once.
    Voice start(std::shared_ptr<const SoundClip> sound);
    // Takes the voice out of the mix; it ends there.
    void stop(Voice voice);
    // Stops every voice of this sound.
    void stopSound(const SoundClip* sound);
    bool isPlaying(Voice voice) const;
    bool isSilent() const;

    // Adds the next frames of every voice into left and right (which hold the
    // rest of the output already), and moves the voices on.
    void mixInto(float* left, float* right, int frames);
    // Moves the voices on by frames without adding them anywhere.
    void skip(qint64 frames);
    // The voices that have left the mix since the last call: played to their
    // last sample, or stopped.
    std::vector<Voice> takeEnded();

private:
    struct Playing {
        Voice voice;
        std::shared_ptr<const SoundClip> sound;
        qint64 position = 0;
    };
    void endFinished();
    // Takes the voice out, as ended; the next voice.
    std::vector<Playing>::iterator leave(std::vector<Playing>::iterator it);

    mutable std::mutex m_mutex;
    std::vector<Playing> m_playing;
    std::vector<Voice> m_ended;
    // The sounds of ended voices: released by takeEnded, never on the audio thread.
    std::vector<std::shared_ptr<const SoundClip>> m_released;
    Voice m_lastVoice = 0;
};

} // namespace platform
