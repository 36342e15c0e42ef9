// Every sound the program makes, measured the same way (the loudest 200 ms, RMS,
// and the largest sample): the tones and the signal note rendered offline by the
// program's own synthesiser settings, the four sounds as the build made them, and
// the speech as flite speaks the caption of page 1, at the program's speech volume. A child who can hear one of
// them at some volume setting must hear them all, so they must lie within 6 dB of
// one another, and none may clip.
//
// The table it prints is the one in docs/measurements.md:  build/test_soundlevels
#include "testsupport.h"

#include "widgets/statictext.h"
#include "audio/flitespeech.h"
#include "audio/fluidengine.h"
#include "audio/fluidnoteplayer.h"
#include "audio/soundclip.h"
#include "audio/soundlevels.h"
#include "state/pagetexts.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using audio::FluidEngine;
using audio::FluidNotePlayer;
using audio::levels::Level;
using namespace testsupport;

namespace {

constexpr int kRate = 44100;

// The program's synthesiser settings, rendering to a buffer; one for the whole
// test, since loading the sound font takes a while.
const std::shared_ptr<FluidEngine>& engine() {
    static const auto e = std::make_shared<FluidEngine>(VELK_SOUNDFONT);
    return e;
}

// A note as the page plays it: a click tone is ended by the tone timer's next
// tick 150 ms later; the signal note is never ended (holdMs -1).
Level renderNote(int instrument, int note, int velocity, int holdMs) {
    FluidEngine& e = *engine();
    FluidNotePlayer player(engine());
    player.setInstrument(instrument);
    player.playNote(note, velocity);
    const int total = 2 * kRate;
    std::vector<float> out(size_t(total) * 2);
    int done = 0;
    if (holdMs >= 0) {
        done = kRate * holdMs / 1000;
        e.render(out.data(), done);
        player.playNote(note, 0);
    }
    e.render(out.data() + size_t(done) * 2, total - done);
    // Quiet again before the next note is measured.
    player.silence();
    std::vector<float> rest(size_t(kRate) * 2);
    for (int s = 0; s < 30 && e.activeVoices() > 0; ++s)
        e.render(rest.data(), kRate);
    return audio::levels::measure(out.data(), size_t(total), 2, kRate);
}

// A sound as the mix plays it: interleaved stereo at the mix's rate.
Level measureClip(const std::shared_ptr<const audio::SoundClip>& clip) {
    if (!clip || clip->frameCount() == 0)
        return {-200, -200};
    return audio::levels::measure(clip->frames().data(), size_t(clip->frameCount()), 2,
                                  audio::SoundClip::kSampleRate);
}

struct Row {
    QString what;
    Level level;
};

} // namespace

class TestSoundLevels : public QObject {
    Q_OBJECT

    QVector<Row> m_rows;

    void add(const QString& what, Level level) {
        m_rows.append({what, level});
        std::printf("  %-44s %7.1f dBFS RMS   peak %6.1f dBFS\n", qPrintable(what), level.rmsDb, level.peakDb);
        std::fflush(stdout);
    }

private slots:
    void initTestCase() { std::printf("Loudest 200 ms of each sound:\n"); }

    void tones() {
        // Every note the click and colouring tones can play.
        for (int instrument : {122, 9}) {
            Level quietest{0, -200}, loudest{-200, -200};
            for (int note = 50; note <= 90; ++note) {
                const Level l = renderNote(instrument, note, 127, 150);
                if (l.rmsDb < quietest.rmsDb)
                    quietest = l;
                if (l.rmsDb > loudest.rmsDb)
                    loudest = l;
                QVERIFY2(l.peakDb < audio::levels::kMaxPeakDb,
                         qPrintable(QStringLiteral("instrument %1 note %2 peaks at %3 dBFS")
                                        .arg(instrument)
                                        .arg(note)
                                        .arg(l.peakDb)));
            }
            const QString name = instrument == 122 ? QStringLiteral("click tone (122), notes 50-90")
                                                   : QStringLiteral("colouring tone (9), notes 50-90");
            add(name + QStringLiteral(", quietest"), quietest);
            add(name + QStringLiteral(", loudest"), loudest);
        }
        add(QStringLiteral("signal note (113, note 120, velocity 90)"), renderNote(113, 120, 90, -1));
    }

