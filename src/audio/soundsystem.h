// The program's sound, wired together: the one audio output, the synthesiser
// it renders once the synthesiser is ready, note players that wake the output
// for a note, and speech into the output's mix.
#pragma once

#include "audio/audiooutput.h"
#include "audio/fluidengineloader.h"
#include "audio/sound.h"

#include <functional>
#include <memory>

namespace audio {

struct SoundSystem {
    std::shared_ptr<AudioOutput> output;
    std::shared_ptr<FluidEngineLoader> synthesiser;
    // A player with the instrument it starts with; choosing an instrument
    // later, or striking a note, wakes the output.
    std::function<std::unique_ptr<audio::NotePlayer>(int instrument)> newNotePlayer;
    std::shared_ptr<audio::Speech> speech;
};

// output's synthesiser is left to the sound system: the engine makeSynthesiser
// makes, on a thread of its own, timed by the output's clock.
SoundSystem makeSoundSystem(AudioOutput::Options output, FluidEngineLoader::Factory makeSynthesiser);

} // namespace audio
