#pragma once

#include <QLoggingCategory>

namespace audio {

// What the sound says on standard error when a part of it cannot work and the
// program is quieter than it should be, so that a broken install can be told
// from a quiet program. QT_LOGGING_RULES="velk.audio.warning=false" silences it.
Q_DECLARE_LOGGING_CATEGORY(lcAudio)

} // namespace audio
