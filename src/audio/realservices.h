// The machine's own devices, sound among them. Here rather than in the platform
// layer because the sound devices they include are built on it.
#pragma once

#include "platform/services.h"

namespace audio {

// Made once, after the application object, for the whole run.
platform::Services realServices();

} // namespace audio
