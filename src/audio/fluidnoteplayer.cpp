#include "audio/fluidnoteplayer.h"
#include "audio/fluidengine.h"

#include <algorithm>

namespace audio {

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

} // namespace audio
