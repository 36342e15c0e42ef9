#include "audio/fluidplayer.h"
#include "platform/boundedread.h"
#include "audio/soundlevels.h"

#include <QTimer>
#include <fluidsynth.h>
#include <algorithm>
#include <bitset>
#include <cinttypes>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace audio {

namespace {
// Channels 0 to 15 are the players'; channel 9 is General MIDI's percussion.
constexpr int kPlayerChannels = 16;
constexpr int kPercussion = 9;
// Channels that never play: each holds one program selected, so that its samples,
// decoded on first use, stay in memory for the run.
constexpr int kFirstKeepChannel = 16;
constexpr int kKeepChannels = 15;
// A silent channel on which the engine tries whether a key has a sample.
constexpr int kProbeChannel = 31;
constexpr int kAllChannels = 32;

// The sound font in memory, read through the file calls FluidSynth makes. The
// calls are told only a name, so the name is where the bytes are: "memory:"
// then their address and size.
struct MemoryFile {
    const char* data;
    fluid_long_long_t size;
    fluid_long_long_t pos = 0;
};

std::string memoryFileName(const QByteArray& bytes) {
    char name[64];
    std::snprintf(name, sizeof name, "memory:%" PRIxPTR ":%lld", reinterpret_cast<uintptr_t>(bytes.constData()),
                  static_cast<long long>(bytes.size()));
    return name;
}

void* openMemoryFile(const char* name) {
    uintptr_t address = 0;
    long long size = 0;
    if (std::sscanf(name, "memory:%" SCNxPTR ":%lld", &address, &size) != 2 || !address || size < 0)
        return nullptr;
    return new MemoryFile{reinterpret_cast<const char*>(address), size};
}

int readMemoryFile(void* buffer, fluid_long_long_t count, void* handle) {
    auto* file = static_cast<MemoryFile*>(handle);
    if (count < 0 || count > file->size - file->pos)
        return FLUID_FAILED;
    std::memcpy(buffer, file->data + file->pos, size_t(count));
    file->pos += count;
    return FLUID_OK;
}

int seekMemoryFile(void* handle, fluid_long_long_t offset, int origin) {
    auto* file = static_cast<MemoryFile*>(handle);
    fluid_long_long_t base = 0;
    if (origin == SEEK_CUR)
        base = file->pos;
    else if (origin == SEEK_END)
        base = file->size;
    else if (origin != SEEK_SET)
        return FLUID_FAILED;
    const fluid_long_long_t to = base + offset;
    if (to < 0 || to > file->size)
        return FLUID_FAILED;
    file->pos = to;
    return FLUID_OK;
}

fluid_long_long_t tellMemoryFile(void* handle) {
    return static_cast<MemoryFile*>(handle)->pos;
}

int closeMemoryFile(void* handle) {
    delete static_cast<MemoryFile*>(handle);
    return FLUID_OK;
}

qint64 steadyNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

void silenceFluidSynthLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
    });
}

FluidEngine::FluidEngine(const char* soundFont) : m_channels(kPlayerChannels) {
    silenceFluidSynthLog();
    m_settings = new_fluid_settings();
    fluid_settings_setnum(m_settings, "synth.sample-rate", 44100.0);
    fluid_settings_setint(m_settings, "synth.reverb.active", 0);
    fluid_settings_setint(m_settings, "synth.midi-channels", kAllChannels);
    fluid_settings_setnum(m_settings, "synth.gain", levels::kSynthGain);
    // Only the instruments in use are decoded: a General MIDI font holds far more.
    fluid_settings_setint(m_settings, "synth.dynamic-sample-loading", 1);
    m_synth = new_fluid_synth(m_settings);
    if (!m_synth || !soundFont)
        return;
    // Anything but a readable regular file (a FIFO, a device) in the font's place
    // would hold the reader for good: it counts as missing.
    std::optional<QByteArray> font = platform::readRegularFile(QString::fromLocal8Bit(soundFont), platform::kMaxSoundFontBytes);
    if (!font)
        return;
    m_font = std::move(*font);
    fluid_sfloader_t* loader = new_fluid_defsfloader(m_settings);
    if (!loader)
        return;
    fluid_sfloader_set_callbacks(loader, openMemoryFile, readMemoryFile, seekMemoryFile, tellMemoryFile,
                                 closeMemoryFile);
    fluid_synth_add_sfloader(m_synth, loader); // the synthesiser deletes it
    m_sfont = fluid_synth_sfload(m_synth, memoryFileName(m_font).c_str(), 1);
}

