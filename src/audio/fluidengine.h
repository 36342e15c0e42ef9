#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;

namespace audio {

class SoundFontFile;

// FluidSynth reports a missing device or sound font, and much else, on the
// console in its own words; the program says what matters itself (velk.audio).
void silenceFluidSynthLog();

// One FluidSynth synthesiser shared by every note player; each player has a
// channel of its own. It only makes samples when asked (render): the program's
// audio output renders it into the device's buffers.
//
// The synthesiser loads an instrument's samples only when the instrument is
// first chosen, which may be long after the start: it reads them from the sound
// font as the engine opened it (SoundFontFile), so that a font file removed or
// replaced meanwhile changes nothing, and one cut short in place leaves the
// samples it no longer holds silent.
//
// A sound font that cannot be used leaves every note silent; the engine then
// says why, once, on standard error (category velk.audio).
class FluidEngine {
public:
    explicit FluidEngine(const char* soundFont);
    ~FluidEngine();
    FluidEngine(const FluidEngine&) = delete;
    FluidEngine& operator=(const FluidEngine&) = delete;

    bool hasSoundFont() const { return m_sfont >= 0; }
    int acquireChannel();
    // Ends whatever the channel still sounds and releases the channel.
    void releaseChannel(int channel);
    void programChange(int channel, int program);
    // Velocity 0 ends the note. A note the instrument has no sample for is
    // played on the nearest key it has, shifted to the note's own pitch.
    void noteOn(int channel, int note, int velocity);
    // Ends every note that the channel still sounds.
    void silenceChannel(int channel);
    // Renders frames of interleaved stereo float into out (size 2 * frames).
    void render(float* out, int frames);
    int activeVoices() const;

private:
    struct Channel {
        int users = 0;
        int program = -1;
        int shift = 0;                 // semitones added to every note on the channel
        std::array<int8_t, 128> struck; // key struck for each sounding note, -1 none
        Channel() { struck.fill(-1); }
    };
    // The key to strike for the note on the program, or -1 when it has none.
    int playableKey(int program, int note, int velocity);
    bool keySounds(int program, int key, int velocity);
    void keepLoaded(int program);

    std::unique_ptr<SoundFontFile> m_font; // outlives the synthesiser, which reads its samples through it
    fluid_settings_t* m_settings = nullptr;
    fluid_synth_t* m_synth = nullptr;
    int m_sfont = -1;
    std::vector<Channel> m_channels;
    // Per program, for each key: 0 not yet tried, 1 it sounds, 2 it has no sample.
    std::map<int, std::array<uint8_t, 128>> m_keys;
    std::vector<int> m_loadedPrograms;
    int m_probeProgram = -1;
};

} // namespace audio
