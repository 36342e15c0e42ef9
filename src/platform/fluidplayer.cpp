#include "platform/fluidplayer.h"

#include <fluidsynth.h>
#include <algorithm>
#include <filesystem>
#include <string>

namespace platform {

FluidEngine::FluidEngine(const char* soundFont, bool withDriver) : useCount_(16, 0) {
    // Missing devices are normal here; FluidSynth would print an error for each.
    fluid_set_log_function(FLUID_ERR, nullptr, nullptr);
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_PANIC, nullptr, nullptr);
    settings_ = new_fluid_settings();
    fluid_settings_setnum(settings_, "synth.sample-rate", 44100.0);
    fluid_settings_setint(settings_, "synth.reverb.active", 0);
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

std::shared_ptr<FluidEngine> FluidEngine::shared() {
    static std::weak_ptr<FluidEngine> current;
    auto engine = current.lock();
    if (!engine) {
        engine = std::make_shared<FluidEngine>(VELK_SOUNDFONT, true);
        current = engine;
    }
    return engine;
}

int FluidEngine::acquireChannel() {
    // Channel 10 (index 9) is the percussion channel in General MIDI.
    int best = 0;
    for (int c = 0; c < 16; ++c) {
        if (c == 9)
            continue;
        if (best == 9 || useCount_[c] < useCount_[best])
            best = c;
    }
    ++useCount_[best];
    return best;
}

void FluidEngine::releaseChannel(int channel) {
    if (channel >= 0 && channel < 16 && useCount_[channel] > 0)
        --useCount_[channel];
}

void FluidEngine::programChange(int channel, int program) {
    if (synth_ && sfont_ >= 0)
        fluid_synth_program_select(synth_, channel, sfont_, 0, std::clamp(program, 0, 127));
}

void FluidEngine::noteOn(int channel, int note, int velocity) {
    if (!synth_ || sfont_ < 0 || note < 0 || note > 127)
        return;
    // A velocity-0 note-on for a voice that already ended reports failure; that is fine.
    fluid_synth_noteon(synth_, channel, note, std::clamp(velocity, 0, 127));
}

void FluidEngine::render(float* out, int frames) {
    if (synth_)
        fluid_synth_write_float(synth_, frames, out, 0, 2, out, 1, 2);
}

FluidNotePlayer::FluidNotePlayer(std::shared_ptr<FluidEngine> engine)
    : engine_(std::move(engine)), channel_(engine_->acquireChannel()) {}

FluidNotePlayer::~FluidNotePlayer() {
    engine_->releaseChannel(channel_);
}

void FluidNotePlayer::setInstrument(int instrument) {
    instrument_ = instrument;
}

void FluidNotePlayer::playNote(int note, int velocity) {
    int program = std::clamp(instrument_, 1, 128) - 1;
    if (program != programSent_ && velocity > 0) {
        engine_->programChange(channel_, program);
        programSent_ = program;
    }
    engine_->noteOn(channel_, note, velocity);
}

namespace {
// The synthesiser and its sound font load on the first note, not when a page
// window is built, so that start-up stays quick.
class LazyFluidNotePlayer final : public NotePlayer {
public:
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

private:
    int instrument_ = 1;
    std::unique_ptr<FluidNotePlayer> player_;
};
} // namespace

std::unique_ptr<NotePlayer> makeFluidNotePlayer() {
    return std::make_unique<LazyFluidNotePlayer>();
}

} // namespace platform
