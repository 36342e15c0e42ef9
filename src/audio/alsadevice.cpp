/*
 * Plays through FluidSynth's ALSA driver without its synthesiser: the driver's thread calls
 * onRender, which passes the buffers to the output's render function.
 */
#include "audio/alsadevice.h"
#include "audio/fluidengine.h"
#include "audio/soundclip.h"
#include "audio/systemaudio.h"

#include <fluidsynth.h>
#include <algorithm>

namespace audio {

AlsaDevice::AlsaDevice(Render render)
    : m_render(std::move(render)) {
    silenceFluidSynthLog();
    m_settings = new_fluid_settings();
    fluid_settings_setnum(m_settings, "synth.sample-rate", double(SoundClip::kSampleRate));
    fluid_settings_setstr(m_settings, "audio.driver", "alsa");
    // ALSA's device buffer holds both periods: 1024 frames in all.
    fluid_settings_setint(m_settings, "audio.period-size", kDeviceBufferFrames / 2);
    fluid_settings_setint(m_settings, "audio.periods", 2);
    open();
}

AlsaDevice::~AlsaDevice() {
    // The driver goes first: it was made from these settings, and its thread still calls m_render.
    close();
    delete_fluid_settings(m_settings);
}

void AlsaDevice::setIdle(bool idle) {
    if (idle)
        close();
    else if (!m_driver)
        open();
}

void AlsaDevice::open() {
    m_driver = new_fluid_audio_driver2(m_settings, &AlsaDevice::onRender, this);
    // Each opening sets this afresh, so reopening after idle also clears a failure left by
    // flush().
    m_failed = !m_driver;
}

void AlsaDevice::close() {
    if (m_driver)
        delete_fluid_audio_driver(m_driver);
    // Null makes a second close harmless and lets setIdle(false) open again.
    m_driver = nullptr;
}

int AlsaDevice::onRender(void* data, int len, int, float*[], int nout, float* out[]) {
    if (nout < 2 || len <= 0)
        return FLUID_OK;
    // Render adds to what the buffers hold, and channels past the second stay silent.
    for (int c = 0; c < nout; ++c)
        std::fill(out[c], out[c] + len, 0.0f);
    static_cast<AlsaDevice*>(data)->m_render(out[0], out[1], len);
    return FLUID_OK;
}

} // namespace audio
