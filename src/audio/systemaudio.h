// The machine's own sound devices: a PulseAudio stream (which PipeWire's
// PulseAudio service also serves), or ALSA where there is no sound server.
#pragma once

#include "audio/audiodevice.h"
#include "audio/steadyclock.h"

#include <memory>

namespace audio {

// A device's buffer: 1024 frames at 44.1 kHz, 23 ms, so that a tone sounds at once.
inline constexpr int kDeviceBufferFrames = 1024;

// Each call opens the next device to try: the sound server first, ALSA where no
// server listens at all. clock: none, the machine's steady clock.
AudioDeviceFactory systemAudioDevices(std::shared_ptr<SteadyClock> clock = {});

} // namespace audio
