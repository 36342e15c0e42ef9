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

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RECORDING.wav WINDOWS [THRESHOLD_DBFS]\n"
                             "       %s RECORDING.wav --profile STEP_SECONDS\n"
                             "       %s RECORDING.wav --peak LIMIT_DBFS\n",
                     argv[0], argv[0], argv[0]);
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
