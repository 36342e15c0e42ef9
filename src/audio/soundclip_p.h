// How a sound clip reads a WAV file, for the clip's own code and for the
// harness that feeds it damaged files; the program loads its sounds through
// SoundClip::load().
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <optional>
#include <vector>

namespace audio {

// How the samples of a WAV file are stored.
struct WavFormat {
    enum class SampleType { UInt8, Int16, Int24, Int32, Float };
    SampleType sampleType = SampleType::Int16;
    int channels = 0;
    int sampleRate = 0;

    int bytesPerFrame() const;
};

// A WAV file as the program reads it: its format and its samples, interleaved
// by channel at full scale 1.0.
struct DecodedWav {
    WavFormat format;
    qint64 frames = 0;
    std::vector<float> samples;
};

// None when the bytes are not a RIFF/WAVE file the program can play: the same
// files SoundClip::load() accepts.
std::optional<DecodedWav> decodeWav(const QByteArray& bytes);

} // namespace audio
