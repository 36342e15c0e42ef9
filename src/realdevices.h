// The machine's own devices, sound among them: the program's composition root,
// above every layer it wires together.
#pragma once

#include "page/devices.h"

// Made once, after the application object, for the whole run.
page::Devices realDevices();
