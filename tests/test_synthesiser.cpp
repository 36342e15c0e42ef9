// The note players' synthesiser, rendered into a buffer: notes sound at their
// pitch, on channels of their own, and silence ends only what they struck; what
// is asked before the synthesiser is ready plays once it is; a sound font removed
// or replaced under it changes nothing, and one cut short breaks nothing; a sound
// font that cannot be used is said, once.
#include "audiotestsupport.h"
#include "testsupport.h"

#include "audio/fluidengine.h"
#include "audio/fluidengineloader.h"
#include "audio/fluidnoteplayer.h"
#include "audio/soundfontfile.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <future>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using audio::FluidEngine;
using audio::FluidEngineLoader;
using audio::FluidNotePlayer;
using audio::SoundFontFile;
using testsupport::peak;

namespace {

constexpr int kRate = 44100; // the engine's sample rate

std::vector<float> renderFrames(FluidEngine& e, int frames) {
    std::vector<float> out(size_t(frames) * 2, 0.5f); // not silence, so unwritten frames show
    e.render(out.data(), frames);
    return out;
}

// The strongest frequency of the first frames of a stereo render, searched every
// 2 Hz from 50 Hz to 20 kHz (Goertzel, Hann window: finer than its main lobe).
double strongestFrequency(const std::vector<float>& s, int frames = 8192) {
    frames = std::min<int>(frames, int(s.size() / 2));
    std::vector<double> x(static_cast<size_t>(frames), 0.0);
    for (int i = 0; i < frames; ++i)
        x[size_t(i)] = 0.5 * (s[2 * size_t(i)] + s[2 * size_t(i) + 1]) * (0.5 - 0.5 * std::cos(2 * M_PI * i / (frames - 1)));
    double best = 0, bestPower = -1;
    for (double f = 50; f < 20000; f += 2) {
        const double c = 2 * std::cos(2 * M_PI * f / kRate);
        double s1 = 0, s2 = 0;
        for (double v : x) {
            const double s0 = v + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
        if (power > bestPower) {
            bestPower = power;
            best = f;
        }
    }
    return best;
}

double noteFrequency(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

constexpr qint64 kMs = 1'000'000;

// A synthesiser that takes as long to load as the test wants: it is made once
// release() is called. Its clock is the test's.
struct SlowSynthesiser {
    std::promise<void> released;
    std::shared_ptr<testsupport::TestClock> clock = std::make_shared<testsupport::TestClock>();
    qint64 now = 0;
    FluidEngineLoader loader{[made = released.get_future().share()] {
                                 made.wait();
                                 return std::make_shared<FluidEngine>(VELK_SOUNDFONT);
                             },
                             clock};

    // Moves the clock on to at, since the synthesiser was asked for.
    void moveTo(qint64 at) {
        clock->advance(at - now);
        now = at;
    }

    // Lets the engine be made, and waits for the players to be told.
    bool release() {
        QSignalSpy ready(&loader, &FluidEngineLoader::ready);
        released.set_value();
        return ready.wait(10000);
    }
};

// What the engine renders once the instrument's note has been struck alone.
std::vector<float> noteAlone(int program, int note, int frames) {
    FluidEngine e(VELK_SOUNDFONT);
    const int ch = e.acquireChannel();
    e.programChange(ch, program);
    e.noteOn(ch, note, 127);
    return renderFrames(e, frames);
}

// Renders until no voice sounds; false if one still does after a few seconds.
bool soundsOut(FluidEngine& e) {
    return QTest::qWaitFor(
        [&] {
            renderFrames(e, 4410);
            return e.activeVoices() == 0;
        },
        5000);
}

// The engine's first channel with the piano chosen and a note of it heard, so
// that the piano's samples are read; -1 if it did not sound.
int startPiano(FluidEngine& e) {
    if (!e.hasSoundFont())
        return -1;
    const int ch = e.acquireChannel();
    e.programChange(ch, 0);
    e.noteOn(ch, 60, 100);
    return peak(renderFrames(e, 4410)) > 0.001f ? ch : -1;
}

// Instruments chosen only now: their samples are read from the font as it then is.
constexpr int kLaterPrograms[] = {19, 112, 121, 8, 73};

// A note of each of them, one after the other, on the channel.
std::vector<std::vector<float>> playLaterPrograms(FluidEngine& e, int ch) {
    std::vector<std::vector<float>> played;
    for (int program : kLaterPrograms) {
        e.silenceChannel(ch);
        e.programChange(ch, program);
        e.noteOn(ch, 72, 100);
        played.push_back(renderFrames(e, kRate / 4));
    }
    return played;
}

// The lines written under the sound's logging category while it exists, on any
// thread, whatever the rules the run started with say of the category (ctest
// turns warnings off).
class AudioLog {
public:
    AudioLog() {
        s_previousFilter = QLoggingCategory::installFilter(enableAudio);
        s_previousHandler = qInstallMessageHandler(collect);
    }
    ~AudioLog() {
        qInstallMessageHandler(s_previousHandler);
        QLoggingCategory::installFilter(s_previousFilter);
        std::lock_guard lock(s_mutex);
        s_lines.clear();
    }
    AudioLog(const AudioLog&) = delete;
    AudioLog& operator=(const AudioLog&) = delete;

    QStringList lines() const {
        std::lock_guard lock(s_mutex);
        return s_lines;
    }

private:
    static constexpr const char* kCategory = "velk.audio";

    static void enableAudio(QLoggingCategory* category) {
        if (s_previousFilter)
            s_previousFilter(category);
        if (qstrcmp(category->categoryName(), kCategory) == 0)
            category->setEnabled(QtWarningMsg, true);
    }
    static void collect(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtWarningMsg && qstrcmp(context.category, kCategory) == 0) {
            std::lock_guard lock(s_mutex);
            s_lines << text;
        } else if (s_previousHandler) {
            s_previousHandler(type, context, text);
        }
    }

    static inline QLoggingCategory::CategoryFilter s_previousFilter = nullptr;
    static inline QtMessageHandler s_previousHandler = nullptr;
    static inline std::mutex s_mutex;
    static inline QStringList s_lines;
};

// A copy of the installed sound font in dir, for a test to change under the
// engine; empty if it cannot be made.
QString copyOfTheFont(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("font.sf3"));
    return QFile::copy(QStringLiteral(VELK_SOUNDFONT), path) ? path : QString();
}

} // namespace

