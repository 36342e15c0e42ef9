#pragma once

#include "audio/audiodevice.h"

#include <atomic>

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_audio_driver_t fluid_audio_driver_t;

namespace audio {

// ALSA through FluidSynth's own driver, for a machine without a sound server.
// An idle device is closed, and opened again for the next sound.
class AlsaDevice final : public AudioDevice {
public:
    explicit AlsaDevice(Render render);
    ~AlsaDevice() override;
    State state() const override { return m_failed ? State::Failed : State::Running; }
    // FluidSynth's driver cannot drop what it queued: the output lets it go
    // and opens another.
    void flush() override { m_failed = true; }
    bool isFallback() const override { return true; }
    void setIdle(bool idle) override;

private:
    void open();
    void close();
    static int onRender(void* data, int len, int, float*[], int nout, float* out[]);

    Render m_render;
    fluid_settings_t* m_settings = nullptr;
    fluid_audio_driver_t* m_driver = nullptr;
    std::atomic<bool> m_failed{false};
};

} // namespace audio
