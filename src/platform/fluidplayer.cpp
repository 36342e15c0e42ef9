#include "platform/fluidplayer.h"
#include "platform/boundedread.h"
#include "platform/soundlevels.h"

#include <fluidsynth.h>
#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

namespace platform {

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
    // Anything but a readable regular file (a FIFO, a device) in the font's place
    // would hold the synthesiser's reader for good: it counts as missing.
    if (m_synth && soundFont && isReadableRegularFile(QString::fromLocal8Bit(soundFont), kMaxSoundFontBytes))
        m_sfont = fluid_synth_sfload(m_synth, soundFont, 1);
}

FluidEngine::~FluidEngine() {
    if (m_synth)
        delete_fluid_synth(m_synth);
    if (m_settings)
        delete_fluid_settings(m_settings);
}

namespace {
std::mutex gSharedMutex;
std::shared_future<std::shared_ptr<FluidEngine>> gShared;
} // namespace

void FluidEngine::prepareShared() {
    std::lock_guard lock(gSharedMutex);
    if (gShared.valid())
        return;
    // A thread let go rather than std::async, whose future would make the end of
    // the run wait for a sound font that is slow to read.
    std::promise<std::shared_ptr<FluidEngine>> made;
    gShared = made.get_future().share();
    std::thread([made = std::move(made)]() mutable {
        made.set_value(std::make_shared<FluidEngine>(VELK_SOUNDFONT));
    }).detach();
}

std::shared_ptr<FluidEngine> FluidEngine::sharedIfReady() {
    std::lock_guard lock(gSharedMutex);
    if (!gShared.valid() || gShared.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return nullptr;
    return gShared.get();
}

std::shared_ptr<FluidEngine> FluidEngine::shared() {
    prepareShared();
    std::shared_future<std::shared_ptr<FluidEngine>> f;
    {
        std::lock_guard lock(gSharedMutex);
        f = gShared;
    }
    return f.get();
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

namespace {
// The player takes its channel on the run's synthesiser with its first note; the
// synthesiser itself starts loading when the first player is made, on a worker
// thread, so that neither start-up nor any tone waits for the sound font: a
// note asked for before the synthesiser is ready is not heard.
class LazyFluidNotePlayer final : public NotePlayer {
public:
    LazyFluidNotePlayer() { FluidEngine::prepareShared(); }
    void setInstrument(int instrument) override {
        m_instrument = instrument;
        if (m_player)
            m_player->setInstrument(instrument);
    }
    int instrument() const override { return m_instrument; }
    void playNote(int note, int velocity) override {
        if (!m_player) {
            if (velocity == 0)
                return; // nothing can be sounding yet
            std::shared_ptr<FluidEngine> engine = FluidEngine::sharedIfReady();
            if (!engine)
                return;
            m_player = std::make_unique<FluidNotePlayer>(std::move(engine));
            m_player->setInstrument(m_instrument);
        }
        m_player->playNote(note, velocity);
    }
    void silence() override {
        if (m_player)
            m_player->silence();
    }

private:
    int m_instrument = 1;
    std::unique_ptr<FluidNotePlayer> m_player;
};
} // namespace

std::unique_ptr<NotePlayer> makeFluidNotePlayer() {
    return std::make_unique<LazyFluidNotePlayer>();
}

} // namespace platform