class TestSynthesiser : public QObject {
    Q_OBJECT
private slots:
    // ---------------- FluidSynth ----------------

    void fluidNoteSoundsAndVelocityZeroSilencesIt() {
        FluidEngine e(VELK_SOUNDFONT);
        QVERIFY(e.hasSoundFont());
        int ch = e.acquireChannel();
        e.programChange(ch, 19); // church organ: it holds its note until released
        QVERIFY(peak(renderFrames(e, 4410)) == 0.0f); // nothing before the first note

        e.noteOn(ch, 60, 127);
        const auto on = renderFrames(e, kRate / 2);
        const float sounding = peak(on);
        QVERIFY2(sounding > 0.02f, qPrintable(QString::number(sounding)));

        // The same note held a while longer is still loud: what follows is the
        // release's doing, not the instrument dying away on its own.
        FluidEngine held(VELK_SOUNDFONT);
        int hc = held.acquireChannel();
        held.programChange(hc, 19);
        held.noteOn(hc, 60, 127);
        renderFrames(held, kRate / 2);
        const float stillHeld = peak(renderFrames(held, kRate));
        QVERIFY2(stillHeld > sounding / 4, qPrintable(QString::number(stillHeld)));

        e.noteOn(ch, 60, 0);
        const auto after = renderFrames(e, 3 * kRate); // release tail, then quiet
        const float tail = peak(after, after.size() - 2 * 4410);
        QVERIFY2(tail < sounding / 100, qPrintable(QStringLiteral("%1 vs %2").arg(tail).arg(sounding)));
    }

    void fluidChannelsAreOwnAndSkipPercussion() {
        FluidEngine e(VELK_SOUNDFONT);
        std::set<int> seen;
        for (int i = 0; i < 15; ++i)
            seen.insert(e.acquireChannel());
        QCOMPARE(int(seen.size()), 15);
        QVERIFY(!seen.count(9));
        // Two players made one after the other never share a channel.
        FluidEngine f(VELK_SOUNDFONT);
        int a = f.acquireChannel(), b = f.acquireChannel();
        QVERIFY(a != b);
        f.releaseChannel(a);
        QCOMPARE(f.acquireChannel(), a);
    }

