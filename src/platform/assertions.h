// Rules the program keeps by construction, checked where a later change could
// break them without any test noticing. Checked in a debug build and in the
// sanitizer build, whose whole test suite then holds to them; compiled out of
// a release build, whose hot paths (the sound's render thread) they sit on.
#pragma once

#include <QtGlobal>

#if defined(VELK_CHECKED_BUILD)
#define VELK_ASSERT(condition, what)                                                                    \
    ((condition) ? void(0) : qFatal("%s: %s (%s, %s:%d)", Q_FUNC_INFO, what, #condition, __FILE__, __LINE__))
#else
#define VELK_ASSERT(condition, what) void(0)
#endif
