#include "audio/systemaudio.h"
#include "audio/alsadevice.h"
#include "audio/pulseaudiodevice.h"

#include <atomic>
#include <filesystem>

namespace audio {

AudioDeviceFactory systemAudioDevices(std::shared_ptr<SteadyClock> clock) {
    auto noServer = std::make_shared<std::atomic<bool>>(false);
    return [noServer, clock](AudioDevice::Render render) -> std::unique_ptr<AudioDevice> {
        // ALSA only where a try found no server at all (never after a server
        // that did not answer: ALSA's default device may lead to it), and
        // without a sound card ALSA would only print its complaints.
        const auto alsa = [&]() -> std::unique_ptr<AudioDevice> {
            if (!noServer->exchange(false) || !std::filesystem::exists("/dev/snd"))
                return nullptr;
            auto device = std::make_unique<AlsaDevice>(render);
            if (device->state() == AudioDevice::State::Failed)
                return nullptr;
            return device;
        };
        if (auto device = alsa())
            return device;
        auto pulse = std::make_unique<PulseAudioDevice>(render, noServer, clock);
        if (pulse->foundNoServer()) {
            if (auto device = alsa())
                return device;
        }
        return pulse;
    };
}

} // namespace audio