    void fluidInstrumentIsProgramMinusOne_data() {
        QTest::addColumn<int>("instrument");
        QTest::newRow("1 piano") << 1;
        QTest::newRow("20 organ") << 20;
        QTest::newRow("113 bell") << 113;
        QTest::newRow("122 breath") << 122;
        QTest::newRow("9 celesta") << 9;
    }
    void fluidInstrumentIsProgramMinusOne() {
        QFETCH(int, instrument);
        auto viaPlayer = [&](int instr) {
            auto e = std::make_shared<FluidEngine>(VELK_SOUNDFONT);
            FluidNotePlayer p(e);
            p.setInstrument(instr);
            p.playNote(72, 100);
            return renderFrames(*e, kRate / 4);
        };
        auto viaProgram = [&](int program) {
            FluidEngine e(VELK_SOUNDFONT);
            int ch = e.acquireChannel(); // the first channel, as the player's
            e.programChange(ch, program);
            e.noteOn(ch, 72, 100);
            return renderFrames(e, kRate / 4);
        };
        const auto played = viaPlayer(instrument);
        QVERIFY(peak(played) > 0.001f);
        QVERIFY(played == viaProgram(instrument - 1));
        QVERIFY(played != viaProgram(instrument));
    }

    void fluidPlayerKeepsItsInstrumentPerPlayer() {
        // Two players on one engine: each keeps its own instrument on its own channel.
        auto shared = std::make_shared<FluidEngine>(VELK_SOUNDFONT);
        FluidNotePlayer a(shared), b(shared);
        a.setInstrument(20);
        b.setInstrument(113);
        QCOMPARE(a.instrument(), 20);
        QCOMPARE(b.instrument(), 113);
        a.playNote(60, 100);
        b.playNote(84, 100);
        const auto both = renderFrames(*shared, kRate / 4);

        FluidEngine ref(VELK_SOUNDFONT);
        int ca = ref.acquireChannel(), cb = ref.acquireChannel();
        ref.programChange(ca, 19);
        ref.programChange(cb, 112);
        ref.noteOn(ca, 60, 100);
        ref.noteOn(cb, 84, 100);
        QVERIFY(both == renderFrames(ref, kRate / 4));
    }

    void fluidNotesBeyondTheSamplesSoundAtTheirPitch_data() {
        QTest::addColumn<int>("instrument");
        QTest::addColumn<int>("note");
        QTest::addColumn<int>("velocity");
        // The signal note: the bell's samples stop well below note 120.
        QTest::newRow("signal note") << 113 << 120 << 90;
        QTest::newRow("celesta above its top") << 9 << 117 << 127;
        QTest::newRow("celesta within its samples") << 9 << 84 << 127;
    }
    void fluidNotesBeyondTheSamplesSoundAtTheirPitch() {
        QFETCH(int, instrument);
        QFETCH(int, note);
        QFETCH(int, velocity);
        auto e = std::make_shared<FluidEngine>(VELK_SOUNDFONT);
        FluidNotePlayer p(e);
        p.setInstrument(instrument);
        p.playNote(note, velocity);
        QVERIFY(e->activeVoices() > 0);
        const auto on = renderFrames(*e, kRate / 2);
        QVERIFY2(peak(on) > 0.01f, qPrintable(QString::number(peak(on))));
        const double f = strongestFrequency(on);
        const double semitones = 12 * std::log2(f / noteFrequency(note));
        QVERIFY2(std::fabs(semitones) < 1.0,
                 qPrintable(QStringLiteral("strongest %1 Hz, %2 semitones off").arg(f).arg(semitones)));
        // Velocity 0 ends it like any other note.
        p.playNote(note, 0);
        renderFrames(*e, 8 * kRate);
        QCOMPARE(e->activeVoices(), 0);
    }

