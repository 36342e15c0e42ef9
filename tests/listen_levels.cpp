// How loud a recording is in given time windows: scripts/listen.sh records what
// reaches the sound server while it drives the program, and asks this tool
// whether each event's window was heard.
//
//   listen_levels RECORDING.wav WINDOWS [THRESHOLD_DBFS]
//   listen_levels RECORDING.wav --profile STEP_SECONDS
//   listen_levels RECORDING.wav --peak LIMIT_DBFS
//
// WINDOWS has one window a line: "name start end" (seconds from the start of
// the recording). For each window the tool prints the RMS of its loudest
// 100 ms, the time from the window's start to the first 5 ms block above the
// threshold (-60 dBFS unless given), and heard or SILENT; it exits 1 when any
// window is silent, 2 when the recording or the windows cannot be read.
// --profile prints the RMS of every STEP_SECONDS of the recording instead.
// --peak prints the largest sample of any channel and when it came, and exits 1
// when it reaches LIMIT_DBFS (scripts/silent.sh: the test suite is silent).
//
//   listen_levels RECORDING.wav --match SOUND.wav FROM TO [SOUND_FROM SOUND_TO]
//
// --match compares the window FROM..TO of the recording with a sound, frame by
// frame: the sound is SOUND.wav (a file the program plays) or, with SOUND_FROM
// and SOUND_TO, that window of another recording (speech, which has no file).
// Both are taken from their first channel at the same rate, and the sound from
// its first to its last frame that is not silence. The sound's place is found
// by cross-correlation and its level by the ratio of the two in its loud
// blocks; then every 5 ms block of the sound must be in the recording (what is
// left once the sound at that level is taken away at most -20 dB of it; for a
// recorded sound, whose frames the program's resampling may shift by a
// fraction, the level of each block within 20 dB of the loudest within 6 dB
// of the sound's, of quieter ones, where speech varies most from one
// synthesis to the next, within 20 dB), its
// first frame where the sound's is (no head lost) without a larger jump from
// silence than the sound's own first frame (no step), and nothing else may be
// heard in the window (no fragment of another sound). It prints one line and
// exits 0 when the sound was heard whole, 1 when not (the line then ends in
// BROKEN and the faults: gap, head, step, other, late) or when the window was
// silent (SILENT), 2 on bad input.
//
// The recording is 16-bit PCM WAV (parec's). A recording that was cut off
// before its header was finished carries a data size of 0 or more than the
// file holds: then the samples run to the end of the file.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Recording {
    int rate = 0;
    std::vector<float> samples; // mono, full scale 1.0
    float peak = 0;             // the largest sample of any channel
    size_t peakFrame = 0;
};

uint32_t le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t le16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }

bool readWav(const char* path, Recording& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open";
        return false;
    }
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        error = "not a WAV file";
        return false;
    }
    int channels = 0, bits = 0, format = 0;
    size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        const unsigned char* chunk = bytes.data() + pos;
        const uint32_t size = le32(chunk + 4);
        const size_t body = pos + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && body + 16 <= bytes.size()) {
            format = le16(bytes.data() + body);
            channels = le16(bytes.data() + body + 2);
            out.rate = int(le32(bytes.data() + body + 4));
            bits = le16(bytes.data() + body + 14);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (format != 1 || bits != 16 || channels < 1 || out.rate <= 0) {
                error = "not 16-bit PCM";
                return false;
            }
            size_t end = body + size;
            if (size == 0 || end > bytes.size())
                end = bytes.size();
            const size_t frame = size_t(channels) * 2;
            for (size_t p = body; p + frame <= end; p += frame) {
                // The first channel: the recordings are mono.
                out.samples.push_back(int16_t(le16(bytes.data() + p)) / 32768.0f);
                for (size_t c = 0; c < frame; c += 2) {
                    const float v = std::fabs(int16_t(le16(bytes.data() + p + c)) / 32768.0f);
                    if (v > out.peak) {
                        out.peak = v;
                        out.peakFrame = out.samples.size() - 1;
                    }
                }
            }
            return true;
        }
        pos = body + size + (size & 1);
    }
    error = "no data chunk";
    return false;
}

double dbfs(double meanSquare) {
    return meanSquare > 0 ? 10.0 * std::log10(meanSquare) : -std::numeric_limits<double>::infinity();
}

// Mean square of samples [from, to), clipped to the recording.
double meanSquare(const Recording& r, long from, long to) {
    from = std::clamp<long>(from, 0, long(r.samples.size()));
    to = std::clamp<long>(to, from, long(r.samples.size()));
    if (to == from)
        return 0;
    double sum = 0;
    for (long i = from; i < to; ++i)
        sum += double(r.samples[size_t(i)]) * r.samples[size_t(i)];
    return sum / double(to - from);
}

