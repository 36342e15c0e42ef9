// The machine's own devices, sound among them: the program's composition root,
// above every layer it wires together.
#pragma once

#include "page/devices.h"

// Made once for the whole run, after the QApplication and before the
// application object they are handed to.
page::Devices realDevices();

// A whole number from lo to hi, both ends included, from the machine's random
// source: what realDevices() hands out as the random source.
int systemRandomInt(int lo, int hi);