    void fluidSilenceEndsOnlyThatPlayersNotes() {
        auto e = std::make_shared<FluidEngine>(VELK_SOUNDFONT);
        FluidNotePlayer a(e), b(e);
        a.setInstrument(20); // church organ: it holds its notes until released
        b.setInstrument(20);
        a.playNote(60, 100);
        a.playNote(64, 100);
        a.playNote(120, 100); // shifted onto the organ's top key
        b.playNote(67, 100);
        renderFrames(*e, kRate / 4);
        const int both = e->activeVoices();
        a.silence();
        renderFrames(*e, 8 * kRate); // a's release tails die away
        const int left = e->activeVoices();
        QVERIFY2(left > 0 && left < both, qPrintable(QStringLiteral("%1 of %2").arg(left).arg(both)));
        QVERIFY(peak(renderFrames(*e, kRate / 4)) > 0.01f); // b goes on
        b.silence();
        renderFrames(*e, 8 * kRate);
        QCOMPARE(e->activeVoices(), 0);
        // A player given up ends its notes too.
        {
            FluidNotePlayer c(e);
            c.setInstrument(20);
            c.playNote(72, 100);
        }
        renderFrames(*e, 8 * kRate);
        QCOMPARE(e->activeVoices(), 0);
    }

    void fluidRunEngineOutlivesItsPlayers() {
        // Made once for the run: players coming and going, page after page,
        // never tear it down, and the next page's first note does not wait for
        // a new synthesiser and sound font.
        FluidEngineLoader loader([] { return std::make_shared<FluidEngine>(VELK_SOUNDFONT); });
        const std::shared_ptr<FluidEngine> first = loader.waitForEngine(std::chrono::seconds(10));
        QVERIFY(first && first->hasSoundFont());
        for (int page = 0; page < 3; ++page) {
            auto tone = loader.newPlayer(1);
            auto signal = loader.newPlayer(113);
            tone->setInstrument(122);
            tone->playNote(60, 127);
            signal->setInstrument(113);
            signal->playNote(120, 90);
            QVERIFY(first->activeVoices() > 0);
            tone->silence();
            signal->silence();
        }
        QCOMPARE(loader.engineIfReady(), first);
    }

    // ---------------- before the synthesiser is ready ----------------

    void launchToneAskedBeforeTheSynthesiserIsReadyPlaysOnceItIs() {
        // The first page's tone as its tone timer asks for it: the piano chosen,
        // note 50 a tick later, every tone ended the tick after.
        SlowSynthesiser synth;
        auto tone = synth.loader.newPlayer(1);
        synth.moveTo(150 * kMs);
        tone->playNote(50, 127);
        synth.moveTo(300 * kMs);
        for (int note = 50; note <= 90; ++note)
            tone->playNote(note, 0);
        QVERIFY(!synth.loader.engineIfReady());

        QVERIFY(synth.release());
        const std::shared_ptr<FluidEngine> e = synth.loader.engineIfReady();
        QVERIFY(e);
        QCOMPARE(e->activeVoices(), 0); // the piano is chosen; its note is a tick away
        synth.moveTo(450 * kMs);
        QVERIFY(QTest::qWaitFor([&] { return e->activeVoices() > 0; }, 5000));
        const auto played = renderFrames(*e, 8192);
        QVERIFY2(peak(played) > 0.01f, qPrintable(QString::number(peak(played))));
        QVERIFY(played == noteAlone(0, 50, 8192));
        // The piano's low notes are strongest an octave up.
        const double f = strongestFrequency(played);
        const double semitones = 12 * std::log2(f / noteFrequency(50));
        QVERIFY2(std::fabs(std::remainder(semitones, 12.0)) < 1.0,
                 qPrintable(QStringLiteral("strongest %1 Hz, %2 semitones off").arg(f).arg(semitones)));
        synth.moveTo(600 * kMs); // and its note-off a tick later
        QVERIFY(soundsOut(*e));
    }