std::string levelText(double db) {
    if (!std::isfinite(db))
        return "-inf";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", db);
    return buf;
}

int profile(const Recording& r, double step) {
    const long n = std::max(1L, long(step * r.rate));
    for (long i = 0; i < long(r.samples.size()); i += n)
        std::printf("%8.2f  %s\n", double(i) / r.rate, levelText(dbfs(meanSquare(r, i, i + n))).c_str());
    return 0;
}

// A recording's frames from..to (clipped), as the sound to look for: from its
// first to its last frame above silence (a few steps of 16 bits).
std::vector<float> soundSpan(const Recording& r, long from, long to) {
    constexpr float kSilence = 3.0f / 32768;
    from = std::clamp<long>(from, 0, long(r.samples.size()));
    to = std::clamp<long>(to, from, long(r.samples.size()));
    while (from < to && std::fabs(r.samples[size_t(from)]) < kSilence)
        ++from;
    while (to > from && std::fabs(r.samples[size_t(to - 1)]) < kSilence)
        --to;
    return {r.samples.begin() + from, r.samples.begin() + to};
}

// Every 4th frame averaged over 4: enough to find the sound's place roughly.
std::vector<float> quarter(const float* x, size_t n) {
    std::vector<float> out(n / 4);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = (x[4 * i] + x[4 * i + 1] + x[4 * i + 2] + x[4 * i + 3]) / 4;
    return out;
}

// The offset in rec (0..rec.size() - sound.size()) where sound fits best:
// the largest correlation over the recording's own energy there.
long bestOffset(const std::vector<float>& rec, const std::vector<float>& sound, long from, long to) {
    double best = -1;
    long at = from;
    const size_t n = sound.size();
    double energy = 0;
    for (size_t i = 0; i < n && size_t(from) + i < rec.size(); ++i)
        energy += double(rec[size_t(from) + i]) * rec[size_t(from) + i];
    for (long lag = from; lag <= to; ++lag) {
        double dot = 0;
        for (size_t i = 0; i < n; ++i)
            dot += double(rec[size_t(lag) + i]) * sound[i];
        const double score = energy > 0 ? dot / std::sqrt(energy) : 0;
        if (score > best) {
            best = score;
            at = lag;
        }
        const double out = rec[size_t(lag)], in = size_t(lag) + n < rec.size() ? rec[size_t(lag) + n] : 0.0;
        energy = std::max(0.0, energy - out * out + in * in);
    }
    return at;
}

