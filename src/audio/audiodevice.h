// A sound device as the audio output sees it: once opened it asks for samples
// on a thread of its own, whenever it wants more, and nothing the output calls
// on it ever waits for the sound server. A server that stops answering only
// makes the device stop asking; one that goes away makes it fail.
#pragma once

#include <functional>
#include <memory>

namespace audio {

class AudioDevice {
public:
    enum class State {
        Starting, // connecting, or its stream is being set up (again, after idle)
        Running,  // open; it asks for samples as it plays them
        Failed,   // gone for good: the output opens another
    };
    // Fills left and right, which hold frames zeroed samples each, with what is
    // to be heard next. Called on the device's own thread.
    using Render = std::function<void(float* left, float* right, int frames)>;

    // Closing never waits for a sound server.
    virtual ~AudioDevice() = default;
    virtual State state() const = 0;
    // An idle device asks for nothing and costs nothing. Leaving idle it
    // starts again (Starting, then Running once it asks), from silence.
    virtual void setIdle(bool idle) = 0;
    // Drops the samples it holds but has not played: the output calls it on a
    // stall, so that a sink that resumes plays nothing stale. A device that
    // cannot drop them fails instead.
    virtual void flush() = 0;
    // Its sink is suspended: it plays nothing it is given until the sink
    // resumes, and asks for nothing meanwhile.
    virtual bool isSuspended() const { return false; }
    // Called on any thread whenever state() changes: the output need not poll
    // a device that is idle. Set right after the device is opened.
    virtual void setStateListener(std::function<void()> listener) { (void)listener; }
    // A device opened only because the preferred one could not be had: at the
    // next wake the output tries the preferred one again.
    virtual bool isFallback() const { return false; }
};

// Opens a device that renders with render; none when there is no device to try.
using AudioDeviceFactory = std::function<std::unique_ptr<AudioDevice>(AudioDevice::Render render)>;

} // namespace audio
