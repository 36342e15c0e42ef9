// The machine's sound device, opened once for the whole run and fed without a
// break: the note players' synthesiser and the program's mix of sounds and
// speech are rendered into its buffers as FluidSynth's audio driver asks for
// them (PulseAudio, or ALSA where there is no sound server). Nothing restarts
// the device between sounds.
//
// A thread of its own opens the device, so that neither the first window nor
// any sound waits for it. Where there is no device, or the sound server goes
// away, the mix runs on in silence at the device's pace, so every sound still
// ends in its own time; the device is tried again every second, and sound comes
// back by itself when the server returns.
#pragma once

#include "platform/audiomix.h"
#include "platform/services.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_audio_driver_t fluid_audio_driver_t;

namespace platform {

class FluidEngine;

class AudioOutput final : public SoundOutput {
    Q_OBJECT
public:
    // The device's buffer: 1024 frames at 44.1 kHz, 23 ms, so that a tone
    // sounds at once; feeding it costs well under 1 % of a core.
    static constexpr int kPeriodFrames = 1024;

    AudioOutput();
    ~AudioOutput() override;
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    Voice play(std::shared_ptr<const SoundClip> sound) override;
    void stop(Voice voice) override;
    bool isPlaying(Voice voice) const override;

    // A sound device is open and being fed.
    bool hasDevice() const { return m_deviceOpen.load(); }
    // Closes the device for good; sounds still playing are cut short. Also done
    // by the destructor.
    void close();

private:
    static int renderDevice(void* data, int len, int nfx, float* fx[], int nout, float* out[]);
    void render(int frames, float* left, float* right);
    // Where there is no device: frames rendered and let go.
    void renderSilently(qint64 frames);
    void supervise();
    bool openDevice();
    void closeDevice();
    void announceEnded();

    AudioMix m_mix;

    // Touched by the supervising thread only.
    fluid_settings_t* m_settings = nullptr;
    fluid_audio_driver_t* m_driver = nullptr;
    std::shared_ptr<FluidEngine> m_engineHeld;

    // The synthesiser, once its sound font has loaded; read by the audio thread.
    std::atomic<FluidEngine*> m_engine{nullptr};
    // When the device last asked for samples (steady clock, nanoseconds).
    std::atomic<qint64> m_lastRender{0};
    std::atomic<bool> m_deviceOpen{false};
    // The rendering thread's buffer for the synthesiser's interleaved frames
    // (the device's, or the supervising thread's where there is no device).
    std::vector<float> m_synthFrames;
    std::vector<float> m_silentFrames[2];

    std::mutex m_controlMutex;
    std::condition_variable m_wake;
    bool m_closing = false;
    std::thread m_supervisor;
};

} // namespace platform
