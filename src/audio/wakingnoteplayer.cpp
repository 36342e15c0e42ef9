/*
 * Wraps a note player, handing calls on to it and waking the audio output before an instrument
 * change or a sounding note.
 */
#include "audio/wakingnoteplayer.h"
#include "audio/audiooutput.h"

namespace audio {

WakingNotePlayer::WakingNotePlayer(std::unique_ptr<audio::NotePlayer> player, std::weak_ptr<AudioOutput> output)
    : m_player(std::move(player)), m_output(std::move(output)) {}

void WakingNotePlayer::setInstrument(int instrument) {
    wakeOutput();
    m_player->setInstrument(instrument);
}

int WakingNotePlayer::instrument() const { return m_player->instrument(); }

void WakingNotePlayer::playNote(int note, int velocity) {
    if (velocity > 0)
        wakeOutput();
    m_player->playNote(note, velocity);
}

void WakingNotePlayer::silence() { m_player->silence(); }

void WakingNotePlayer::wakeOutput() {
    // The weak link does not keep the output alive; once it is gone, notes still reach the player.
    if (auto output = m_output.lock())
        output->wake();
}

} // namespace audio
