#include "platform/fluidplayer.h"
#include "platform/soundlevels.h"

#include <fluidsynth.h>
#include <algorithm>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>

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

FluidEngine::FluidEngine(const char* soundFont, bool withDriver) : channels_(kPlayerChannels) {
    // Missing devices are normal here; FluidSynth would print an error for each.
    fluid_set_log_function(FLUID_ERR, nullptr, nullptr);
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_PANIC, nullptr, nullptr);
    settings_ = new_fluid_settings();
    fluid_settings_setnum(settings_, "synth.sample-rate", 44100.0);
    fluid_settings_setint(settings_, "synth.reverb.active", 0);
    fluid_settings_setint(settings_, "synth.midi-channels", kAllChannels);
    fluid_settings_setnum(settings_, "synth.gain", levels::kSynthGain);
    // Only the instruments in use are decoded: a General MIDI font holds far more.
    fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 1);
    synth_ = new_fluid_synth(settings_);
    if (synth_ && soundFont)
        sfont_ = fluid_synth_sfload(synth_, soundFont, 1);
    if (synth_ && withDriver) {
        for (const char* name : {"pulseaudio", "alsa"}) {
            // Without a sound card, ALSA would only print its complaints.
            if (std::string(name) == "alsa" && !std::filesystem::exists("/dev/snd"))
                continue;
            fluid_settings_setstr(settings_, "audio.driver", name);
            driver_ = new_fluid_audio_driver(settings_, synth_);
            if (driver_)
                break;
        }
    }
}

FluidEngine::~FluidEngine() {
    if (driver_)
        delete_fluid_audio_driver(driver_);
    if (synth_)
        delete_fluid_synth(synth_);
    if (settings_)
        delete_fluid_settings(settings_);
}

namespace {
std::mutex gSharedMutex;
std::shared_future<std::shared_ptr<FluidEngine>> gShared;
} // namespace

void FluidEngine::prepareShared() {
    std::lock_guard lock(gSharedMutex);
    if (!gShared.valid())
        gShared = std::async(std::launch::async, [] { return std::make_shared<FluidEngine>(VELK_SOUNDFONT, true); })
                      .share();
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
        if (best == kPercussion || channels_[c].users < channels_[best].users)
            best = c;
    }
    ++channels_[best].users;
    return best;
}

void FluidEngine::releaseChannel(int channel) {
    if (channel < 0 || channel >= kPlayerChannels)
        return;
    silenceChannel(channel);
    if (channels_[channel].users > 0)
        --channels_[channel].users;
}

void FluidEngine::programChange(int channel, int program) {
    if (!synth_ || sfont_ < 0 || channel < 0 || channel >= kPlayerChannels)
        return;
    program = std::clamp(program, 0, 127);
    fluid_synth_program_select(synth_, channel, sfont_, 0, program);
    fluid_synth_set_gen(synth_, channel, GEN_ATTENUATION, float(levels::attenuationCb(program)));
    channels_[channel].program = program;
    keepLoaded(program);
}

void FluidEngine::keepLoaded(int program) {
    if (std::find(loadedPrograms_.begin(), loadedPrograms_.end(), program) != loadedPrograms_.end())
        return;
    if (int(loadedPrograms_.size()) >= kKeepChannels)
        return; // more instruments than keep channels: the rest load when chosen
    fluid_synth_program_select(synth_, kFirstKeepChannel + int(loadedPrograms_.size()), sfont_, 0, program);
    loadedPrograms_.push_back(program);
}

bool FluidEngine::keySounds(int program, int key, int velocity) {
    auto& known = keys_.try_emplace(program).first->second;
    if (known[key] == 0) {
        if (probeProgram_ != program) {
            fluid_synth_program_select(synth_, kProbeChannel, sfont_, 0, program);
            probeProgram_ = program;
        }
        // A key with a sample starts at least one voice. The audio thread may end
        // another voice meanwhile, so a key that seems silent is tried again.
        bool sounds = false;
        for (int attempt = 0; attempt < 3 && !sounds; ++attempt) {
            const int before = fluid_synth_get_active_voice_count(synth_);
            fluid_synth_noteon(synth_, kProbeChannel, key, std::max(velocity, 1));
            sounds = fluid_synth_get_active_voice_count(synth_) > before;
            fluid_synth_all_sounds_off(synth_, kProbeChannel);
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
    if (!synth_ || sfont_ < 0 || note < 0 || note > 127 || channel < 0 || channel >= kPlayerChannels)
        return;
    Channel& ch = channels_[channel];
    if (velocity <= 0) {
        if (ch.struck[note] >= 0) {
            // A note whose voice already ended reports failure; that is fine.
            fluid_synth_noteoff(synth_, channel, ch.struck[note]);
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
        fluid_synth_set_gen(synth_, channel, GEN_COARSETUNE, float(shift));
        ch.shift = shift;
    }
    fluid_synth_noteon(synth_, channel, key, std::min(velocity, 127));
    ch.struck[note] = int8_t(key);
}

void FluidEngine::silenceChannel(int channel) {
    if (channel < 0 || channel >= kPlayerChannels)
        return;
    for (int note = 0; note < 128; ++note)
        noteOn(channel, note, 0);
}

void FluidEngine::render(float* out, int frames) {
    if (synth_)
        fluid_synth_write_float(synth_, frames, out, 0, 2, out, 1, 2);
}

int FluidEngine::activeVoices() const {
    return synth_ ? fluid_synth_get_active_voice_count(synth_) : 0;
}

FluidNotePlayer::FluidNotePlayer(std::shared_ptr<FluidEngine> engine)
    : engine_(std::move(engine)), channel_(engine_->acquireChannel()) {}

FluidNotePlayer::~FluidNotePlayer() {
    engine_->releaseChannel(channel_);
}

void FluidNotePlayer::setInstrument(int instrument) {
    instrument_ = instrument;
    // Chosen ahead of the note (a click tone waits for the tone timer): the
    // synthesiser has its samples ready when the note comes.
    sendProgram();
}

void FluidNotePlayer::sendProgram() {
    const int program = std::clamp(instrument_, 1, 128) - 1;
    if (program != programSent_) {
        engine_->programChange(channel_, program);
        programSent_ = program;
    }
}

void FluidNotePlayer::playNote(int note, int velocity) {
    if (velocity > 0)
        sendProgram();
    engine_->noteOn(channel_, note, velocity);
}

void FluidNotePlayer::silence() {
    engine_->silenceChannel(channel_);
}

namespace {
// The player takes its channel on the run's synthesiser with its first note; the
// synthesiser itself starts loading when the first player is made, on a worker
// thread, so that neither start-up nor the first tone waits for the sound font.
class LazyFluidNotePlayer final : public NotePlayer {
public:
    LazyFluidNotePlayer() { FluidEngine::prepareShared(); }
    void setInstrument(int instrument) override {
        instrument_ = instrument;
        if (player_)
            player_->setInstrument(instrument);
    }
    int instrument() const override { return instrument_; }
    void playNote(int note, int velocity) override {
        if (!player_) {
            if (velocity == 0)
                return; // nothing can be sounding yet
            player_ = std::make_unique<FluidNotePlayer>(FluidEngine::shared());
            player_->setInstrument(instrument_);
        }
        player_->playNote(note, velocity);
    }
    void silence() override {
        if (player_)
            player_->silence();
    }

private:
    int instrument_ = 1;
    std::unique_ptr<FluidNotePlayer> player_;
};
} // namespace

std::unique_ptr<NotePlayer> makeFluidNotePlayer() {
    return std::make_unique<LazyFluidNotePlayer>();
}

} // namespace platform