int match(const Recording& rec, double windowFrom, double windowTo, const std::vector<float>& sound, bool byLevel) {
    const int rate = rec.rate;
    const long from = std::clamp<long>(long(windowFrom * rate), 0, long(rec.samples.size()));
    const long to = std::clamp<long>(long(windowTo * rate), from, long(rec.samples.size()));
    const long block = rate / 200; // 5 ms
    const auto ms = [rate](double frames) { return frames * 1000.0 / rate; };
    if (sound.size() < size_t(4 * block)) {
        std::fprintf(stderr, "the sound is silent or too short to look for\n");
        return 2;
    }
    // Silence in the window: nothing to compare.
    if (dbfs(meanSquare(rec, from, to)) < -90 || soundSpan(rec, from, to).size() < size_t(block)) {
        std::printf("nothing heard in %.2f..%.2f s: SILENT\n", windowFrom, windowTo);
        return 1;
    }
    // The recording padded with silence on both sides, so that a sound cut at
    // the window's edges is still found.
    const long n = long(sound.size());
    std::vector<float> padded(size_t(n), 0.0f);
    padded.insert(padded.end(), rec.samples.begin() + from, rec.samples.begin() + to);
    padded.resize(padded.size() + size_t(n), 0.0f);
    const long lags = long(padded.size()) - n;
    const auto coarseRec = quarter(padded.data(), padded.size());
    const auto coarseSound = quarter(sound.data(), sound.size());
    const long coarse = 4 * bestOffset(coarseRec, coarseSound, 0, long(coarseRec.size() - coarseSound.size()));
    // The coarse place can be a few periods off on a sound that repeats
    // itself: the fine search looks well around it.
    const long lag = bestOffset(padded, sound, std::max(0L, coarse - 256), std::min(lags, coarse + 256));
    // Where the sound's first frame is in the recording (may be before the window).
    const long start = from + lag - n;

    const auto recAt = [&](long i) { return i >= 0 && i < long(rec.samples.size()) ? rec.samples[size_t(i)] : 0.0f; };
    // The level: the median ratio over the sound's loud blocks.
    double loudest = 0;
    for (long b = 0; b + block <= n; b += block) {
        double e = 0;
        for (long i = b; i < b + block; ++i)
            e += double(sound[size_t(i)]) * sound[size_t(i)];
        loudest = std::max(loudest, e);
    }
    const double loudFloor = loudest * 1e-4; // 40 dB under the loudest block
    std::vector<double> ratios;
    for (long b = 0; b + block <= n; b += block) {
        double dot = 0, e = 0;
        for (long i = b; i < b + block; ++i) {
            dot += double(recAt(start + i)) * sound[size_t(i)];
            e += double(sound[size_t(i)]) * sound[size_t(i)];
        }
        // Blocks not heard at all say nothing of the level.
        if (e > loudFloor && dot / e > 1e-3)
            ratios.push_back(dot / e);
    }
    std::nth_element(ratios.begin(), ratios.begin() + long(ratios.size() / 2), ratios.end());
    const double gain = ratios.empty() ? 0 : ratios[ratios.size() / 2];

    // The head: the first frame heard against the sound's first frame that
    // is above silence at the level heard.
    constexpr float kSilence = 3.0f / 32768;
    long own = 0;
    while (own < n && std::fabs(gain * sound[size_t(own)]) < kSilence)
        ++own;
    long first = start - block;
    while (first < start + n && std::fabs(recAt(first)) < kSilence)
        ++first;
    const double headLost = std::max(0.0, ms(double(first - start - own)));
    const double step = std::fabs(recAt(first)), ownStep = own < n ? std::fabs(gain * sound[size_t(own)]) : 0.0;
    const bool stepHeard = step > 2 * ownStep + 0.01;

    // Block by block: is the sound there at that level?
    long loudBlocks = 0, missing = 0, firstMissing = -1, lastMissing = -1;
    for (long b = 0; b < n; b += block) {
        const long end = std::min(n, b + block);
        double energy = 0, e = 0, residual = 0, heard = 0;
        for (long i = b; i < end; ++i) {
            const double expected = gain * sound[size_t(i)];
            const double d = recAt(start + i) - expected;
            energy += double(sound[size_t(i)]) * sound[size_t(i)];
            e += expected * expected;
            residual += d * d;
            heard += double(recAt(start + i)) * recAt(start + i);
        }
        // A lost head is told apart from a gap later on.
        if (energy <= loudFloor || start + b + block <= first + block)
            continue;
        ++loudBlocks;
        const bool there = !byLevel                   ? residual <= 0.01 * e
                           : energy <= loudest * 1e-2 ? heard > 0.01 * e && heard < 100 * e
                                                      : heard > 0.25 * e && heard < 4 * e;
        if (gain <= 0 || !there) {
            ++missing;
            lastMissing = b;
            if (firstMissing < 0)
                firstMissing = b;
        }
    }
    // Anything else in the window, in 5 ms blocks above -60 dBFS.
    long otherBlocks = 0;
    double otherLoudest = 0, otherAt = -1;
    for (long b = from; b + block <= to; b += block) {
        if (b + block > start - block && b < start + n + block)
            continue;
        const double e = meanSquare(rec, b, b + block);
        if (dbfs(e) > -60) {
            ++otherBlocks;
            if (e > otherLoudest) {
                otherLoudest = e;
                otherAt = double(b - from) / rate;
            }
        }
    }

    const bool inWindow = start >= from && start + n <= to;
    const bool whole = inWindow && missing == 0 && headLost <= 0.5 && !stepHeard && otherBlocks == 0;
    std::printf("starts %.3f s into the window, level %s dB; %.0f of %.0f ms of its loud part heard", double(start - from) / rate,
                levelText(gain > 0 ? 20 * std::log10(gain) : -INFINITY).c_str(), ms(double((loudBlocks - missing) * block)),
                ms(double(loudBlocks * block)));
    if (missing)
        std::printf(" (missing from %.0f ms to %.0f ms)", ms(double(firstMissing)), ms(double(lastMissing + block)));
    std::printf("; head lost %.1f ms; first step %s dBFS (the sound's own %s)", headLost,
                levelText(step > 0 ? 20 * std::log10(step) : -INFINITY).c_str(),
                levelText(ownStep > 0 ? 20 * std::log10(ownStep) : -INFINITY).c_str());
    if (otherBlocks)
        std::printf("; %.0f ms of other sound, up to %s dBFS at %.3f s", ms(double(otherBlocks * block)),
                    levelText(dbfs(otherLoudest)).c_str(), otherAt);
    if (!inWindow)
        std::printf("; runs past the window");
    std::string faults;
    const auto fault = [&faults](bool is, const char* name) {
        if (is)
            faults += (faults.empty() ? "" : ", ") + std::string(name);
    };
    fault(missing > 0, "gap");
    fault(headLost > 0.5, "head");
    fault(stepHeard, "step");
    fault(otherBlocks > 0, "other");
    fault(!inWindow, "late");
    std::printf(": %s\n", whole ? "whole" : ("BROKEN (" + faults + ")").c_str());
    return whole ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RECORDING.wav WINDOWS [THRESHOLD_DBFS]\n"
                             "       %s RECORDING.wav --profile STEP_SECONDS\n"
                             "       %s RECORDING.wav --peak LIMIT_DBFS\n"
                             "       %s RECORDING.wav --match SOUND.wav FROM TO [SOUND_FROM SOUND_TO]\n",
                     argv[0], argv[0], argv[0], argv[0]);
        return 2;
    }
    Recording rec;
    std::string error;
    if (!readWav(argv[1], rec, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 2;
    }
    if (std::strcmp(argv[2], "--profile") == 0)
        return profile(rec, argc > 3 ? std::atof(argv[3]) : 0.1);
    if (std::strcmp(argv[2], "--match") == 0) {
        Recording source;
        if (argc != 6 && argc != 8) {
            std::fprintf(stderr, "%s: --match needs SOUND.wav FROM TO [SOUND_FROM SOUND_TO]\n", argv[0]);
            return 2;
        }
        if (!readWav(argv[3], source, error)) {
            std::fprintf(stderr, "%s: %s\n", argv[3], error.c_str());
            return 2;
        }
        if (source.rate != rec.rate) {
            std::fprintf(stderr, "%s: %d Hz, the recording %d Hz\n", argv[3], source.rate, rec.rate);
            return 2;
        }
        const bool part = argc == 8;
        const auto sound = soundSpan(source, part ? long(std::atof(argv[6]) * source.rate) : 0,
                                     part ? long(std::atof(argv[7]) * source.rate) : long(source.samples.size()));
        return match(rec, std::atof(argv[4]), std::atof(argv[5]), sound, part);
    }
    if (std::strcmp(argv[2], "--peak") == 0) {
        if (argc < 4) {
            std::fprintf(stderr, "%s: --peak needs a limit in dBFS\n", argv[0]);
            return 2;
        }
        const double limit = std::atof(argv[3]);
        const double peak = rec.peak > 0 ? 20.0 * std::log10(double(rec.peak)) : -std::numeric_limits<double>::infinity();
        std::printf("recording: %.1f s at %d Hz; peak %s dBFS", double(rec.samples.size()) / rec.rate, rec.rate,
                    levelText(peak).c_str());
        if (rec.peak > 0)
            std::printf(" at %.2f s", double(rec.peakFrame) / rec.rate);
        std::printf("\n");
        return peak >= limit ? 1 : 0;
    }

    const double threshold = argc > 3 ? std::atof(argv[3]) : -60.0;
    std::ifstream windows(argv[2]);
    if (!windows) {
        std::fprintf(stderr, "%s: cannot open\n", argv[2]);
        return 2;
    }
    const double length = double(rec.samples.size()) / rec.rate;
    std::printf("recording: %.1f s at %d Hz; heard = loudest 100 ms above %.0f dBFS\n", length, rec.rate, threshold);
    std::printf("%-22s %8s %8s %14s %9s  %s\n", "event", "from s", "to s", "loudest dBFS", "onset s", "verdict");
    int silent = 0, count = 0;
    std::string line;
    while (std::getline(windows, line)) {
        std::istringstream fields(line);
        std::string name;
        double start = 0, end = 0;
        if (!(fields >> name >> start >> end))
            continue;
        ++count;
        const long from = long(start * rec.rate), to = long(end * rec.rate);
        const long loudWindow = rec.rate / 10, block = rec.rate / 50;
        double loudest = 0;
        for (long i = from; i + loudWindow <= to || i == from; i += block)
            loudest = std::max(loudest, meanSquare(rec, i, std::min(i + loudWindow, to)));
        double onset = -1;
        const long onsetBlock = std::max(1, rec.rate / 200);
        for (long i = from; i < to; i += onsetBlock) {
            if (dbfs(meanSquare(rec, i, std::min(i + onsetBlock, to))) > threshold) {
                onset = double(i - from) / rec.rate;
                break;
            }
        }
        // A window past the end of the recording heard nothing either.
        const bool heard = dbfs(loudest) > threshold && end <= length + 0.05;
        silent += heard ? 0 : 1;
        char onsetText[32] = "-";
        if (onset >= 0)
            std::snprintf(onsetText, sizeof onsetText, "%.3f", onset);
        std::printf("%-22s %8.2f %8.2f %14s %9s  %s\n", name.c_str(), start, end, levelText(dbfs(loudest)).c_str(),
                    onsetText, heard ? "heard" : "SILENT");
    }
    if (count == 0) {
        std::fprintf(stderr, "%s: no windows\n", argv[2]);
        return 2;
    }
    std::printf("%d of %d heard\n", count - silent, count);
    return silent ? 1 : 0;
}
