// How loud the program's sounds are, so that a child who can hear one of them can
// hear them all at the same volume setting. The figures come from rendering the
// sound font offline and measuring the loudest 200 ms of each sound (its RMS, in
// dB below full scale); tests/test_soundlevels.cpp measures them again the same
// way, and docs/measurements.md lists the results.
//
// Header only: the sound generator at build time uses it too.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace audio::levels {

// The level every sound is brought to: the click and colouring tones and the four
// recorded sounds.
constexpr double kTargetRmsDb = -22.0;
// Nothing may come closer to full scale than this.
constexpr double kMaxPeakDb = -1.0;

// The synthesiser's master gain. The sound font's instruments differ widely in
// loudness; the master gain is set for the quietest one in use, the Tinkle Bell
// of the signal note (a very short, bright ping whose peaks stand 22 dB above its
// RMS), and every other instrument is turned down by its channel's attenuation.
constexpr double kSynthGain = 6.3;

// Channel attenuation in centibels for a General MIDI program (0-based).
constexpr int attenuationCb(int program) {
    switch (program) {
    case 112: // Tinkle Bell
        return 0;
    default:  // Breath Noise, Celesta and the other instruments
        return 180;
    }
}

// flite speaks about 5 dB above the others; its output is turned down to match.
constexpr double kSpeechVolume = 0.5;

struct Level {
    double rmsDb;  // the loudest 200 ms: RMS over all channels, dB below full scale
    double peakDb; // the largest sample
};

// Level of interleaved samples (full scale 1.0) at the given rate.
inline Level measure(const float* samples, size_t frames, int channels, int rate) {
    const size_t window = std::min(frames, size_t(rate / 5));
    std::vector<double> sums(frames + 1, 0.0);
    double peak = 0;
    for (size_t i = 0; i < frames; ++i) {
        double e = 0;
        for (int c = 0; c < channels; ++c) {
            const double v = samples[i * size_t(channels) + size_t(c)];
            e += v * v;
            peak = std::max(peak, std::fabs(v));
        }
        sums[i + 1] = sums[i] + e;
    }
    double loudest = 0;
    for (size_t i = 0; window > 0 && i + window <= frames; ++i)
        loudest = std::max(loudest, sums[i + window] - sums[i]);
    const double meanSquare = window > 0 ? loudest / double(window * size_t(channels)) : 0.0;
    auto db = [](double amplitude) { return amplitude > 0 ? 20 * std::log10(amplitude) : -200.0; };
    return {db(std::sqrt(meanSquare)), db(peak)};
}

} // namespace audio::levels
