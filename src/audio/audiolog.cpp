#include "audio/audiolog.h"

namespace audio {

Q_LOGGING_CATEGORY(lcAudio, "velk.audio")

} // namespace audio