FluidEngine::~FluidEngine() {
    if (m_synth)
        delete_fluid_synth(m_synth);
    if (m_settings)
        delete_fluid_settings(m_settings);
}

int FluidEngine::acquireChannel() {
    int best = 0;
    for (int c = 0; c < kPlayerChannels; ++c) {
        if (c == kPercussion)
            continue;
        if (best == kPercussion || m_channels[c].users < m_channels[best].users)
            best = c;
    }
    ++m_channels[best].users;
    return best;
}

void FluidEngine::releaseChannel(int channel) {
    if (channel < 0 || channel >= kPlayerChannels)
        return;
    silenceChannel(channel);
    if (m_channels[channel].users > 0)
        --m_channels[channel].users;
}

void FluidEngine::programChange(int channel, int program) {
    if (!m_synth || m_sfont < 0 || channel < 0 || channel >= kPlayerChannels)
        return;
    program = std::clamp(program, 0, 127);
    fluid_synth_program_select(m_synth, channel, m_sfont, 0, program);
    fluid_synth_set_gen(m_synth, channel, GEN_ATTENUATION, float(levels::attenuationCb(program)));
    m_channels[channel].program = program;
    keepLoaded(program);
}

void FluidEngine::keepLoaded(int program) {
    if (std::find(m_loadedPrograms.begin(), m_loadedPrograms.end(), program) != m_loadedPrograms.end())
        return;
    if (int(m_loadedPrograms.size()) >= kKeepChannels)
        return; // more instruments than keep channels: the rest load when chosen
    fluid_synth_program_select(m_synth, kFirstKeepChannel + int(m_loadedPrograms.size()), m_sfont, 0, program);
    m_loadedPrograms.push_back(program);
}

bool FluidEngine::keySounds(int program, int key, int velocity) {
    auto& known = m_keys.try_emplace(program).first->second;
    if (known[key] == 0) {
        if (m_probeProgram != program) {
            fluid_synth_program_select(m_synth, kProbeChannel, m_sfont, 0, program);
            m_probeProgram = program;
        }
        // A key with a sample starts at least one voice. The audio thread may end
        // another voice meanwhile, so a key that seems silent is tried again.
        bool sounds = false;
        for (int attempt = 0; attempt < 3 && !sounds; ++attempt) {
            const int before = fluid_synth_get_active_voice_count(m_synth);
            fluid_synth_noteon(m_synth, kProbeChannel, key, std::max(velocity, 1));
            sounds = fluid_synth_get_active_voice_count(m_synth) > before;
            fluid_synth_all_sounds_off(m_synth, kProbeChannel);
        }
        known[key] = sounds ? 1 : 2;
    }
    return known[key] == 1;
}

int FluidEngine::playableKey(int program, int note, int velocity) {
    if (keySounds(program, note, velocity))
        return note;
    // Beyond either end of the instrument's samples: its nearest key, below first.
    for (int d = 1; d < 128; ++d) {
        if (note - d >= 0 && keySounds(program, note - d, velocity))
            return note - d;
        if (note + d < 128 && keySounds(program, note + d, velocity))
            return note + d;
    }
    return -1;
}

