#include "audio/fluidengine.h"
#include "audio/audiolog.h"
#include "audio/soundfontfile.h"
#include "audio/soundlevels.h"

#include <QFile>
#include <fluidsynth.h>
#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

namespace audio {

namespace {
// Channels 0 to 15 are the players'; channel 9 is General MIDI's percussion.
constexpr int kPlayerChannels = 16;
constexpr int kPercussion = 9;
// Channels that never play: each holds one program selected, so that its samples,
// decoded on first use, stay in memory for the run.
constexpr int kFirstKeepChannel = 16;
constexpr int kKeepChannels = 15;
// A silent channel on which the engine tries whether a key has a sample.
constexpr int kProbeChannel = 31;
constexpr int kAllChannels = 32;

// FluidSynth reads the sound font through the file calls below. They are told
// only a name, so the name says where the bytes are: "font:" then the address of
// the engine's SoundFontFile, and a number of the engine's own, since FluidSynth
// caches decoded samples for the whole process under the name. FluidSynth opens
// the name again each time an instrument's samples are to be loaded, on whichever
// thread chose it: each open has an offset of its own.
struct FontReader {
    SoundFontFile* font = nullptr;
    fluid_long_long_t pos = 0;
};

std::string fontFileName(const SoundFontFile& font) {
    static std::atomic<unsigned> engines{0};
    char name[64];
    std::snprintf(name, sizeof name, "font:%" PRIxPTR ":%u", reinterpret_cast<uintptr_t>(&font), engines++);
    return name;
}

void* openFontFile(const char* name) {
    uintptr_t address = 0;
    unsigned engine = 0;
    if (std::sscanf(name, "font:%" SCNxPTR ":%u", &address, &engine) != 2 || !address)
        return nullptr;
    auto* file = new FontReader;
    file->font = reinterpret_cast<SoundFontFile*>(address);
    return file;
}

// Only all of count bytes is a read: of a font cut short since it was opened,
// FluidSynth then leaves the sample it was reading silent.
int readFontFile(void* buffer, fluid_long_long_t count, void* handle) {
    auto* file = static_cast<FontReader*>(handle);
    if (!file->font->read(static_cast<char*>(buffer), count, file->pos))
        return FLUID_FAILED;
    file->pos += count;
    return FLUID_OK;
}

int seekFontFile(void* handle, fluid_long_long_t offset, int origin) {
    auto* file = static_cast<FontReader*>(handle);
    fluid_long_long_t base = 0;
    if (origin == SEEK_CUR)
        base = file->pos;
    else if (origin == SEEK_END)
        base = file->font->size();
    else if (origin != SEEK_SET)
        return FLUID_FAILED;
    const fluid_long_long_t to = base + offset;
    if (to < 0 || to > file->font->size())
        return FLUID_FAILED;
    file->pos = to;
    return FLUID_OK;
}

fluid_long_long_t tellFontFile(void* handle) {
    return static_cast<FontReader*>(handle)->pos;
}

int closeFontFile(void* handle) {
    delete static_cast<FontReader*>(handle);
    return FLUID_OK;
}

} // namespace

void silenceFluidSynthLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
    });
}

FluidEngine::FluidEngine(const char* soundFont) : m_channels(kPlayerChannels) {
    silenceFluidSynthLog();
    m_settings = new_fluid_settings();
    fluid_settings_setnum(m_settings, "synth.sample-rate", 44100.0);
    fluid_settings_setint(m_settings, "synth.reverb.active", 0);
    fluid_settings_setint(m_settings, "synth.midi-channels", kAllChannels);
    fluid_settings_setnum(m_settings, "synth.gain", levels::kSynthGain);
    // Only the instruments in use are decoded: a General MIDI font holds far more.
    fluid_settings_setint(m_settings, "synth.dynamic-sample-loading", 1);
    m_synth = new_fluid_synth(m_settings);
    if (!m_synth || !soundFont)
        return;
    QString failure;
    if (std::unique_ptr<SoundFontFile> font = SoundFontFile::open(soundFont, &failure)) {
        if (fluid_sfloader_t* loader = new_fluid_defsfloader(m_settings)) {
            fluid_sfloader_set_callbacks(loader, openFontFile, readFontFile, seekFontFile, tellFontFile,
                                         closeFontFile);
            fluid_synth_add_sfloader(m_synth, loader); // the synthesiser deletes it
            // Loaded with no program chosen, so that what the file keeps is the
            // index alone; the channels choose theirs once it is loaded.
            m_sfont = fluid_synth_sfload(m_synth, fontFileName(*font).c_str(), 0);
        }
        font->setLoaded();
        if (m_sfont >= 0) {
            m_font = std::move(font);
            fluid_synth_program_reset(m_synth);
        } else {
            failure = QStringLiteral("it is not a sound font, or it is damaged or cut short");
        }
    }
    // The engine is made once for the run, so this is said once, however many
    // notes then stay silent.
    if (!failure.isEmpty())
        qCWarning(lcAudio).nospace() << "No notes will sound: the sound font " << QFile::decodeName(soundFont)
                                     << " cannot be used: " << qUtf8Printable(failure);
}

