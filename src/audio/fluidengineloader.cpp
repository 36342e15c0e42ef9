#include "audio/fluidengineloader.h"
#include "audio/fluidengine.h"
#include "audio/fluidengineloading.h"
#include "audio/loadingnoteplayer.h"

#include <thread>

namespace audio {

FluidEngineLoader::FluidEngineLoader(Factory make, std::shared_ptr<SteadyClock> clock)
    : m_loading(std::make_shared<Loading>()) {
    m_loading->clock = clock ? std::move(clock) : SteadyClock::machine();
    m_loading->announceTo = this;
    // A thread let go rather than std::async, whose future would make the end of
    // the run wait for a sound font that is slow to read.
    std::thread([loading = m_loading, make = std::move(make)] {
        std::shared_ptr<FluidEngine> engine = make ? make() : nullptr;
        std::lock_guard lock(loading->mutex);
        loading->engine = std::move(engine);
        loading->made = true;
        loading->madeChanged.notify_all();
        // Posted under the lock, so that the loader cannot go meanwhile; once
        // it has gone, the announcement goes with it.
        if (FluidEngineLoader* loader = loading->announceTo)
            QMetaObject::invokeMethod(loader, [loader] { emit loader->ready(); }, Qt::QueuedConnection);
    }).detach();
}

FluidEngineLoader::~FluidEngineLoader() {
    std::lock_guard lock(m_loading->mutex);
    m_loading->announceTo = nullptr;
}

std::shared_ptr<FluidEngine> FluidEngineLoader::engineIfReady() const {
    std::lock_guard lock(m_loading->mutex);
    return m_loading->engine;
}

FluidEngineLoader::Factory FluidEngineLoader::readyEngine() const {
    return [loading = m_loading] {
        std::lock_guard lock(loading->mutex);
        return loading->engine;
    };
}

std::shared_ptr<FluidEngine> FluidEngineLoader::waitForEngine(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_loading->mutex);
    m_loading->madeChanged.wait_for(lock, timeout, [this] { return m_loading->made; });
    return m_loading->engine;
}

std::unique_ptr<audio::NotePlayer> FluidEngineLoader::newPlayer(int instrument) {
    auto player = std::make_unique<LoadingNotePlayer>(m_loading, this);
    player->setInstrument(instrument);
    return player;
}

} // namespace audio