    void keptNoteSoundsItsWholeLength_data() {
        QTest::addColumn<qint64>("readyAt");
        QTest::addColumn<qint64>("endedAt");
        QTest::newRow("ended before the synthesiser is ready") << 300 * kMs << 150 * kMs;
        QTest::newRow("ended once it is") << 100 * kMs << 150 * kMs;
    }
    void keptNoteSoundsItsWholeLength() {
        QFETCH(qint64, readyAt);
        QFETCH(qint64, endedAt);
        SlowSynthesiser synth;
        auto player = synth.loader.newPlayer(20); // church organ: it holds its note until released
        player->playNote(60, 127);
        if (endedAt < readyAt) {
            synth.moveTo(endedAt);
            player->playNote(60, 0);
        }
        synth.moveTo(readyAt);
        QVERIFY(synth.release());
        const std::shared_ptr<FluidEngine> e = synth.loader.engineIfReady();
        QVERIFY(e && e->activeVoices() > 0); // played at once
        if (endedAt >= readyAt) {
            synth.moveTo(endedAt);
            player->playNote(60, 0);
        }
        // Still held: the note-off comes as long after the note as it was asked.
        const int held = int(endedAt * kRate / 1'000'000'000);
        QVERIFY(renderFrames(*e, held) == noteAlone(19, 60, held));
        synth.moveTo(readyAt + endedAt);
        QVERIFY(soundsOut(*e));
    }

    // What the players kept plays when the clock comes to it, for every player
    // on the clock, not when their timers would in real time (a minute here).
    void keptRequestsPlayWhenTheClockJumpsToThem() {
        SlowSynthesiser synth;
        auto low = synth.loader.newPlayer(20); // church organ: it holds its note until released
        auto high = synth.loader.newPlayer(20);
        low->playNote(60, 127);
        high->playNote(67, 127);
        synth.moveTo(60'000 * kMs);
        low->playNote(60, 0);
        high->playNote(67, 0);
        QVERIFY(synth.release());
        const std::shared_ptr<FluidEngine> e = synth.loader.engineIfReady();
        QVERIFY(e && e->activeVoices() > 0); // the notes at once, their ends a minute on
        synth.moveTo(120'000 * kMs);
        QVERIFY(soundsOut(*e));
    }

    void fluidMissingSoundFontIsSilent() {
        FluidEngine e("/nonexistent/none.sf2");
        QVERIFY(!e.hasSoundFont());
        int ch = e.acquireChannel();
        e.programChange(ch, 0);
        e.noteOn(ch, 60, 127);
        QCOMPARE(peak(renderFrames(e, 4410)), 0.0f);
        auto engine = std::make_shared<FluidEngine>(nullptr);
        FluidNotePlayer p(engine);
        p.setInstrument(1);
        p.playNote(60, 100);
        p.playNote(60, 0);
        p.playNote(200, 100); // out of range: ignored
        QCOMPARE(peak(renderFrames(*engine, 4410)), 0.0f);
    }


    // ---------------- the sound font changed under the engine ----------------

    void fontRemovedOrReplacedUnderTheEngineChangesNothing_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("removed") << QStringLiteral("remove");
        QTest::newRow("replaced by another file") << QStringLiteral("replace");
        QTest::newRow("replaced by a FIFO") << QStringLiteral("fifo");
    }
    void fontRemovedOrReplacedUnderTheEngineChangesNothing() {
        QFETCH(QString, change);
        QTemporaryDir dir;
        const QString path = copyOfTheFont(dir);
        QVERIFY(!path.isEmpty());
        const QByteArray name = QFile::encodeName(path);
        FluidEngine e(name.constData());
        const int ch = startPiano(e);
        QVERIFY(ch >= 0);

        if (change == QLatin1String("remove")) {
            QVERIFY(QFile::remove(path));
        } else if (change == QLatin1String("replace")) {
            const QString other = dir.filePath(QStringLiteral("other.sf3"));
            QVERIFY(testsupport::writeFile(other, QByteArray("not a sound font")));
            QCOMPARE(::rename(QFile::encodeName(other).constData(), name.constData()), 0);
        } else {
            QVERIFY(QFile::remove(path));
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        }

        const auto played = playLaterPrograms(e, ch);
        for (size_t i = 0; i < played.size(); ++i)
            QVERIFY2(peak(played[i]) > 0.001f,
                     qPrintable(QStringLiteral("program %1: %2").arg(kLaterPrograms[i]).arg(peak(played[i]))));
        // Note for note what the font as installed plays.
        FluidEngine installed(VELK_SOUNDFONT);
        QCOMPARE(startPiano(installed), ch);
        QVERIFY(played == playLaterPrograms(installed, ch));
    }

    void fontCutShortUnderTheEngineBreaksNothing_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("samplesLeft"); // every sample's bytes are still in the file
        QTest::newRow("emptied") << QStringLiteral("empty") << false;
        QTest::newRow("half of it left") << QStringLiteral("half") << false;
        // The font's index is at its end: the samples are all there, but an
        // index read again from the file would be cut short.
        QTest::newRow("its last byte cut off") << QStringLiteral("last byte") << true;
    }
    void fontCutShortUnderTheEngineBreaksNothing() {
        QFETCH(QString, change);
        QFETCH(bool, samplesLeft);
        QTemporaryDir dir;
        const QString path = copyOfTheFont(dir);
        QVERIFY(!path.isEmpty());
        const QByteArray name = QFile::encodeName(path);
        FluidEngine e(name.constData());
        const int ch = startPiano(e);
        QVERIFY(ch >= 0);

        const qint64 size = QFileInfo(path).size();
        const qint64 left = change == QLatin1String("empty") ? 0
                            : change == QLatin1String("half")  ? size / 2
                                                                : size - 1;
        QCOMPARE(::truncate(name.constData(), off_t(left)), 0);

        // What cannot be read whole stays silent; nothing is played from bytes
        // that were never read.
        const auto played = playLaterPrograms(e, ch);
        for (size_t i = 0; i < played.size(); ++i) {
            const QString program = QStringLiteral("program %1: %2").arg(kLaterPrograms[i]).arg(peak(played[i]));
            QVERIFY2(std::all_of(played[i].begin(), played[i].end(), [](float v) { return std::isfinite(v); }),
                     qPrintable(program));
            if (samplesLeft)
                QVERIFY2(peak(played[i]) > 0.001f, qPrintable(program));
        }
        // The piano's samples were read at the start: it plays on.
        e.silenceChannel(ch);
        e.programChange(ch, 0);
        e.noteOn(ch, 60, 100);
        QVERIFY(peak(renderFrames(e, 4410)) > 0.001f);
    }

    void fontFileReadsOnlyWhatIsThere_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("removed") << QStringLiteral("remove");
        QTest::newRow("replaced by another file") << QStringLiteral("replace");
        QTest::newRow("cut short in place") << QStringLiteral("truncate");
        // While FluidSynth reads the index: what is no longer there fails to
        // read, rather than reading as whatever the buffer held.
        QTest::newRow("cut short while loading") << QStringLiteral("truncate while loading");
    }
    void fontFileReadsOnlyWhatIsThere() {
        QFETCH(QString, change);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("font.sf3"));
        constexpr qint64 ahead = SoundFontFile::kReadAheadBytes;
        constexpr qint64 size = 6 * ahead;
        QByteArray bytes(qsizetype(size), Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7 + i / 251);
        QVERIFY(testsupport::writeFile(path, bytes));
        const QByteArray name = QFile::encodeName(path);
        const std::unique_ptr<SoundFontFile> file = SoundFontFile::open(name.constData(), nullptr);
        QVERIFY(file);
        QCOMPARE(file->size(), size);
        // The index, read while loading, is kept: [0, 2 * ahead - 10), by a
        // read ahead and one that went on past it, and [4 * ahead, size), by a
        // read ahead and a longer one from where it began, unless the file was
        // cut short before them.
        const qint64 cutTo = 2 * ahead + 1000;
        const bool cutWhileLoading = change == QLatin1String("truncate while loading");
        std::vector<char> index(size_t(2 * ahead));
        QVERIFY(file->read(index.data(), 60, 0));
        QVERIFY(file->read(index.data(), 40, 60));
        QVERIFY(file->read(index.data(), 20, ahead - 10));
        if (cutWhileLoading) {
            QCOMPARE(::truncate(name.constData(), off_t(cutTo)), 0);
            QVERIFY(!file->read(index.data(), 100, cutTo - 50)); // in part
        }
        QCOMPARE(file->read(index.data(), 10, 4 * ahead), !cutWhileLoading);
        QCOMPARE(file->read(index.data(), 2 * ahead, 4 * ahead), !cutWhileLoading);
        file->setLoaded();