    void recordedSounds() {
        for (const char* file : {"chimeWav.wav", "pageBackWav.wav", "pageForwardWav.wav", "randomWav.wav"}) {
            // Read the way the program reads its sounds.
            const Level l = measureClip(audio::SoundClip::load(builtResource(file)));
            QVERIFY2(l.rmsDb > -150, file);
            add(QString::fromLatin1(file), l);
        }
    }

    void speech() {
        // The caption of page 1, synthesised as the program speaks it, at its
        // speech level.
        startProgram();
        const QString caption = currentPage()->controls().captionLabel()->text();
        stopProgram();
        QVERIFY(!caption.isEmpty());
        const auto speech = audio::synthesiseSpeech(caption);
        QVERIFY(speech && speech->frameCount() > 0);
        add(QStringLiteral("speech (flite, volume %1): \"%2\"").arg(audio::levels::kSpeechVolume).arg(caption),
            measureClip(speech));
    }

    void speechStartsWithItsFirstSound() {
        // Every caption a page shows, instruction or title: the speech is heard
        // at once when the voice starts, not after a silent lead-in, and its
        // first sound is not cut into.
        QStringList captions;
        const state::MessageBox ignore = [](const QString&) {};
        for (int page = 1; page <= 100; ++page)
            captions << state::instructionText(page, ignore) << state::titleText(page, ignore);
        captions.removeAll(QString());
        captions.removeDuplicates();
        QVERIFY(captions.size() > 10);
        constexpr int kRate = audio::SoundClip::kSampleRate;
        auto blockDb = [](const std::vector<float>& frames, qint64 from, qint64 to, bool peak) {
            double sum = 0, largest = 0;
            for (qint64 i = from * 2; i < to * 2; ++i) {
                sum += double(frames[size_t(i)]) * frames[size_t(i)];
                largest = std::max(largest, double(std::fabs(frames[size_t(i)])));
            }
            const double amplitude = peak ? largest : std::sqrt(sum / double(2 * (to - from)));
            return amplitude > 0 ? 20 * std::log10(amplitude) : -200.0;
        };
        qint64 latestOnset = 0;
        QString latestCaption;
        for (const QString& caption : std::as_const(captions)) {
            const auto speech = audio::synthesiseSpeech(caption);
            QVERIFY2(speech && speech->frameCount() > kRate / 10, qPrintable(caption));
            const std::vector<float>& frames = speech->frames();
            // Heard: the first 10 ms that stand clearly above flite's noise floor.
            const qint64 block = kRate / 100;
            qint64 onset = 0;
            while (onset + block <= speech->frameCount() && blockDb(frames, onset, onset + block, false) < -50.0)
                onset += kRate / 1000;
            QVERIFY2(onset <= kRate * 30 / 1000,
                     qPrintable(QStringLiteral("\"%1\" is first heard %2 ms after it starts")
                                    .arg(caption)
                                    .arg(onset * 1000 / kRate)));
            const double firstMs = blockDb(frames, 0, kRate / 1000, true);
            QVERIFY2(firstMs < -45.0, qPrintable(QStringLiteral("\"%1\" starts at %2 dBFS, inside its first sound")
                                                     .arg(caption)
                                                     .arg(firstMs)));
            if (onset >= latestOnset) {
                latestOnset = onset;
                latestCaption = caption;
            }
        }
        std::printf("Speech heard at most %lld ms after its start (\"%s\")\n", latestOnset * 1000 / kRate,
                    qPrintable(latestCaption));
    }

    void allWithinSixDecibelsAndNoneClips() {
        QVERIFY(m_rows.size() >= 9);
        auto [lo, hi] = std::minmax_element(m_rows.begin(), m_rows.end(),
                                            [](const Row& a, const Row& b) { return a.level.rmsDb < b.level.rmsDb; });
        std::printf("Spread: %.1f dB (%s to %s)\n", hi->level.rmsDb - lo->level.rmsDb, qPrintable(lo->what),
                    qPrintable(hi->what));
        QVERIFY2(hi->level.rmsDb - lo->level.rmsDb <= 6.0,
                 qPrintable(QStringLiteral("%1 is %2 dB louder than %3")
                                .arg(hi->what)
                                .arg(hi->level.rmsDb - lo->level.rmsDb)
                                .arg(lo->what)));
        for (const Row& r : m_rows)
            QVERIFY2(r.level.peakDb < audio::levels::kMaxPeakDb,
                     qPrintable(QStringLiteral("%1 peaks at %2 dBFS").arg(r.what).arg(r.level.peakDb)));
    }
};

QTEST_MAIN(TestSoundLevels)
#include "test_soundlevels.moc"
