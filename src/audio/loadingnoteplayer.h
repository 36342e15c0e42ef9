// A note player made before the synthesiser may be ready. Until the engine is
// ready it keeps what it is asked, with the time it was asked; once it is, it
// plays all of that with the same spacing, starting at once, and whatever it is
// asked while some of it is still to come waits its turn behind it.
#pragma once

#include "audio/fluidengine.h"
#include "audio/fluidengineloader.h"
#include "audio/fluidengineloading.h"
#include "audio/fluidnoteplayer.h"
#include "audio/sound.h"

#include <QTimer>
#include <bitset>
#include <deque>
#include <memory>

namespace audio {

class LoadingNotePlayer final : public audio::NotePlayer {
public:
    LoadingNotePlayer(std::shared_ptr<FluidEngineLoader::Loading> loading, FluidEngineLoader* loader)
        : m_loading(std::move(loading)) {
        m_replay.setSingleShot(true);
        QObject::connect(&m_replay, &QTimer::timeout, &m_replay, [this] { replayDue(); });
        // The replay's timer waits in real time for a time on the clock: a
        // clock that jumps there has the replay run at once, on this thread.
        m_clockJumps = m_loading->clock->listenForJumps([this] {
            QMetaObject::invokeMethod(
                &m_replay,
                [this] {
                    if (m_replay.isActive())
                        replayDue();
                },
                Qt::QueuedConnection);
        });
        if (!takeEngine())
            QObject::connect(loader, &FluidEngineLoader::ready, &m_replay, [this] {
                if (takeEngine())
                    replayDue();
            });
    }

    void setInstrument(int instrument) override {
        m_instrument = instrument;
        ask({Request::Instrument, instrument, 0});
    }
    int instrument() const override { return m_instrument; }
    void playNote(int note, int velocity) override { ask({Request::Note, note, velocity}); }
    void silence() override { ask({Request::Silence, 0, 0}); }

private:
    // A note the replay struck keeps its player behind by the replay's delay until
    // its note-off comes, so that it sounds its whole length; but only this long
    // after the replay starts, since a note nobody ends (a bell's) would otherwise
    // keep the player behind for good.
    static constexpr qint64 kHeldNotesDelayNs = 1'000'000'000;

    struct Request {
        enum Kind { Instrument, Note, Silence } kind;
        int value;
        int velocity;
        qint64 at = 0;
    };

    // Takes the engine if it is made, and starts the replay of what was kept.
    bool takeEngine() {
        if (m_made)
            return true;
        std::shared_ptr<FluidEngine> engine = m_loading->engineIfMade(m_made);
        if (!m_made)
            return false;
        if (engine)
            m_player = std::make_unique<FluidNotePlayer>(std::move(engine));
        else
            m_kept.clear();
        if (!m_kept.empty()) {
            FluidEngineLoader::Loading& l = *m_loading;
            if (l.replayDelay < 0) {
                l.replayFrom = l.clock->now();
                l.replayDelay = l.replayFrom - l.firstKeptAt;
            }
            m_delay = l.replayDelay;
        }
        return true;
    }

    void ask(Request r) {
        r.at = m_loading->clock->now();
        if (!m_made)
            takeEngine(); // made, and its announcement not yet here
        if (!m_made) {
            keep(r);
            return;
        }
        if (m_kept.empty() && !(m_held.any() && r.at - m_loading->replayFrom < kHeldNotesDelayNs)) {
            m_delay = 0;
            m_held.reset();
            perform(r);
            return;
        }
        m_kept.push_back(r);
        replayDue();
    }

    // Before the engine is ready: an instrument chosen again replaces the one
    // chosen last, and what would end no note kept is let go.
    void keep(const Request& r) {
        switch (r.kind) {
        case Request::Instrument:
            if (!m_kept.empty() && m_kept.back().kind == Request::Instrument) {
                m_kept.back() = r;
                return;
            }
            break;
        case Request::Note:
            if (r.value < 0 || r.value > 127)
                return;
            if (r.velocity <= 0 && !m_keptOn.test(size_t(r.value)))
                return;
            m_keptOn.set(size_t(r.value), r.velocity > 0);
            break;
        case Request::Silence:
            if (m_keptOn.none())
                return;
            m_keptOn.reset();
            break;
        }
        if (m_loading->firstKeptAt < 0)
            m_loading->firstKeptAt = r.at;
        m_kept.push_back(r);
    }

    void replayDue() {
        const qint64 now = m_loading->clock->now();
        while (!m_kept.empty() && m_kept.front().at + m_delay <= now) {
            const Request r = m_kept.front();
            m_kept.pop_front();
            perform(r);
            if (r.kind == Request::Note && r.value >= 0 && r.value <= 127)
                m_held.set(size_t(r.value), r.velocity > 0);
            else if (r.kind == Request::Silence)
                m_held.reset();
        }
        if (!m_kept.empty()) {
            const qint64 wait = m_kept.front().at + m_delay - now;
            m_replay.start(int((wait + 999'999) / 1'000'000));
        }
    }

    void perform(const Request& r) {
        if (!m_player)
            return;
        switch (r.kind) {
        case Request::Instrument:
            m_player->setInstrument(r.value);
            break;
        case Request::Note:
            m_player->playNote(r.value, r.velocity);
            break;
        case Request::Silence:
            m_player->silence();
            break;
        }
    }

    std::shared_ptr<FluidEngineLoader::Loading> m_loading;
    int m_instrument = 1;
    bool m_made = false;
    std::unique_ptr<FluidNotePlayer> m_player;
    std::deque<Request> m_kept;  // asked, and not yet played
    std::bitset<128> m_keptOn;   // notes kept whose note-off is not kept yet
    std::bitset<128> m_held;     // notes the replay struck and has not ended
    qint64 m_delay = 0;          // how much later than asked a kept request plays
    QTimer m_replay;
    // Last, so that no jump reaches the timer once it has gone.
    SteadyClock::Subscription m_clockJumps;
};


} // namespace audio
