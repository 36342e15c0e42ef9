#pragma once

#include "platform/services.h"

#include <memory>
#include <vector>

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_audio_driver_t fluid_audio_driver_t;

namespace platform {

// One FluidSynth synthesiser shared by every note player; each player has a
// channel of its own. Without a sound card the synthesiser still runs (and can be
// rendered to a buffer) but no audio driver is attached.
class FluidEngine {
public:
    // withDriver false: never try to open a sound device (for rendering to a buffer).
    explicit FluidEngine(const char* soundFont, bool withDriver);
    ~FluidEngine();
    FluidEngine(const FluidEngine&) = delete;
    FluidEngine& operator=(const FluidEngine&) = delete;

    bool hasSoundFont() const { return sfont_ >= 0; }
    bool hasDriver() const { return driver_ != nullptr; }
    int acquireChannel();
    void releaseChannel(int channel);
    void programChange(int channel, int program);
    void noteOn(int channel, int note, int velocity);
    // Renders frames of interleaved stereo float into out (size 2 * frames).
    void render(float* out, int frames);

    static std::shared_ptr<FluidEngine> shared();

private:
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    fluid_audio_driver_t* driver_ = nullptr;
    int sfont_ = -1;
    std::vector<int> useCount_;
};

class FluidNotePlayer final : public NotePlayer {
public:
    explicit FluidNotePlayer(std::shared_ptr<FluidEngine> engine);
    ~FluidNotePlayer() override;
    void setInstrument(int instrument) override;
    int instrument() const override { return instrument_; }
    void playNote(int note, int velocity) override;

private:
    std::shared_ptr<FluidEngine> engine_;
    int channel_;
    int instrument_ = 1;
    int programSent_ = -1;
};

std::unique_ptr<NotePlayer> makeFluidNotePlayer();

} // namespace platform
