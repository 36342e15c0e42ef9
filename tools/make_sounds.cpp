// Renders the program's four recorded sounds with FluidSynth from a few notes,
// each brought to the level that all of the program's sounds share.
//
//   make_sounds SOUNDFONT OUT_DIR
#include "audio/soundlevels.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Note {
    double at;     // seconds
    double length; // seconds
    int channel, key, velocity;
};

struct Sound {
    const char* file;
    double seconds;
    std::vector<std::pair<int, int>> programs; // channel, GM program (0-based)
    std::vector<Note> notes;
};

void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

bool writeWav(const std::string& path, const std::vector<int16_t>& samples, int rate) {
    std::vector<uint8_t> b;
    uint32_t dataBytes = uint32_t(samples.size() * 2);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    put32(b, 36 + dataBytes);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(b, 16);
    put16(b, 1);              // PCM
    put16(b, 2);              // stereo
    put32(b, uint32_t(rate));
    put32(b, uint32_t(rate * 4));
    put16(b, 4);
    put16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put32(b, dataBytes);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size() &&
              std::fwrite(samples.data(), 2, samples.size(), f) == samples.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_sounds SOUNDFONT OUT_DIR\n");
        return 2;
    }
    const int rate = 44100;
    const std::vector<Sound> sounds = {
        // A bright rising chime: celesta and glockenspiel, C E G C.
        {"chimeWav.wav", 1.6, {{0, 8}, {1, 9}},
         {{0.00, 0.9, 0, 84, 110}, {0.12, 0.9, 0, 88, 110}, {0.24, 0.9, 0, 91, 110}, {0.36, 1.1, 0, 96, 120},
          {0.36, 1.1, 1, 96, 90}}},
        // Page back: two falling notes on the marimba.
        {"pageBackWav.wav", 0.5, {{0, 12}}, {{0.00, 0.18, 0, 76, 110}, {0.12, 0.3, 0, 69, 110}}},
        // Page forward: two rising notes on the xylophone.
        {"pageForwardWav.wav", 0.5, {{0, 13}}, {{0.00, 0.18, 0, 69, 110}, {0.12, 0.3, 0, 76, 110}}},
        // Random page: a playful run up and down, about one second.
        {"randomWav.wav", 1.05, {{0, 11}},
         {{0.00, 0.12, 0, 72, 100}, {0.10, 0.12, 0, 79, 100}, {0.20, 0.12, 0, 76, 100}, {0.30, 0.12, 0, 84, 100},
          {0.40, 0.12, 0, 74, 100}, {0.50, 0.12, 0, 81, 100}, {0.60, 0.12, 0, 77, 100}, {0.70, 0.3, 0, 86, 110}}},
    };

    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    for (const Sound& s : sounds) {
        fluid_settings_t* settings = new_fluid_settings();
        fluid_settings_setnum(settings, "synth.sample-rate", rate);
        fluid_synth_t* synth = new_fluid_synth(settings);
        int sf = fluid_synth_sfload(synth, argv[1], 1);
        if (sf < 0) {
            std::fprintf(stderr, "cannot load sound font %s\n", argv[1]);
            return 1;
        }
        for (auto [ch, prog] : s.programs)
            fluid_synth_program_select(synth, ch, sf, 0, prog);
        const int total = int(s.seconds * rate);
        std::vector<float> out(size_t(total) * 2);
        // Events in time order, rendered in slices between them.
        struct Ev {
            int frame, ch, key, vel;
        };
        std::vector<Ev> evs;
        for (const Note& n : s.notes) {
            evs.push_back({int(n.at * rate), n.channel, n.key, n.velocity});
            evs.push_back({int((n.at + n.length) * rate), n.channel, n.key, 0});
        }
        std::sort(evs.begin(), evs.end(), [](const Ev& a, const Ev& b) { return a.frame < b.frame; });
        int pos = 0;
        size_t e = 0;
        while (pos < total) {
            while (e < evs.size() && evs[e].frame <= pos) {
                if (evs[e].vel > 0)
                    fluid_synth_noteon(synth, evs[e].ch, evs[e].key, evs[e].vel);
                else
                    fluid_synth_noteoff(synth, evs[e].ch, evs[e].key);
                ++e;
            }
            int next = e < evs.size() ? std::min(total, evs[e].frame) : total;
            int frames = std::max(1, next - pos);
            frames = std::min(frames, total - pos);
            float* at = out.data() + size_t(pos) * 2;
            fluid_synth_write_float(synth, frames, at, 0, 2, at, 1, 2);
            pos += frames;
        }
        // A short fade so that no sound ends in a click.
        const int fade = rate / 50;
        for (int i = 0; i < fade && i < total; ++i) {
            float g = float(i) / fade;
            size_t k = size_t(total - 1 - i) * 2;
            out[k] *= g;
            out[k + 1] *= g;
        }
        // To the shared level, unless that would bring a peak too close to full
        // scale (with half a decibel to spare for the rounding to 16 bits).
        const auto level = audio::levels::measure(out.data(), size_t(total), 2, rate);
        if (level.rmsDb < -150) {
            std::fprintf(stderr, "%s came out silent\n", s.file);
            return 1;
        }
        const double gainDb = std::min(audio::levels::kTargetRmsDb - level.rmsDb,
                                       audio::levels::kMaxPeakDb - 0.5 - level.peakDb);
        const double gain = std::pow(10.0, gainDb / 20);
        std::vector<int16_t> pcm(out.size());
        for (size_t i = 0; i < out.size(); ++i)
            pcm[i] = int16_t(std::lround(std::clamp(out[i] * gain, -1.0, 1.0) * 32767));
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
        if (!writeWav(std::string(argv[2]) + "/" + s.file, pcm, rate)) {
            std::fprintf(stderr, "cannot write %s\n", s.file);
            return 1;
        }
    }
    return 0;
}