void FluidEngine::noteOn(int channel, int note, int velocity) {
    if (!m_synth || m_sfont < 0 || note < 0 || note > 127 || channel < 0 || channel >= kPlayerChannels)
        return;
    Channel& ch = m_channels[channel];
    if (velocity <= 0) {
        if (ch.struck[note] >= 0) {
            // A note whose voice already ended reports failure; that is fine.
            fluid_synth_noteoff(m_synth, channel, ch.struck[note]);
            ch.struck[note] = -1;
        }
        return;
    }
    if (ch.program < 0)
        programChange(channel, 0);
    const int key = playableKey(ch.program, note, velocity);
    if (key < 0)
        return;
    // The shift is the channel's: FluidSynth picks a key's sample by the key's
    // tuned pitch, so retuning the key itself would only find no sample again.
    const int shift = note - key;
    if (shift != ch.shift) {
        fluid_synth_set_gen(m_synth, channel, GEN_COARSETUNE, float(shift));
        ch.shift = shift;
    }
    fluid_synth_noteon(m_synth, channel, key, std::min(velocity, 127));
    ch.struck[note] = int8_t(key);
}

void FluidEngine::silenceChannel(int channel) {
    if (channel < 0 || channel >= kPlayerChannels)
        return;
    for (int note = 0; note < 128; ++note)
        noteOn(channel, note, 0);
}

void FluidEngine::render(float* out, int frames) {
    if (m_synth)
        fluid_synth_write_float(m_synth, frames, out, 0, 2, out, 1, 2);
}

int FluidEngine::activeVoices() const {
    return m_synth ? fluid_synth_get_active_voice_count(m_synth) : 0;
}

FluidNotePlayer::FluidNotePlayer(std::shared_ptr<FluidEngine> engine)
    : m_engine(std::move(engine)), m_channel(m_engine->acquireChannel()) {}

FluidNotePlayer::~FluidNotePlayer() {
    m_engine->releaseChannel(m_channel);
}

void FluidNotePlayer::setInstrument(int instrument) {
    m_instrument = instrument;
    // Chosen ahead of the note (a click tone waits for the tone timer): the
    // synthesiser has its samples ready when the note comes.
    sendProgram();
}

void FluidNotePlayer::sendProgram() {
    const int program = std::clamp(m_instrument, 1, 128) - 1;
    if (program != m_programSent) {
        m_engine->programChange(m_channel, program);
        m_programSent = program;
    }
}

void FluidNotePlayer::playNote(int note, int velocity) {
    if (velocity > 0)
        sendProgram();
    m_engine->noteOn(m_channel, note, velocity);
}

void FluidNotePlayer::silence() {
    m_engine->silenceChannel(m_channel);
}

struct FluidEngineLoader::Loading {
    Clock clock;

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

namespace {

// A note the replay struck keeps its player behind by the replay's delay until
// its note-off comes, so that it sounds its whole length; but only this long
// after the replay starts, since a note nobody ends (a bell's) would otherwise
// keep the player behind for good.
constexpr qint64 kHeldNotesDelayNs = 1'000'000'000;

// Until the engine is ready the player keeps what it is asked, with the time it
// was asked; once it is, it plays all of that with the same spacing, starting at
// once, and whatever it is asked while some of it is still to come waits its
// turn behind it.
class LoadingNotePlayer final : public platform::NotePlayer {
public:
    LoadingNotePlayer(std::shared_ptr<FluidEngineLoader::Loading> loading, FluidEngineLoader* loader)
        : m_loading(std::move(loading)) {
        m_replay.setSingleShot(true);
        QObject::connect(&m_replay, &QTimer::timeout, &m_replay, [this] { replayDue(); });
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
                l.replayFrom = l.clock();
                l.replayDelay = l.replayFrom - l.firstKeptAt;
            }
            m_delay = l.replayDelay;
        }
        return true;
    }

    void ask(Request r) {
        r.at = m_loading->clock();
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
        const qint64 now = m_loading->clock();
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
};

} // namespace

FluidEngineLoader::FluidEngineLoader(Factory make, Clock clock) : m_loading(std::make_shared<Loading>()) {
    m_loading->clock = clock ? std::move(clock) : Clock(steadyNow);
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

std::unique_ptr<platform::NotePlayer> FluidEngineLoader::newPlayer() {
    return std::make_unique<LoadingNotePlayer>(m_loading, this);
}

} // namespace audio
