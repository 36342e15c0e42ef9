// The machine's own devices, sound among them: the program's composition root,
// above every layer it wires together.
#pragma once

#include "audio/services.h"

// Made once, after the application object, for the whole run.
audio::Services realServices();
