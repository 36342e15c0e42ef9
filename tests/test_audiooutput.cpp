// The one audio output on a device and a clock of the test's own: no sound
// server is needed and nothing is heard. The device renders only when the test
// asks it to, the clock moves only when the test moves it, and the output's
// watch runs only when the test calls tick().
#include "audiotestsupport.h"
#include "testsupport.h"

#include "audio/audiooutput.h"
#include "audio/flitespeech.h"
#include "audio/fluidengine.h"
#include "audio/outputpace.h"
#include "audio/soundclip.h"
#include "audio/soundsystem.h"
#include "audio/wakingnoteplayer.h"
#include "platform/boundedread.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <new>
#include <thread>
#include <vector>

// Every allocation on a thread that counts them is counted: the render path
// must make none. ThreadSanitizer has allocators of its own, and its runs
// leave the count out.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELK_TSAN 1
#endif
#endif
namespace {
thread_local bool tCountAllocations = false;
thread_local int tAllocations = 0;
} // namespace

#ifndef VELK_TSAN
void* operator new(std::size_t size) {
    if (tCountAllocations)
        ++tAllocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#endif

using audio::AudioDevice;
using audio::AudioOutput;
using audio::SoundClip;
using audio::WakingNotePlayer;
using audio::SoundOutput;
using testsupport::DeviceScript;
using testsupport::ScriptedDevice;
using testsupport::scriptedDevices;

namespace {

constexpr qint64 kMs = 1'000'000;

struct Rig {
    std::shared_ptr<testsupport::TestClock> clock = std::make_shared<testsupport::TestClock>();
    std::shared_ptr<DeviceScript> device = std::make_shared<DeviceScript>();
    std::shared_ptr<AudioOutput> output;

    // withDevice false: a machine with no sound device at all.
    explicit Rig(bool withDevice = true, bool ownThread = false, std::chrono::milliseconds closeWait = {}) {
        AudioOutput::Options options;
        if (withDevice)
            options.openDevice = scriptedDevices(device);
        options.clock = clock;
        options.ownThread = ownThread;
        options.closeWait = closeWait;
        output = std::make_shared<AudioOutput>(std::move(options));
    }

    void advance(qint64 ns) { clock->advance(ns); }
    // The device asks for frames: the left channel of what it got.
    std::vector<float> ask(int frames) { return device->ask(frames); }
    // The device plays frames in real time: the clock moves on by their length
    // and the device asks for them.
    void play(int frames) {
        advance(qint64(frames) * 1'000'000'000 / SoundClip::kSampleRate);
        ask(frames);
    }
    // The device plays in 10 ms steps, the watch passing after each, a little
    // longer than the output takes to go idle after its last sound.
    void playSilenceUntilIdle() {
        for (int ms = 0; ms <= AudioOutput::kIdleAfterNs / kMs + 20; ms += 10) {
            play(441);
            output->tick();
        }
    }
};

// A constant level for frames at the mix's rate.
std::shared_ptr<const SoundClip> level(int frames, float value = 0.25f) {
    std::vector<float> samples(size_t(frames) * 2, value);
    return SoundClip::fromSamples(QStringLiteral("level"), samples.data(), frames, 2, SoundClip::kSampleRate);
}

// The speech's output, which records what it is asked and plays each voice
// until the test ends it.
class RecordingOutput final : public SoundOutput {
public:
    Voice play(std::shared_ptr<const SoundClip> sound) override {
        if (!sound)
            return 0;
        played.push_back(++m_last);
        finishedWhenPlayed.push_back(sound->isFinished());
        sounds.push_back(std::move(sound));
        return m_last;
    }
    void stop(Voice voice) override { stopped.push_back(voice); }
    bool isPlaying(Voice voice) const override {
        return std::find(stopped.begin(), stopped.end(), voice) == stopped.end() && voice == m_last;
    }
    std::vector<Voice> played;
    std::vector<Voice> stopped;
    std::vector<std::shared_ptr<const SoundClip>> sounds;
    std::vector<bool> finishedWhenPlayed;

private:
    Voice m_last = 0;
};

enum NotePlayerAction { MadeOnly, NoteEnded, Silenced, InstrumentChosen, NoteStruck };

// A note player that counts what it is asked.
class RecordingNotePlayer final : public audio::NotePlayer {
public:
    void setInstrument(int instrument) override { m_instrument = instrument, ++calls; }
    int instrument() const override { return m_instrument; }
    void playNote(int, int) override { ++calls; }
    void silence() override { ++calls; }
    int calls = 0;

private:
    int m_instrument = 0;
};

} // namespace

class TestAudioOutput : public QObject {
    Q_OBJECT

private slots:
    // Every voice that leaves the mix is reported once, whichever way it went:
    // the random page's wait ends on that report. What the device is given
    // next holds no voice that has ended: a sound played again is heard once,
    // from its start, not twice.
    void voicesThatEndAreReported_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<float>("heard");
        QTest::newRow("played to its last sample") << QStringLiteral("played") << 0.0f;
        QTest::newRow("cut short") << QStringLiteral("stopped") << 0.0f;
        QTest::newRow("the same sound played again") << QStringLiteral("replayed") << 0.25f;
        QTest::newRow("a sound without samples") << QStringLiteral("empty") << 0.0f;
    }
    void voicesThatEndAreReported() {
        QFETCH(QString, how);
        QFETCH(float, heard);
        Rig rig;
        rig.output->tick(); // opens the device
        QCOMPARE(rig.device->opened.load(), 1);
        QSignalSpy ended(rig.output.get(), &SoundOutput::voiceEnded);
        const auto sound = how == QLatin1String("empty") ? level(0) : level(1000);
        const SoundOutput::Voice voice = rig.output->play(sound);
        QVERIFY(voice != 0);
        if (how == QLatin1String("played")) {
            rig.play(512);
            rig.output->tick();
            QCoreApplication::processEvents();
            QVERIFY(ended.isEmpty());
            QVERIFY(rig.output->isPlaying(voice));
            rig.play(512);
        } else if (how == QLatin1String("stopped")) {
            rig.output->stop(voice);
        } else if (how == QLatin1String("replayed")) {
            rig.output->play(sound);
        }
        QVERIFY(!rig.output->isPlaying(voice));
        QCOMPARE(rig.ask(256), std::vector<float>(256, heard));
        rig.output->tick();
        QCoreApplication::processEvents();
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.first().first().value<SoundOutput::Voice>(), voice);
    }

    // Where the device is missing, failed or stalled, the mix advances at the
    // clock's pace, so that a sound still ends, late at most by the time it
    // takes to tell a stalled device from a slow one; the device is flushed, so
    // that nothing stale is heard when it resumes.
    void mixIsPacedWhereTheDeviceDoesNotAsk_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("endsAfterMs"); // the half-second sound ends after this, and within 100 ms
        QTest::newRow("no device") << QStringLiteral("none") << 400;
        QTest::newRow("a device that failed") << QStringLiteral("failed") << 400;
        QTest::newRow("a device whose sink was suspended") << QStringLiteral("suspended") << 400;
        QTest::newRow("a device that stopped asking") << QStringLiteral("stopped") << 1500;
        QTest::newRow("a device that never starts") << QStringLiteral("starting") << 2500;
    }
    void mixIsPacedWhereTheDeviceDoesNotAsk() {
        QFETCH(QString, device);
        QFETCH(int, endsAfterMs);
        Rig rig(device != QLatin1String("none"));
        if (device == QLatin1String("starting"))
            rig.device->state = AudioDevice::State::Starting;
        rig.output->tick();
        QSignalSpy ended(rig.output.get(), &SoundOutput::voiceEnded);
        // Half a second of sound; the device plays its first 50 ms, then
        // (but for the last row) asks for nothing more: its server froze.
        const SoundOutput::Voice voice = rig.output->play(level(SoundClip::kSampleRate / 2));
        if (device != QLatin1String("starting"))
            rig.play(SoundClip::kSampleRate / 20);
        if (device == QLatin1String("failed"))
            rig.device->state = AudioDevice::State::Failed;
        if (device == QLatin1String("suspended"))
            rig.device->suspended = true;
        for (int ms = 0; ms < endsAfterMs; ms += 10) {
            rig.advance(10 * kMs);
            rig.output->tick();
        }
        QCoreApplication::processEvents();
        QVERIFY(ended.isEmpty());
        for (int ms = 0; ms < 100; ms += 10) {
            rig.advance(10 * kMs);
            rig.output->tick();
        }
        QCoreApplication::processEvents();
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.first().first().value<SoundOutput::Voice>(), voice);
        if (device != QLatin1String("none") && device != QLatin1String("failed"))
            QCOMPARE(rig.device->flushes.load(), 1);
    }

    // A device that is slow to start (a sink that resumes for a new stream, a
    // server slow to answer) or that asks in long strides (a sink another
    // client holds at a long latency) is followed, not outpaced: the sound is
    // heard whole and from its first sample, only late.
    void slowDeviceHearsTheSoundWhole_data() {
        QTest::addColumn<int>("startsAfterMs");
        QTest::addColumn<int>("strideMs"); // it asks for this much at a time, when it has played the last
        QTest::newRow("asks at once, 10 ms at a time") << 0 << 10;
        QTest::newRow("starts after 300 ms") << 300 << 10;
        QTest::newRow("starts after 1.5 s") << 1500 << 10;
        QTest::newRow("starts after 2.2 s") << 2200 << 20;
        QTest::newRow("asks in strides of 1 s") << 0 << 1000;
        QTest::newRow("asks in strides of 2 s") << 0 << 2000;
        QTest::newRow("starts after 1 s, strides of 2 s") << 1000 << 2000;
    }
    void slowDeviceHearsTheSoundWhole() {
        QFETCH(int, startsAfterMs);
        QFETCH(int, strideMs);
        Rig rig;
        rig.output->tick();
        QSignalSpy ended(rig.output.get(), &SoundOutput::voiceEnded);
        const int frames = SoundClip::kSampleRate * 3 / 4;
        rig.output->play(level(frames));
        for (int ms = 0; ms < startsAfterMs; ms += 10) {
            rig.advance(10 * kMs);
            rig.output->tick();
        }
        QVERIFY(ended.isEmpty());
        const int stride = SoundClip::kSampleRate / 1000 * strideMs;
        std::vector<float> heard;
        for (int ms = 0; ms < 6000; ms += 10) {
            if (ms % strideMs == 0) {
                const std::vector<float> got = rig.ask(stride);
                heard.insert(heard.end(), got.begin(), got.end());
            }
            rig.advance(10 * kMs);
            rig.output->tick();
        }
        QCoreApplication::processEvents();
        QCOMPARE(ended.count(), 1);
        QCOMPARE(rig.device->flushes.load(), 0);
        // Every frame, in order, from the first the device took.
        const auto first = std::find(heard.begin(), heard.end(), 0.25f);
        QCOMPARE(first - heard.begin(), 0);
        QCOMPARE(int(std::count(heard.begin(), heard.end(), 0.25f)), frames);
        QCOMPARE(int(std::count(first, first + frames, 0.25f)), frames);
    }

    // A stalled device is given silence until it has asked for a while again:
    // what it takes at once (a flushed stream filling up, on a sink still
    // suspended) would be stale when heard. Then it sets the pace once more.
    void stalledDeviceResumesWithNothingStale() {
        Rig rig;
        rig.output->tick();
        rig.output->play(level(SoundClip::kSampleRate * 5)); // five seconds
        rig.play(SoundClip::kSampleRate / 20);
        for (qint64 ms = 0; ms <= audio::OutputPace::kStalledAfterNs / kMs + 200; ms += 10) {
            rig.advance(10 * kMs);
            rig.output->tick();
        }
        QCOMPARE(rig.device->flushes.load(), 1);
        // The flushed stream fills its buffer at once: silence.
        std::vector<float> refill = rig.ask(1024);
        QCOMPARE(int(std::count(refill.begin(), refill.end(), 0.0f)), 1024);
        for (int ms = 0; ms < 500; ms += 10) {
            rig.advance(10 * kMs);
            rig.output->tick();
        }
        refill = rig.ask(441);
        QCOMPARE(int(std::count(refill.begin(), refill.end(), 0.0f)), 441);
        // The sink resumes: it asks as it plays, and after a little the sound
        // is heard again, where the clock has taken it.
        std::vector<float> heard;
        for (int ms = 0; ms < 400; ms += 10) {
            rig.play(441);
            rig.output->tick();
            const std::vector<float> got = rig.ask(0);
            (void)got;
        }
        for (int ms = 0; ms < 100; ms += 10) {
            rig.advance(10 * kMs);
            const std::vector<float> got = rig.ask(441);
            heard.insert(heard.end(), got.begin(), got.end());
            rig.output->tick();
        }
        QCOMPARE(int(std::count(heard.begin(), heard.end(), 0.25f)), int(heard.size()));
        QCOMPARE(rig.device->flushes.load(), 1);
    }

    void deviceThatAsksSetsThePace() {
        Rig rig;
        rig.output->tick();
        QSignalSpy ended(rig.output.get(), &SoundOutput::voiceEnded);
        const int frames = SoundClip::kSampleRate / 2;
        const SoundOutput::Voice voice = rig.output->play(level(frames));
        // The device asks in 10 ms buffers while the watch runs between them:
        // each frame is played once, and the sound lasts its own length.
        const int buffer = SoundClip::kSampleRate / 100;
        std::vector<float> heard;
        for (int i = 0; i < 60 && rig.output->isPlaying(voice); ++i) {
            rig.advance(qint64(buffer) * 1'000'000'000 / SoundClip::kSampleRate);
            const std::vector<float> got = rig.ask(buffer);
            heard.insert(heard.end(), got.begin(), got.end());
            rig.output->tick();
        }
        QCoreApplication::processEvents();
        QCOMPARE(ended.count(), 1);
        QCOMPARE(int(std::count(heard.begin(), heard.end(), 0.25f)), frames);
    }

    // The device's thread renders without allocating, also when voices end
    // in its buffer and are taken out of the mix.
    void renderingAllocatesNothing() {
#ifdef VELK_TSAN
        QSKIP("ThreadSanitizer's allocator is not counted");
#endif
        Rig rig;
        rig.output->tick();
        const auto sound = level(300);
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < 8; ++i)
                rig.output->play(level(100 + 50 * i));
            rig.output->play(sound);
            std::vector<float> left(256), right(256);
            tAllocations = 0;
            tCountAllocations = pass == 1; // the first pass may grow what is kept
            for (int i = 0; i < 4; ++i)
                rig.device->render(left.data(), right.data(), 256);
            tCountAllocations = false;
            QVERIFY(!rig.output->isPlaying(1));
            rig.output->tick(); // takes the ended voices, off the audio thread
        }
        QCOMPARE(tAllocations, 0);
    }

    // After a few seconds without a sound the device idles; the next sound
    // wakes it, and it is heard from its first sample, not from wherever the
    // clock would have moved it while the device woke.
    void deviceIdlesAndWakesForTheNextSound() {
        Rig rig;
        rig.output->tick();
        rig.output->play(level(4410));
        for (int i = 0; i < 10; ++i) {
            rig.play(441);
            rig.output->tick();
        }
        QVERIFY(rig.device->idleCalls.empty());
        QVERIFY(!rig.output->isIdle());
        // Silence: the device keeps asking until the output idles.
        rig.playSilenceUntilIdle();
        QVERIFY(rig.output->isIdle());
        QCOMPARE(rig.device->idleCalls, std::vector<bool>{true});
        // Idle for long, then a sound.
        for (int s = 0; s < 60; ++s) {
            rig.advance(1000 * kMs);
            rig.output->tick();
        }
        QCOMPARE(rig.device->idleCalls.size(), size_t(1));
        const SoundOutput::Voice voice = rig.output->play(level(4410, 0.5f));
        rig.advance(10 * kMs);
        rig.output->tick();
        QCOMPARE(rig.device->idleCalls, (std::vector<bool>{true, false}));
        QVERIFY(!rig.output->isIdle());
        // The device takes a few ms to ask again; then the sound is all there.
        rig.advance(30 * kMs);
        rig.output->tick();
        std::vector<float> heard = rig.ask(4410);
        QCOMPARE(int(std::count(heard.begin(), heard.end(), 0.5f)), 4410);
        QVERIFY(!rig.output->isPlaying(voice));
    }

    // A note player wakes an idle output for a note to come, never for the
    // instrument it is made with: a page opened with sound off plays nothing.
    void notePlayerWakesTheOutputOnlyForANote_data() {
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("wakes");
        QTest::newRow("made with its instrument") << int(MadeOnly) << false;
        QTest::newRow("a note ended") << int(NoteEnded) << false;
        QTest::newRow("silenced") << int(Silenced) << false;
        QTest::newRow("instrument chosen for a tone") << int(InstrumentChosen) << true;
        QTest::newRow("a note struck") << int(NoteStruck) << true;
    }
    void notePlayerWakesTheOutputOnlyForANote() {
        QFETCH(int, action);
        QFETCH(bool, wakes);
        Rig rig;
        rig.output->tick();
        rig.playSilenceUntilIdle();
        QVERIFY(rig.output->isIdle());
        auto made = std::make_unique<RecordingNotePlayer>();
        RecordingNotePlayer* inner = made.get();
        made->setInstrument(1);
        WakingNotePlayer player(std::move(made), rig.output);
        switch (action) {
        case NoteEnded: player.playNote(60, 0); break;
        case Silenced: player.silence(); break;
        case InstrumentChosen: player.setInstrument(122); break;
        case NoteStruck: player.playNote(60, 127); break;
        }
        rig.advance(10 * kMs);
        rig.output->tick();
        QCOMPARE(!rig.output->isIdle(), wakes);
        QCOMPARE(rig.device->idleCalls, wakes ? (std::vector<bool>{true, false}) : std::vector<bool>{true});
        // Whatever it woke, the player handed the call on.
        QCOMPARE(inner->calls, action == MadeOnly ? 1 : 2);
    }

    // Without any device, a sound after idle still lasts its own length:
    // the idle time is not counted as time it played.
    void soundAfterIdleWithoutADeviceLastsItsLength() {
        Rig rig(false);
        rig.output->tick();
        for (qint64 ms = 0; ms <= AudioOutput::kIdleAfterNs / kMs + 1000; ms += 100) {
            rig.advance(100 * kMs);
            rig.output->tick();
        }
        QVERIFY(rig.output->isIdle());
        QSignalSpy ended(rig.output.get(), &SoundOutput::voiceEnded);
        rig.output->play(level(SoundClip::kSampleRate / 2));
        for (int ms = 0; ms < 400; ms += 10) {
            rig.output->tick();
            rig.advance(10 * kMs);
        }
        QCoreApplication::processEvents();
        QVERIFY(ended.isEmpty());
        for (int ms = 0; ms < 200; ms += 10) {
            rig.output->tick();
            rig.advance(10 * kMs);
        }
        QCoreApplication::processEvents();
        QCOMPARE(ended.count(), 1);
    }

    // A device that failed is let go and another opened a second later, or
    // a tenth of a second later while a sound is to be heard: a server that
    // comes back mid-sound is heard again at once.
    void failedDeviceIsOpenedAgain_data() {
        QTest::addColumn<bool>("soundAsked");
        QTest::addColumn<qint64>("retryAfter");
        QTest::newRow("nothing to play") << false << AudioOutput::kRetryAfterNs;
        QTest::newRow("a sound asked") << true << AudioOutput::kRetryWhileSoundingNs;
    }
    void failedDeviceIsOpenedAgain() {
        QFETCH(bool, soundAsked);
        QFETCH(qint64, retryAfter);
        Rig rig;
        rig.output->tick();
        QCOMPARE(rig.device->opened.load(), 1);
        QVERIFY(rig.output->hasDevice());
        rig.device->state = AudioDevice::State::Failed;
        rig.output->tick();
        QCOMPARE(rig.device->closed.load(), 1);
        QVERIFY(!rig.output->hasDevice());
        rig.device->state = AudioDevice::State::Running;
        if (soundAsked)
            rig.output->play(level(44100));
        rig.advance(retryAfter - 10 * kMs);
        rig.output->tick();
        QCOMPARE(rig.device->opened.load(), 1);
        QVERIFY(rig.output->nextTickIn() <= 10 * kMs);
        rig.advance(10 * kMs);
        rig.output->tick();
        QCOMPARE(rig.device->opened.load(), 2);
        QVERIFY(rig.output->hasDevice());
    }

    // The watch runs every 10 ms only while something sounds or a stalled
    // device is watched; awake and silent it sleeps until idle is due, and
    // idle until something wakes it, but for retrying a device that could
    // not be opened, once a second and never sooner.
    void watchSleepsAsLongAsItCan_data() {
        QTest::addColumn<QString>("moment");
        QTest::addColumn<qint64>("shortest");
        QTest::addColumn<qint64>("longest");
        QTest::newRow("a sound playing") << QStringLiteral("sounding") << AudioOutput::kTickNs << AudioOutput::kTickNs;
        QTest::newRow("awake, nothing sounding")
            << QStringLiteral("silent") << AudioOutput::kIdleAfterNs - 100 * kMs << AudioOutput::kIdleAfterNs + kMs;
        QTest::newRow("idle") << QStringLiteral("idle") << qint64(-1) << qint64(-1);
        QTest::newRow("idle, the device failing as it opens")
            << QStringLiteral("idle, failing") << AudioOutput::kRetryAfterNs - 20 * kMs << AudioOutput::kRetryAfterNs;
    }
    void watchSleepsAsLongAsItCan() {
        QFETCH(QString, moment);
        QFETCH(qint64, shortest);
        QFETCH(qint64, longest);
        Rig rig;
        rig.output->tick();
        if (moment == QLatin1String("sounding")) {
            rig.output->play(level(44100));
            rig.play(441);
            rig.output->tick();
        } else if (moment == QLatin1String("silent")) {
            rig.play(441);
            rig.output->tick();
        } else {
            rig.playSilenceUntilIdle();
            QVERIFY(rig.output->isIdle());
            if (moment == QLatin1String("idle, failing")) {
                rig.device->state = AudioDevice::State::Failed;
                rig.advance(AudioOutput::kRetryAfterNs);
                rig.output->tick(); // lets it go and opens one, which fails at once
                QCOMPARE(rig.device->opened.load(), 2);
            }
            // Long idle changes nothing.
            for (int i = 0; i < 5; ++i) {
                rig.advance(AudioOutput::kRetryAfterNs + 10 * kMs);
                rig.output->tick();
            }
        }
        const qint64 sleep = rig.output->nextTickIn();
        QVERIFY2(sleep >= shortest && sleep <= longest, qPrintable(QString::number(sleep / kMs) + " ms"));
    }

    // A device opened while the output is idle (the one before failed) is
    // idle too: it opens no stream until the next sound.
    void deviceOpenedWhileIdleIsIdle() {
        Rig rig;
        rig.output->tick();
        rig.playSilenceUntilIdle();
        QCOMPARE(rig.device->idleCalls, std::vector<bool>{true});
        rig.device->state = AudioDevice::State::Failed;
        rig.output->tick();
        rig.device->state = AudioDevice::State::Running;
        rig.advance(AudioOutput::kRetryAfterNs);
        rig.output->tick();
        QCOMPARE(rig.device->opened.load(), 2);
        QCOMPARE(rig.device->idleCalls, (std::vector<bool>{true, true}));
        QVERIFY(rig.output->isIdle());
    }

    // The watch sleeps on the output's clock: a clock moved past the idle time
    // makes the output idle at once, not after the real seconds.
    void watchFollowsAClockThatJumps() {
        Rig rig(true, true, std::chrono::milliseconds(500));
        QTRY_VERIFY(rig.output->hasDevice());
        QVERIFY(!rig.output->isIdle());
        QVERIFY(rig.output->nextTickIn() > AudioOutput::kIdleAfterNs / 2);
        rig.advance(AudioOutput::kIdleAfterNs + 10 * kMs);
        // Well under the 3 s before idle: only a woken watch gets there.
        QTRY_VERIFY_WITH_TIMEOUT(rig.output->isIdle(), 1000);
    }

    // A jump calls its listeners outside the clock's own lock: while one is
    // being called, another thread adds a listener and ends one, without
    // waiting for the jump, and the one ended is not called after. (The waits
    // are bounded only so that a fault fails rather than hangs.)
    void jumpCallsNoListenerOnceItsSubscriptionEnded() {
        testsupport::TestClock clock;
        std::promise<void> entered;
        std::atomic<bool> told{false};
        std::promise<void> released;
        const std::shared_future<void> release = released.get_future().share();
        const auto first = clock.listenForJumps([&] {
            if (!told.exchange(true))
                entered.set_value();
            release.wait();
        });
        std::atomic<int> endedCalls{0};
        audio::SteadyClock::Subscription ended = clock.listenForJumps([&] { ++endedCalls; });
        std::atomic<int> addedCalls{0};
        std::thread jump([&] { clock.advance(kMs); });
        const bool called = entered.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        auto meanwhile = std::async(std::launch::async, [&] {
            auto added = clock.listenForJumps([&] { ++addedCalls; });
            ended.reset();
            return added;
        });
        const bool waitedForNothing = called && meanwhile.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        released.set_value();
        jump.join();
        const auto added = meanwhile.get();
        QVERIFY2(called, "the first listener was not called");
        QVERIFY2(waitedForNothing, "adding and ending a listener waited for the jump");
        clock.advance(kMs);
        QCOMPARE(endedCalls.load(), 0);
        QCOMPARE(addedCalls.load(), 1); // the second jump's only
    }

    // Two watches asleep on one clock are both woken by one jump: the second
    // output to listen does not take the first one's place.
    void everyWatchOnAClockFollowsItsJump() {
        Rig first(true, true, std::chrono::milliseconds(500));
        auto script = std::make_shared<DeviceScript>();
        AudioOutput::Options options;
        options.openDevice = scriptedDevices(script);
        options.clock = first.clock;
        options.closeWait = std::chrono::milliseconds(500);
        AudioOutput second(std::move(options));
        QTRY_VERIFY(first.output->hasDevice() && second.hasDevice());
        QVERIFY(!first.output->isIdle() && !second.isIdle());
        first.advance(AudioOutput::kIdleAfterNs + 10 * kMs);
        QTRY_VERIFY_WITH_TIMEOUT(first.output->isIdle() && second.isIdle(), 1000);
    }

    // The device's thread never waits for the program, nor renders a buffer
    // without a sound that is playing: a long sound comes out whole, every
    // frame in its place, while other threads start, stop and ask about
    // voices as fast as they can and the watch passes.
    void playingSoundHasNoHoleWhateverTheProgramDoes() {
        Rig rig;
        rig.output->tick();
        constexpr int kBuffers = 10'000;
        constexpr int kBufferFrames = 256;
        constexpr int kFrames = kBuffers * kBufferFrames;
        const auto step = [](int frame) { return 0.25f + float(frame % 997) / 4096.0f; };
        std::vector<float> samples(size_t(kFrames) * 2);
        for (int i = 0; i < kFrames; ++i)
            samples[size_t(i) * 2] = samples[size_t(i) * 2 + 1] = step(i);
        const auto sound = SoundClip::fromSamples(QStringLiteral("long"), samples.data(), kFrames, 2,
                                                  SoundClip::kSampleRate);
        const auto silent = level(300, 0.0f);
        const SoundOutput::Voice voice = rig.output->play(sound);

        std::atomic<bool> done{false};
        std::vector<std::thread> program;
        program.emplace_back([&] { // starts and stops silent voices
            while (!done) {
                const SoundOutput::Voice v = rig.output->play(silent);
                rig.output->stop(v);
            }
        });
        program.emplace_back([&] { // asks, as the speech and the random page do
            while (!done)
                (void)rig.output->isPlaying(voice);
        });
        program.emplace_back([&] { // the watch
            while (!done)
                rig.output->tick();
        });
        int holes = 0;
        int firstHole = -1;
        std::vector<float> left(kBufferFrames), right(kBufferFrames);
        for (int b = 0; b < kBuffers; ++b) {
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            rig.device->render(left.data(), right.data(), kBufferFrames);
            for (int i = 0; i < kBufferFrames; ++i) {
                if (left[size_t(i)] != step(b * kBufferFrames + i)) {
                    if (holes++ == 0)
                        firstHole = b;
                    break;
                }
            }
        }
        done = true;
        for (std::thread& t : program)
            t.join();
        QVERIFY2(holes == 0, qPrintable(QStringLiteral("%1 of %2 buffers wrong, the first %3")
                                            .arg(holes)
                                            .arg(kBuffers)
                                            .arg(firstHole)));
    }

    // The program's first note (the first page's opening tone) is struck
    // while the synthesiser is still being made; it is heard once the
    // synthesiser is ready, although the output's own watch would otherwise
    // sleep on until idle and render the synthesiser only then.
    void noteStruckBeforeTheSynthesiserIsReadyIsHeard() {
        auto script = std::make_shared<DeviceScript>();
        auto clock = std::make_shared<testsupport::TestClock>(testsupport::TestClock::Runs::WithTheMachine);
        AudioOutput::Options options;
        options.openDevice = scriptedDevices(script);
        options.clock = clock;
        options.closeWait = std::chrono::milliseconds(500);
        std::promise<void> fontRead;
        audio::SoundSystem sound = audio::makeSoundSystem(
            std::move(options), [slowFont = fontRead.get_future().share()] {
                slowFont.wait();
                return std::make_shared<audio::FluidEngine>(VELK_SOUNDFONT);
            });
        QTRY_VERIFY(sound.output->hasDevice());
        const auto player = sound.newNotePlayer(1);
        player->playNote(60, 127);
        QSignalSpy ready(sound.synthesiser.get(), &audio::FluidEngineLoader::ready);
        fontRead.set_value();
        QVERIFY(ready.wait(10'000));
        QVERIFY(sound.synthesiser->engineIfReady() && sound.synthesiser->engineIfReady()->hasSoundFont());
        // The device asks as a sound card does; within a second of real time
        // the note is there (the watch would sleep for three).
        const auto heard = [&] {
            std::vector<float> left(441), right(441);
            script->render(left.data(), right.data(), 441);
            return *std::max_element(left.begin(), left.end()) > 0.01f;
        };
        QTRY_VERIFY_WITH_TIMEOUT(heard(), 1000);
        sound.speech.reset();
        sound.output->close();
    }

    // Where no sound device can be opened at all, the output says so once on
    // standard error, in the sound's logging category; a device that has
    // played and then goes says nothing.
    void missingDeviceIsToldOnce_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("told");
        QTest::newRow("none can be opened") << QStringLiteral("none") << 1;
        QTest::newRow("each fails as it opens") << QStringLiteral("failing") << 1;
        QTest::newRow("one plays, then fails") << QStringLiteral("plays") << 0;
        QTest::newRow("the category silenced") << QStringLiteral("silenced") << 0;
    }
    void missingDeviceIsToldOnce() {
        QFETCH(QString, device);
        QFETCH(int, told);
        static QStringList messages;
        messages.clear();
        // Whatever rules the environment sets (ctest silences warnings), the
        // sound's category is on, or off as a rule can turn it off.
        static bool silenced;
        silenced = device == QLatin1String("silenced");
        static QLoggingCategory::CategoryFilter otherFilter;
        otherFilter = QLoggingCategory::installFilter([](QLoggingCategory* category) {
            if (otherFilter)
                otherFilter(category);
            if (QByteArray(category->categoryName()) == "velk.audio")
                category->setEnabled(QtWarningMsg, !silenced);
        });
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext& context, const QString& message) {
                if (QByteArray(context.category) == "velk.audio")
                    messages << message;
            });
        auto script = std::make_shared<DeviceScript>();
        auto clock = std::make_shared<testsupport::TestClock>();
        AudioOutput::Options options;
        const bool none = device == QLatin1String("none") || device == QLatin1String("silenced");
        options.openDevice = [script, none](AudioDevice::Render render) -> std::unique_ptr<AudioDevice> {
            ++script->opened;
            if (none)
                return nullptr;
            script->render = std::move(render);
            return std::make_unique<ScriptedDevice>(script);
        };
        options.clock = clock;
        options.ownThread = false;
        AudioOutput output(std::move(options));
        if (device == QLatin1String("failing"))
            script->state = AudioDevice::State::Failed;
        output.tick();
        if (device == QLatin1String("plays"))
            script->state = AudioDevice::State::Failed;
        for (int i = 0; i < 5; ++i) {
            output.play(level(4410));
            clock->advance(AudioOutput::kRetryAfterNs);
            output.tick();
        }
        qInstallMessageHandler(previous);
        QLoggingCategory::installFilter(otherFilter);
        QVERIFY(script->opened.load() >= 5);
        QCOMPARE(messages.size(), told);
        if (told)
            QVERIFY2(messages.front().contains(QLatin1String("no sound device")), qPrintable(messages.front()));
    }

    // The device opened after one failed (its server went away and came back)
    // holds nothing stale: however long its stream takes to ask, as one on an
    // idle sink does, the sound played once it asks is heard from its first
    // frame, not after the wait a stalled device has to sit out.
    void newDeviceAfterAFailureIsHeardFromItsFirstAsk() {
        Rig rig;
        rig.output->tick();
        rig.play(441);
        rig.output->tick();
        rig.device->state = AudioDevice::State::Failed;
        rig.output->tick();
        rig.device->state = AudioDevice::State::Running;
        for (qint64 ms = 0; ms < AudioOutput::kRetryAfterNs / kMs + 1500; ms += 10) {
            rig.advance(10 * kMs);
            rig.output->tick();
        }
        QCOMPARE(rig.device->opened.load(), 2);
        rig.play(441);
        rig.output->tick();

        QSignalSpy ended(rig.output.get(), &SoundOutput::voiceEnded);
        const int frames = 4410;
        rig.output->play(level(frames));
        std::vector<float> heard;
        for (int ms = 0; ms < 200; ms += 10) {
            rig.advance(10 * kMs);
            const std::vector<float> got = rig.ask(441);
            heard.insert(heard.end(), got.begin(), got.end());
            rig.output->tick();
        }
        QCoreApplication::processEvents();
        QCOMPARE(ended.count(), 1);
        QCOMPARE(int(std::count(heard.begin(), heard.begin() + frames, 0.25f)), frames);
        QCOMPARE(int(std::count(heard.begin(), heard.end(), 0.25f)), frames);
    }

    // Closing never waits for a device that will not let go (its server is
    // frozen): the output returns, and the device is let go when it can.
    void stuckDeviceNeverDelaysClosing_data() {
        QTest::addColumn<bool>("ownThread");
        QTest::newRow("the output's own watch") << true;
        QTest::newRow("a watch run by its owner") << false;
    }
    void stuckDeviceNeverDelaysClosing() {
        QFETCH(bool, ownThread);
        std::promise<void> unfreeze;
        auto script = std::make_shared<DeviceScript>();
        script->closingHangs = unfreeze.get_future().share();
        AudioOutput::Options options;
        options.openDevice = scriptedDevices(script);
        options.ownThread = ownThread;
        options.closeWait = std::chrono::milliseconds(0);
        auto output = std::make_shared<AudioOutput>(std::move(options));
        if (!ownThread)
            output->tick();
        QTRY_COMPARE(script->opened.load(), 1);
        output->play(level(44100));
        // Closes, and returns although the device hangs: a close that waits
        // for it fails here within seconds rather than hanging the suite.
        QVERIFY2(testsupport::finishesWithin(testsupport::kHangDeadline, [output] { output->close(); }),
                 "closing waited for a device that hangs");
        output.reset();
        QCOMPARE(script->closed.load(), 0);
        unfreeze.set_value();
        QTRY_COMPARE(script->closed.load(), 1);
    }

    // A speech replaced before its synthesis has arrived is never heard: only
    // the speech that replaced it plays, whether the first was still waiting
    // for the synthesis thread or already under way there.
    void replacedSpeechIsNeverHeard() {
        auto output = std::make_shared<RecordingOutput>();
        audio::FliteSpeech speech(output);
        for (int round = 1; round <= 10; ++round) {
            speech.speak(QStringLiteral("Connect the dots."), false);
            // Every other round the synthesis thread is let start on the first.
            if (round % 2 == 0)
                QThread::yieldCurrentThread();
            speech.speak(QStringLiteral("Pick a colour."), true);
            QTRY_COMPARE(output->played.size(), size_t(round));
            // Whatever the thread still had of the first has arrived by now:
            // it is synthesised in order.
            QCoreApplication::processEvents();
            QCOMPARE(output->played.size(), size_t(round));
            output->stop(output->played.back()); // played to its end
        }
    }

    // Speech is heard as it is made: its voice starts with its first sound,
    // long before flite has made the whole of a long text, and cut short,
    // flite makes no more of it.
    void speechPlaysAsItIsMade() {
        QString text;
        for (int i = 0; i < 12; ++i)
            text += QStringLiteral("Connect the dots one by one, and see what the picture is. ");
        auto output = std::make_shared<RecordingOutput>();
        audio::FliteSpeech speech(output);
        speech.speak(text, false);
        QTRY_COMPARE(output->played.size(), size_t(1));
        QCOMPARE(output->finishedWhenPlayed, std::vector<bool>{false});
        const auto cut = output->sounds.front();
        speech.speak(QStringLiteral("Pick a colour."), true);
        QTRY_VERIFY(cut->isFinished());
        QTRY_COMPARE(output->played.size(), size_t(2));
        speech.shutDown();
        const auto whole = audio::synthesiseSpeech(text);
        QVERIFY(whole);
        QVERIFY2(cut->frameCount() < whole->frameCount() / 2,
                 qPrintable(QStringLiteral("%1 of %2 frames made").arg(cut->frameCount()).arg(whole->frameCount())));
    }

    // Speech is cut short only by a speech that interrupts; one that does not
    // is dropped while the first still plays.
    void speechIsCutShortOnlyWhenInterrupted() {
        auto output = std::make_shared<RecordingOutput>();
        audio::FliteSpeech speech(output);
        speech.speak(QStringLiteral("Connect the dots."), false);
        QTRY_COMPARE(output->played.size(), size_t(1));
        speech.speak(QStringLiteral("Pick a colour."), false);
        speech.speak(QStringLiteral("Pick a colour."), false);
        QCoreApplication::processEvents();
        QVERIFY(output->stopped.empty());
        speech.speak(QStringLiteral("Printing has not been enabled."), true);
        QCOMPARE(output->stopped, std::vector<SoundOutput::Voice>{output->played.front()});
        QTRY_COMPARE(output->played.size(), size_t(2));
        QCOMPARE(output->stopped.size(), size_t(1));
    }

    // Speech made on two threads at once, as two speech objects or a test
    // beside a worker would: flite's one voice serves each in turn, and each
    // speech comes out as it does alone, not crossed with the other or cut.
    void speechOnTwoThreadsAtOnceIsEachWhole() {
        const QString texts[2] = {QStringLiteral("Connect the dots one by one."), QStringLiteral("Pick a colour.")};
        qint64 alone[2] = {};
        for (int i = 0; i < 2; ++i) {
            const auto speech = audio::synthesiseSpeech(texts[i]);
            QVERIFY(speech);
            alone[i] = speech->frameCount();
        }
        std::vector<std::shared_ptr<const SoundClip>> made[2];
        std::thread other([&] {
            for (int k = 0; k < 3; ++k)
                made[1].push_back(audio::synthesiseSpeech(texts[1]));
        });
        for (int k = 0; k < 3; ++k)
            made[0].push_back(audio::synthesiseSpeech(texts[0]));
        other.join();
        for (int i = 0; i < 2; ++i)
            for (const auto& speech : made[i]) {
                QVERIFY(speech);
                // flite's length varies by a few percent from one synthesis to
                // the next; the other text is twice as long or half as long.
                QVERIFY2(std::abs(speech->frameCount() - alone[i]) < alone[i] / 10,
                         qPrintable(QStringLiteral("%1 frames, %2 alone").arg(speech->frameCount()).arg(alone[i])));
            }
    }

    // A sound font that cannot be read as a file counts as missing: the
    // synthesiser is made at once, silent, rather than waiting for ever on a
    // FIFO or a device in its place.
    void unreadableSoundFontCountsAsMissing_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << QStringLiteral("missing");
        QTest::newRow("a FIFO") << QStringLiteral("fifo");
        QTest::newRow("a folder") << QStringLiteral("folder");
        QTest::newRow("not a sound font") << QStringLiteral("text");
    }
    void unreadableSoundFontCountsAsMissing() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("font.sf3"));
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("font.sf3")));
        else if (kind == QLatin1String("text"))
            QVERIFY(testsupport::writeFile(path, QByteArray("not a sound font")));
        // Made on a thread of its own: a synthesiser that reads whatever stands
        // at the path would wait for ever on the FIFO; here it fails in seconds.
        const QByteArray file = QFile::encodeName(path);
        const auto made = testsupport::resultWithin(testsupport::kHangDeadline, [file] {
            return std::make_shared<audio::FluidEngine>(file.constData());
        });
        QVERIFY2(made, "making the synthesiser waited on what stands at the sound font's path");
        audio::FluidEngine& engine = **made;
        QVERIFY(!engine.hasSoundFont());
        const int channel = engine.acquireChannel();
        engine.noteOn(channel, 60, 127);
        QCOMPARE(engine.activeVoices(), 0);
    }
};

QTEST_MAIN(TestAudioOutput)
#include "test_audiooutput.moc"
