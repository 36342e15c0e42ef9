#include "audio/soundsystem.h"
#include "audio/flitespeech.h"
#include "audio/wakingnoteplayer.h"

namespace audio {

SoundSystem makeSoundSystem(AudioOutput::Options options, FluidEngineLoader::Factory makeSynthesiser) {
    SoundSystem sound;
    if (!options.clock)
        options.clock = SteadyClock::machine();
    sound.synthesiser = std::make_shared<FluidEngineLoader>(std::move(makeSynthesiser), options.clock);
    options.synthesiser = sound.synthesiser->readyEngine();
    sound.output = std::make_shared<AudioOutput>(std::move(options));
    // The output takes the engine at its next pass, and a watch asleep until
    // the rest would take it only then: the notes kept for the engine (the
    // first page's opening tone) would play into an engine nobody renders.
    QObject::connect(sound.synthesiser.get(), &FluidEngineLoader::ready, sound.output.get(),
                     [weak = std::weak_ptr(sound.output)] {
                         if (auto output = weak.lock())
                             output->wake();
                     },
                     Qt::DirectConnection);
    sound.newNotePlayer = [synthesiser = sound.synthesiser, weak = std::weak_ptr(sound.output)](int instrument) {
        return std::make_unique<WakingNotePlayer>(synthesiser->newPlayer(instrument), weak);
    };
    sound.speech = std::make_shared<FliteSpeech>(sound.output);
    return sound;
}

} // namespace audio
