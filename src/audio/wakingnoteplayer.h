#pragma once

#include "audio/sound.h"

#include <memory>

namespace audio {

class AudioOutput;

// The output idles while nothing sounds: a note, or an instrument chosen for
// a note to come, wakes it, so that the synthesiser is rendered from the
// moment the note is struck. The instrument a player starts with wakes
// nothing: a page window makes its players whether or not sound is on.
class WakingNotePlayer final : public audio::NotePlayer {
public:
    WakingNotePlayer(std::unique_ptr<audio::NotePlayer> player, std::weak_ptr<AudioOutput> output);

    // Chosen ahead of a note (a click tone waits for the tone timer): the
    // device is awake by the time the note comes.
    void setInstrument(int instrument) override;
    int instrument() const override;
    void playNote(int note, int velocity) override;
    void silence() override;

private:
    void wakeOutput();

    std::unique_ptr<audio::NotePlayer> m_player;
    std::weak_ptr<AudioOutput> m_output;
};

} // namespace audio
