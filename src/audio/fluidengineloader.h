#pragma once

#include "audio/sound.h"
#include "audio/steadyclock.h"

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

namespace audio {

class FluidEngine;

// The run's synthesiser: made on a thread of its own as soon as the loader is,
// because reading the sound font takes long enough to delay the first page's
// first note. The audio output renders the engine it makes, and the note players
// it makes play into that engine: what they are asked before the engine is ready
// is kept, and played once it is, as far apart as it was asked.
class FluidEngineLoader final : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<std::shared_ptr<FluidEngine>()>;

    // make runs on the loading thread. clock (none: the machine's steady clock)
    // times what the players are asked before the engine is ready, and when
    // they play it; a jump of it plays at once what has come due.
    explicit FluidEngineLoader(Factory make, std::shared_ptr<SteadyClock> clock = {});
    ~FluidEngineLoader() override;
    FluidEngineLoader(const FluidEngineLoader&) = delete;
    FluidEngineLoader& operator=(const FluidEngineLoader&) = delete;

    // The engine once it is made, without waiting; none before. Any thread.
    std::shared_ptr<FluidEngine> engineIfReady() const;
    // What engineIfReady() answers, as a function that holds nothing of the
    // loader itself: another thread may keep it after the loader has gone.
    Factory readyEngine() const;
    // The engine, waiting at most timeout for it; none if it is not made by then.
    std::shared_ptr<FluidEngine> waitForEngine(std::chrono::milliseconds timeout) const;
    // A player on the engine with its instrument, made at once whether or not
    // the engine is ready. It belongs to the thread that made it, as the
    // loader does.
    std::unique_ptr<audio::NotePlayer> newPlayer(int instrument);

    struct Loading; // what the loading thread and the players share

signals:
    // The engine is made (or could not be); emitted on the thread the loader
    // belongs to.
    void ready();

private:
    std::shared_ptr<Loading> m_loading;
};

} // namespace audio
