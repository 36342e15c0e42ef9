// The note players' synthesiser, rendered into a buffer: notes sound at their
// pitch, on channels of their own, and silence ends only what they struck.
#include "testsupport.h"

#include "platform/fluidplayer.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <vector>

using platform::FluidEngine;
using platform::FluidNotePlayer;

namespace {

constexpr int kRate = 44100; // the engine's sample rate

std::vector<float> renderFrames(FluidEngine& e, int frames) {
    std::vector<float> out(size_t(frames) * 2, 0.5f); // not silence, so unwritten frames show
    e.render(out.data(), frames);
    return out;
}

float peak(const std::vector<float>& s, size_t from = 0) {
    float p = 0;
    for (size_t i = from; i < s.size(); ++i)
        p = std::max(p, std::fabs(s[i]));
    return p;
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
        const FluidEngine* first = platform::FluidEngine::shared().get();
        QVERIFY(first && first->hasSoundFont());
        for (int page = 0; page < 3; ++page) {
            auto tone = platform::makeFluidNotePlayer();
            auto signal = platform::makeFluidNotePlayer();
            tone->setInstrument(122);
            tone->playNote(60, 127);
            signal->setInstrument(113);
            signal->playNote(120, 90);
            tone->silence();
            signal->silence();
        }
        QCOMPARE(platform::FluidEngine::shared().get(), first);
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

};

QTEST_MAIN(TestSynthesiser)
#include "test_synthesiser.moc"
