// The program's mix: every sound that plays is a voice in it, added into the
// one audio output's buffers as they are filled. A voice starts at its first
// sample and ends when its samples run out; cutting it short takes it out of the
// mix. A sound that is still being made (a stream) plays what has come of it,
// and waits where it has caught up.
//
// Two sides, which share no lock. The program's side (start, stop, isPlaying,
// takeEnded) may be called from any thread. The renderer's side (mixInto,
// skip) is called by one renderer at a time, the device's thread or the watch
// where the device is stalled, and never waits, allocates or frees: the
// program's requests reach it through a queue, and the voices it lets go come
// back through another, so that a buffer is never rendered without a voice
// that is playing, whatever the program is doing at that moment.
#pragma once

#include "audio/soundclip.h"
#include "platform/assertions.h"

#include <QtGlobal>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <readerwriterqueue/readerwriterqueue.h>
#include <vector>

namespace audio {

class AudioMix {
public:
    using Voice = quint64; // 0 is no voice

    AudioMix();

    // The program's side.

    // Starts the sound from its first sample. A sound without samples ends at once.
    Voice start(std::shared_ptr<const SoundClip> sound);
    // Takes the voice out of the mix; it ends there.
    void stop(Voice voice);
    // Stops every voice of this sound.
    void stopSound(const SoundClip* sound);
    bool isPlaying(Voice voice) const;
    // No voice is playing.
    bool isSilent() const;
    // Appends to ended the voices that have ended since the last call: played
    // to their last sample, or stopped. A sound is released here, never by the
    // renderer, once the renderer has let go of it.
    void takeEnded(std::vector<Voice>& ended);
    std::vector<Voice> takeEnded() {
        std::vector<Voice> ended;
        takeEnded(ended);
        return ended;
    }

    // The renderer's side.

    // Adds the next frames of every voice into left and right (which hold the
    // rest of the output already), and advances the voices.
    void mixInto(float* left, float* right, int frames);
    // Advances the voices by frames without adding them anywhere.
    void skip(qint64 frames);

    // More voices than the program ever sounds at once; a sound started while
    // every place is taken is refused, and ends at once.
    static constexpr int kMostVoices = 64;
    // The most voices the program's side holds, started and not yet let go of
    // by the renderer; a start beyond them is refused, and ends at once, so
    // that the renderer always has room to hand back every voice it refuses.
    static constexpr int kMostOwnedVoices = 1024;

private:
    struct Request {
        enum Kind { Start, Stop } kind;
        Voice voice;
        const SoundClip* sound; // Start: owned by the program's side meanwhile
    };
    struct Rendered {
        Voice voice = 0;
        const SoundClip* sound = nullptr;
        qint64 position = 0;
        bool stopped = false;
        // Stopped, or finished and played to its last frame.
        bool hasEnded() const {
            return stopped || (sound->isFinished() && position >= sound->frameCount());
        }
    };
    struct Owned {
        Voice voice;
        std::shared_ptr<const SoundClip> sound;
        bool stopped = false; // reported ended; the renderer may still hold it
    };

    // The renderer's: takes the program's requests, then advances each voice by
    // what advance returns for it.
    template <typename Advance>
    void render(Advance advance);
    void takeRequests();
    // The program's side: takes in the voices the renderer let go of.
    void collectLetGo() const;
    // Lets go of every voice that has played its last sample: told to the
    // program's side, and out of the renderer's hands.
    void letGoOfEnded();
    // Lets go of the voice at index, unless the program's side has no room for
    // it yet: it then stays, adding nothing if it is stopped.
    bool letGoOf(int index);

    // Counts the renderers in the mix, which must never be more than one; in a
    // checked build only, like every assertion on the render path.
    struct RendererCheck {
#if defined(VELK_CHECKED_BUILD)
        explicit RendererCheck(std::atomic<int>& renderers) : m_renderers(renderers) {
            const int before = m_renderers.fetch_add(1, std::memory_order_relaxed);
            VELK_ASSERT(before == 0, "two renderers in the mix at once");
        }
        ~RendererCheck() { m_renderers.fetch_sub(1, std::memory_order_relaxed); }
        std::atomic<int>& m_renderers;
#else
        explicit RendererCheck(std::atomic<int>&) {}
#endif
    };

    // The program's side.
    // The voices the renderer lets go of are taken in by whichever of the
    // program's calls comes first, so that a voice that has played its last
    // sample is no longer playing, whoever asks.
    mutable std::mutex m_programMutex;
    mutable std::vector<Owned> m_owned;
    mutable std::vector<Voice> m_ended; // not yet reported
    mutable std::vector<std::shared_ptr<const SoundClip>> m_released; // freed by takeEnded
    Voice m_lastVoice = 0;
    moodycamel::ReaderWriterQueue<Request> m_requests;

    // The renderer's side.
    std::atomic<int> m_renderers{0};
    std::array<Rendered, kMostVoices> m_rendered{};
    int m_renderedCount = 0;
    // Voices the renderer let go of, for the program's side. Should it be full,
    // an ended voice stays with the renderer, adding nothing, until there is room.
    mutable moodycamel::ReaderWriterQueue<Voice> m_letGo;
};

} // namespace audio