FluidEngine::~FluidEngine() {
    if (m_synth)
        delete_fluid_synth(m_synth);
    if (m_settings)
        delete_fluid_settings(m_settings);
}

int FluidEngine::acquireChannel() {
    int best = 0;
    for (int c = 0; c < kPlayerChannels; ++c) {
        if (c == kPercussion)
            continue;
        if (best == kPercussion || m_channels[c].users < m_channels[best].users)
            best = c;
    }
    ++m_channels[best].users;
    return best;
}

void FluidEngine::releaseChannel(int channel) {
    if (channel < 0 || channel >= kPlayerChannels)
        return;
    silenceChannel(channel);
    if (m_channels[channel].users > 0)
        --m_channels[channel].users;
}

void FluidEngine::programChange(int channel, int program) {
    if (!m_synth || m_sfont < 0 || channel < 0 || channel >= kPlayerChannels)
        return;
    program = std::clamp(program, 0, 127);
    fluid_synth_program_select(m_synth, channel, m_sfont, 0, program);
    fluid_synth_set_gen(m_synth, channel, GEN_ATTENUATION, float(levels::attenuationCb(program)));
    m_channels[channel].program = program;
    keepLoaded(program);
}

void FluidEngine::keepLoaded(int program) {
    if (std::find(m_loadedPrograms.begin(), m_loadedPrograms.end(), program) != m_loadedPrograms.end())
        return;
    if (int(m_loadedPrograms.size()) >= kKeepChannels)
        return; // more instruments than keep channels: the rest load when chosen
    fluid_synth_program_select(m_synth, kFirstKeepChannel + int(m_loadedPrograms.size()), m_sfont, 0, program);
    m_loadedPrograms.push_back(program);
}

bool FluidEngine::keySounds(int program, int key, int velocity) {
    auto& known = m_keys.try_emplace(program).first->second;
    if (known[key] == 0) {
        if (m_probeProgram != program) {
            fluid_synth_program_select(m_synth, kProbeChannel, m_sfont, 0, program);
            m_probeProgram = program;
        }
        // A key with a sample starts at least one voice. The audio thread may end
        // another voice meanwhile, so a key that seems silent is tried again.
        bool sounds = false;
        for (int attempt = 0; attempt < 3 && !sounds; ++attempt) {
            const int before = fluid_synth_get_active_voice_count(m_synth);
            fluid_synth_noteon(m_synth, kProbeChannel, key, std::max(velocity, 1));
            sounds = fluid_synth_get_active_voice_count(m_synth) > before;
            fluid_synth_all_sounds_off(m_synth, kProbeChannel);
        }
        known[key] = sounds ? 1 : 2;
    }
    return known[key] == 1;
}

int FluidEngine::playableKey(int program, int note, int velocity) {
    if (keySounds(program, note, velocity))
        return note;
    // Beyond either end of the instrument's samples: its nearest key, below first.
    for (int d = 1; d < 128; ++d) {
        if (note - d >= 0 && keySounds(program, note - d, velocity))
            return note - d;
        if (note + d < 128 && keySounds(program, note + d, velocity))
            return note + d;
    }
    return -1;
}

void FluidEngine::noteOn(int channel, int note, int velocity) {
    if (!m_synth || m_sfont < 0 || note < 0 || note > 127 || channel < 0 || channel >= kPlayerChannels)
        return;
    Channel& ch = m_channels[channel];
    if (velocity <= 0) {
        if (ch.struck[note] >= 0) {
            // A note whose voice already ended reports failure; that is fine.
            fluid_synth_noteoff(m_synth, channel, ch.struck[note]);
            ch.struck[note] = -1;
        }
        return;
    }
    if (ch.program < 0)
        programChange(channel, 0);
    const int key = playableKey(ch.program, note, velocity);
    if (key < 0)
        return;
    // The shift is the channel's: FluidSynth picks a key's sample by the key's
    // tuned pitch, so retuning the key itself would only find no sample again.
    const int shift = note - key;
    if (shift != ch.shift) {
        fluid_synth_set_gen(m_synth, channel, GEN_COARSETUNE, float(shift));
        ch.shift = shift;
    }
    fluid_synth_noteon(m_synth, channel, key, std::min(velocity, 127));
    ch.struck[note] = int8_t(key);
}

void FluidEngine::silenceChannel(int channel) {
    if (channel < 0 || channel >= kPlayerChannels)
        return;
    for (int note = 0; note < 128; ++note)
        noteOn(channel, note, 0);
}

void FluidEngine::render(float* out, int frames) {
    if (m_synth)
        fluid_synth_write_float(m_synth, frames, out, 0, 2, out, 1, 2);
}

int FluidEngine::activeVoices() const {
    return m_synth ? fluid_synth_get_active_voice_count(m_synth) : 0;
}

} // namespace audio
