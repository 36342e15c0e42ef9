#pragma once

#include <QString>
#include <atomic>
#include <memory>
#include <vector>

namespace audio {

// A sound ready for the program's mix: its samples converted once, when it is
// made, to the mix's own form (interleaved stereo floats at the mix's rate). A
// recorded sound (WAV, as linear PCM of 8 to 32 bits or as 32-bit floats) is
// read whole into memory when it is loaded: a file deleted or replaced
// afterwards changes nothing.
class SoundClip {
public:
    // The mix's sample rate; every clip's frames are at this rate.
    static constexpr int kSampleRate = 44100;
    // Longer than any sound of ours by far; a longer file is not one of them.
    static constexpr int kMaxDurationMs = 30000;

    // None when the file is missing, is not a regular file of a sound's size, or
    // is not a WAV file whose samples the program can play.
    static std::shared_ptr<SoundClip> load(const QString& path);
    // How a sound is brought to the mix's rate: Quick for a sound wanted the
    // moment it is made (speech, whose band ends far below the rate's), at
    // half of Fine's cost.
    enum class Conversion { Fine, Quick };
    // A sound made from samples of full scale 1.0, interleaved by channel (the
    // speech, say); none when the channels or the rate are unusable.
    static std::shared_ptr<SoundClip> fromSamples(const QString& name, const float* samples, qint64 frames,
                                                  int channels, int sampleRate,
                                                  Conversion conversion = Conversion::Fine);

    // A sound whose frames come as they are made (speech, as it is
    // synthesised), up to kMaxDurationMs: the mix plays what has come, waits
    // where it has caught up, and ends the sound once it is finished and all
    // of it played. One thread makes it; any thread may play it meanwhile.
    static std::shared_ptr<SoundClip> stream(const QString& name);
    // The maker's: frames (interleaved stereo at kSampleRate) come after those
    // before; what would pass kMaxDurationMs is dropped. Never after finish().
    void append(const float* frames, qint64 count);
    // The maker's: no more frames will come.
    void finish();
    // Every frame has come (always, but for a stream being made).
    bool isFinished() const { return m_finished.load(std::memory_order_acquire); }

    QString fileName() const { return m_fileName; }
    // Of a stream, once it is finished.
    int durationMs() const { return m_durationMs; }
    // Interleaved stereo at kSampleRate, full scale 1.0; empty for a stream.
    const std::vector<float>& frames() const { return m_frames; }
    // The frames there are; of a stream, those that have come so far.
    qint64 frameCount() const {
        return m_blocks ? m_streamed.load(std::memory_order_acquire) : qint64(m_frames.size() / 2);
    }
    // The frames from frame on that lie in one piece, count at most: count
    // is set to how many; none past frameCount().
    const float* framesFrom(qint64 frame, qint64& count) const;

private:
    SoundClip() = default;
    QString m_fileName;
    int m_durationMs = 0;
    std::vector<float> m_frames;

    // A stream's frames, in blocks made as they fill, so that the frames
    // already come never move while the mix reads them.
    static constexpr qint64 kBlockFrames = 4096;
    static constexpr qint64 kMostBlocks = (qint64(kMaxDurationMs) * kSampleRate / 1000 + kBlockFrames - 1) / kBlockFrames;
    std::unique_ptr<std::unique_ptr<float[]>[]> m_blocks;
    std::atomic<qint64> m_streamed{0};
    std::atomic<bool> m_finished{true};
};

} // namespace audio
