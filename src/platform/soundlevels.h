// How loud the program's sounds are, so that a child who can hear one of them can
// hear them all at the same volume setting. The figures come from rendering the
// sound font offline and measuring the loudest 200 ms of each sound (its RMS, in
// dB below full scale); tests/test_soundlevels.cpp measures them again the same
// way, and the README lists the results.
//
// Header only: the sound generator at build time uses it too.
#pragma once

namespace platform::levels {

// The level every sound is brought to: the click and colouring tones, the four
// recorded sounds and, as it comes out of flite, the speech (about -19.5 dBFS).
constexpr double kTargetRmsDb = -20.0;
// Nothing may come closer to full scale than this.
constexpr double kMaxPeakDb = -1.0;

// The synthesiser's master gain. The sound font's instruments differ widely in
// loudness; the master gain is set for the quietest one in use (the Tinkle Bell,
// whose signal note is a very short, bright ping), and every other instrument is
// turned down by its channel's attenuation below.
constexpr double kSynthGain = 6.3;

// Channel attenuation in centibels for a General MIDI program (0-based).
constexpr int attenuationCb(int program) {
    switch (program) {
    case 112: // Tinkle Bell: its peaks keep it below the others' level.
        return 30;
    default:  // Breath Noise, Celesta and the other instruments.
        return 160;
    }
}

} // namespace platform::levels
