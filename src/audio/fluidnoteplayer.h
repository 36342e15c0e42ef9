/*
 * Plays notes on one channel of a shared engine, acquired at construction and released at
 * destruction.
 */
#pragma once

#include "audio/sound.h"

#include <memory>

namespace audio {

class FluidEngine;

class FluidNotePlayer final : public audio::NotePlayer {
public:
    explicit FluidNotePlayer(std::shared_ptr<FluidEngine> engine);
    ~FluidNotePlayer() override;
    // A player owns its channel, which it releases when it goes.
    FluidNotePlayer(const FluidNotePlayer&) = delete;
    FluidNotePlayer& operator=(const FluidNotePlayer&) = delete;
    void setInstrument(int instrument) override;
    int instrument() const override { return m_instrument; }
    void playNote(int note, int velocity) override;
    void silence() override;

private:
    // Clamps to 1..128, then subtracts 1: instrument 200 gives program 127; an unchanged program
    // is not sent again.
    void sendProgram();
    // Must stay declared before m_channel, whose initialiser calls acquireChannel() through it.
    std::shared_ptr<FluidEngine> m_engine;
    int m_channel;
    int m_instrument = 1;
    int m_programSent = -1;
};

} // namespace audio
