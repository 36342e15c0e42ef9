/*
 * Gives the audio output devices driven by a shared script, through which a test pulls frames and
 * counts openings and closings.
 */
#include "audiotestsupport.h"

#include <algorithm>
#include <cmath>

namespace testsupport {

std::vector<float> DeviceScript::ask(int frames) const {
    std::vector<float> left(size_t(frames), 0.0f), right(size_t(frames), 0.0f);
    if (render)
        render(left.data(), right.data(), frames);
    return left;
}

ScriptedDevice::~ScriptedDevice() {
    // The closed count rises only after this wait ends.
    if (m_script->closingHangs.valid())
        m_script->closingHangs.wait();
    ++m_script->closed;
}

audio::AudioDeviceFactory scriptedDevices(std::shared_ptr<DeviceScript> script) {
    return [script](audio::AudioDevice::Render render) -> std::unique_ptr<audio::AudioDevice> {
        // Each opening replaces the callback, so ask() renders from the latest output.
        script->render = std::move(render);
        ++script->opened;
        return std::make_unique<ScriptedDevice>(script);
    };
}

float peak(const std::vector<float>& samples, size_t from) {
    // An empty range, or from past the end, gives 0.
    float p = 0;
    for (size_t i = from; i < samples.size(); ++i)
        p = std::max(p, std::fabs(samples[i]));
    return p;
}

} // namespace testsupport