        if (change == QLatin1String("remove")) {
            QVERIFY(QFile::remove(path));
        } else if (change == QLatin1String("replace")) {
            const QString other = dir.filePath(QStringLiteral("other.sf3"));
            QVERIFY(testsupport::writeFile(other, QByteArray(qsizetype(2 * size), 'x')));
            QCOMPARE(::rename(QFile::encodeName(other).constData(), name.constData()), 0);
        } else if (change == QLatin1String("truncate")) {
            QCOMPARE(::truncate(name.constData(), off_t(cutTo)), 0);
        }
        const bool cut = change == QLatin1String("truncate");

        const struct {
            qint64 count, pos;
            // All of count bytes, as they were: as the file stands, once it
            // was cut short after loading, and once it was while loading.
            bool read, readOnceCut, readCutWhileLoading;
        } reads[] = {
            {100, 0, true, true, true}, // kept
            {10, 2 * ahead - 20, true, true, true},
            {10, 5 * ahead + 100, true, true, false}, // kept only if it was there to read
            {100, 2 * ahead - 50, true, true, true}, // kept in part, the rest still in the file
            {100, cutTo - 100, true, true, true},
            {100, cutTo - 50, true, false, false}, // in part
            {100, 3 * ahead, true, false, false},
            {0, size, true, true, true},
            {100, size - 50, false, false, false}, // beyond the end the file had when it was opened
            {1, -1, false, false, false},
            {-1, 0, false, false, false},
        };
        for (const auto& r : reads) {
            std::vector<char> got(size_t(std::max<qint64>(r.count, 1)), 0);
            const bool read = file->read(got.data(), r.count, r.pos);
            QVERIFY2(read == (cutWhileLoading ? r.readCutWhileLoading : cut ? r.readOnceCut : r.read),
                     qPrintable(QStringLiteral("%1 at %2").arg(r.count).arg(r.pos)));
            if (read)
                QVERIFY(std::equal(got.begin(), got.begin() + r.count, bytes.begin() + r.pos));
        }
    }

    // ---------------- a sound font that cannot be used ----------------

    void unusableSoundFontIsSaidOnce_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("said");
        QTest::newRow("a good one") << QStringLiteral("good") << false;
        QTest::newRow("missing") << QStringLiteral("missing") << true;
        QTest::newRow("empty") << QStringLiteral("empty") << true;
        QTest::newRow("cut short") << QStringLiteral("cut short") << true;
        QTest::newRow("a FIFO") << QStringLiteral("fifo") << true;
    }
    void unusableSoundFontIsSaidOnce() {
        QFETCH(QString, kind);
        QFETCH(bool, said);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("font.sf3"));
        if (kind == QLatin1String("good")) {
            path = copyOfTheFont(dir);
            QVERIFY(!path.isEmpty());
        } else if (kind == QLatin1String("empty")) {
            QVERIFY(testsupport::writeFile(path, QByteArray()));
        } else if (kind == QLatin1String("cut short")) {
            QFile font(QStringLiteral(VELK_SOUNDFONT));
            QVERIFY(font.open(QIODevice::ReadOnly));
            QVERIFY(testsupport::writeFile(path, font.read(64 * 1024)));
        } else if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }

        AudioLog log;
        // Made on a thread of its own, as the program makes it.
        const QByteArray name = QFile::encodeName(path);
        const auto made = testsupport::resultWithin(testsupport::kHangDeadline,
                                                    [name] { return std::make_shared<FluidEngine>(name.constData()); });
        QVERIFY2(made, "making the synthesiser waited on what stands at the sound font's path");
        FluidEngine& e = **made;
        QCOMPARE(e.hasSoundFont(), !said);
        // Said when the engine is made, not again for each silent note.
        const int ch = e.acquireChannel();
        for (int program : {0, 19, 112}) {
            e.programChange(ch, program);
            for (int note = 60; note < 64; ++note)
                e.noteOn(ch, note, 100);
            renderFrames(e, 441);
        }
        const QStringList lines = log.lines();
        QCOMPARE(lines.size(), said ? 1 : 0);
        if (said)
            QVERIFY2(lines.front().contains(path), qPrintable(lines.front()));
    }
};

QTEST_MAIN(TestSynthesiser)
#include "test_synthesiser.moc"
