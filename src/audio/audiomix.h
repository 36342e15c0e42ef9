// The program's mix: every sound that plays is a voice in it, added into the
// one audio output's buffers as they are filled. A voice starts at its first
// sample and ends when its samples run out; cutting it short takes it out of the
// mix. Thread-safe: the audio thread renders while the program starts and stops
// voices. The render path never allocates and never waits for the program,
// either of which could make the device underrun: a buffer rendered while the
// program holds the mix is rendered without it.
#pragma once

#include "audio/soundclip.h"

#include <QtGlobal>
#include <memory>
#include <mutex>
#include <vector>

namespace audio {

class AudioMix {
public:
    using Voice = quint64; // 0 is no voice

    AudioMix();

    // Starts the sound from its first sample. A sound without samples ends at once.
    Voice start(std::shared_ptr<const SoundClip> sound);
    // Takes the voice out of the mix; it ends there.
    void stop(Voice voice);
    // Stops every voice of this sound.
    void stopSound(const SoundClip* sound);
    bool isPlaying(Voice voice) const;
    bool isSilent() const;

    // Adds the next frames of every voice into left and right (which hold the
    // rest of the output already), and advances the voices. False, and nothing
    // added or advanced, when the program holds the mix at that moment.
    bool tryMixInto(float* left, float* right, int frames);
    // The same, waiting for the program if it holds the mix.
    void mixInto(float* left, float* right, int frames);
    // Advances the voices by frames without adding them anywhere.
    void skip(qint64 frames);
    // Appends to ended the voices that have left the mix since the last call:
    // played to their last sample, or stopped. Their sounds are released here,
    // never on the audio thread.
    void takeEnded(std::vector<Voice>& ended);
    std::vector<Voice> takeEnded() {
        std::vector<Voice> ended;
        takeEnded(ended);
        return ended;
    }

private:
    struct Playing {
        Voice voice;
        std::shared_ptr<const SoundClip> sound;
        qint64 position = 0;
    };
    void mixLocked(float* left, float* right, int frames);
    void endFinished();
    // Takes the voice out, as ended; the next voice.
    std::vector<Playing>::iterator leave(std::vector<Playing>::iterator it);

    mutable std::mutex m_mutex;
    // Each keeps its capacity, so that ending a voice allocates nothing.
    std::vector<Playing> m_playing;
    std::vector<Voice> m_ended;
    std::vector<std::shared_ptr<const SoundClip>> m_released;
    Voice m_lastVoice = 0;
};

} // namespace audio
