// What the synthesiser's loading thread and the note players made before the
// synthesiser is ready share.
#pragma once

#include "audio/fluidengineloader.h"

#include <condition_variable>
#include <mutex>

namespace audio {

struct FluidEngineLoader::Loading {
    std::shared_ptr<SteadyClock> clock;

    std::mutex mutex;
    std::condition_variable madeChanged;
    bool made = false;
    std::shared_ptr<FluidEngine> engine;
    FluidEngineLoader* announceTo = nullptr; // none once the loader is gone

    // The players' own, on the thread the loader belongs to: when the first
    // request was kept for want of the engine and, once it is ready, how much
    // later than asked the players play what they kept (the same for all, so
    // that the tone and the signal note keep their order).
    qint64 firstKeptAt = -1;
    qint64 replayDelay = -1;
    qint64 replayFrom = 0;

    std::shared_ptr<FluidEngine> engineIfMade(bool& made) {
        std::lock_guard lock(mutex);
        made = this->made;
        return engine;
    }
};

} // namespace audio
