// Who sets the mix's pace, in the test's own time: each case is a script of
// passes (the time, the frames the device has taken by then, what the device
// is) and what the pace must say at each.
#include "audio/outputpace.h"
#include "audio/soundclip.h"

#include <QTest>
#include <vector>

using audio::OutputPace;
using State = OutputPace::State;

namespace {

constexpr qint64 kMs = 1'000'000;
constexpr qint64 kStart = 5'000 * kMs;

qint64 framesIn(qint64 ms) {
    return ms * audio::SoundClip::kSampleRate / 1000;
}

struct Pass {
    qint64 ms;       // since the device was opened
    qint64 taken;    // frames the device has taken by then
    bool usable = true;
    bool running = true;
    // What the pace says.
    State state;
    bool stalled = false;
    bool resumed = false;
    qint64 unheard = 0; // frames the clock advances the mix, unheard
};

using Script = std::vector<Pass>;

} // namespace

Q_DECLARE_METATYPE(Script)

class TestOutputPace : public QObject {
    Q_OBJECT

private slots:
    void paceFollowsTheDeviceOrTheClock_data() {
        QTest::addColumn<bool>("openedWhileStalled");
        QTest::addColumn<Script>("script");
        const qint64 f10 = framesIn(10);
        QTest::newRow("a device that plays in real time is followed")
            << false
            << Script{{0, 0, true, true, State::Waiting},
                      {10, f10, true, true, State::Following},
                      {2000, framesIn(1990), true, true, State::Following}};
        // A sink held at a long latency takes 2 s at once, then nothing for 2 s.
        QTest::newRow("a device that takes seconds at once is followed")
            << false
            << Script{{0, 0, true, true, State::Waiting},
                      {10, framesIn(2000), true, true, State::Following},
                      {2000, framesIn(2000), true, true, State::Following},
                      {3400, framesIn(2000), true, true, State::Following}};
        // Lead beyond 3 s is not counted: the device falls behind from there,
        // and stalls 1.5 s later, the mix going on from where the device stood.
        QTest::newRow("a lead beyond 3 s counts as 3 s")
            << false
            << Script{{0, 0, true, true, State::Waiting},
                      {10, framesIn(10'000), true, true, State::Following},
                      {4400, framesIn(10'000), true, true, State::Following},
                      {4600, framesIn(10'000), true, true, State::Stalled, true, false, framesIn(4590 - 3000)}};
        QTest::newRow("a device 1.5 s behind stalls, from where it stood")
            << false
            << Script{{0, 0, true, true, State::Waiting},
                      {10, f10, true, true, State::Following},
                      {1400, f10, true, true, State::Following},
                      {1520, f10, true, true, State::Following},
                      {1530, f10, true, true, State::Stalled, true, false, framesIn(1510)},
                      {1540, f10, true, true, State::Stalled, false, false, framesIn(10)}};
        // Far past the point where nanoseconds times the rate would overflow
        // 64 bits (58 hours): a device that stops asking still stalls once it
        // is 1.5 s behind, and the clock goes on from where it stood.
        const qint64 h59 = 59 * 3600 * 1000;
        QTest::newRow("a device followed for 59 h that stops asking stalls after 1.5 s")
            << false
            << Script{{0, 0, true, true, State::Waiting},
                      {10, f10, true, true, State::Following},
                      {10 + h59, framesIn(h59) + f10, true, true, State::Following},
                      {1520 + h59, framesIn(h59) + f10, true, true, State::Following},
                      {1530 + h59, framesIn(h59) + f10, true, true, State::Stalled, true, false, framesIn(1510)},
                      {1540 + h59, framesIn(h59) + f10, true, true, State::Stalled, false, false, framesIn(10)}};
        // A pass held up for as long (the process stopped): the stall is put
        // back where the device stood, 59 h of frames ago.
        QTest::newRow("a device silent for 59 h between passes stalls from where it stood")
            << false
            << Script{{0, 0, true, true, State::Waiting},
                      {10, f10, true, true, State::Following},
                      {10 + h59, f10, true, true, State::Stalled, true, false, framesIn(h59 - 10)},
                      {20 + h59, f10, true, true, State::Stalled, false, false, framesIn(10)}};
        QTest::newRow("a device that never asks stalls after 2.5 s, from its opening")
            << false
            << Script{{0, 0, true, false, State::Waiting},
                      {2500, 0, true, false, State::Waiting},
                      {2510, 0, true, false, State::Stalled, true, false, framesIn(2510)}};
        QTest::newRow("a failed or suspended device stalls at once")
            << false
            << Script{{0, 0, true, true, State::Waiting},
                      {10, f10, true, true, State::Following},
                      {20, framesIn(20), false, true, State::Stalled, true, false, 0},
                      {30, framesIn(20), false, true, State::Stalled, false, false, framesIn(10)}};
        QTest::newRow("a missing device stalls at its first pass")
            << false << Script{{0, 0, false, false, State::Stalled, true, false, 0}};
        // Once stalled, a device must keep asking for 150 ms before it is given
        // the mix again: a flushed stream asks at once even on a suspended sink.
        QTest::newRow("a stalled device resumes after asking for 150 ms")
            << false
            << Script{{0, 0, true, false, State::Waiting},
                      {2510, 0, true, false, State::Stalled, true, false, framesIn(2510)},
                      {2520, f10, true, true, State::Stalled, false, false, framesIn(10)},
                      {2600, framesIn(90), true, true, State::Stalled, false, false, framesIn(80)},
                      {2670, framesIn(160), true, true, State::Following, false, true, framesIn(70)},
                      {2680, framesIn(170), true, true, State::Following}};
        QTest::newRow("a stalled device that asks only once does not resume")
            << false
            << Script{{0, 0, true, false, State::Waiting},
                      {2510, 0, true, false, State::Stalled, true, false, framesIn(2510)},
                      {2520, f10, true, true, State::Stalled, false, false, framesIn(10)},
                      {2700, f10, true, true, State::Stalled, false, false, framesIn(180)}};
        // A device opened during a stall holds nothing stale: its first ask is heard.
        QTest::newRow("a device opened while stalled resumes at its first ask")
            << true
            << Script{{10, 0, true, false, State::Stalled, false, false, framesIn(10)},
                      {20, f10, true, true, State::Following, false, true, framesIn(10)}};
    }
    void paceFollowsTheDeviceOrTheClock() {
        QFETCH(bool, openedWhileStalled);
        QFETCH(Script, script);
        OutputPace pace(kStart);
        if (openedWhileStalled) {
            pace.update(kStart, 0, {false, false}); // no device: stalled
            QCOMPARE(pace.state(), State::Stalled);
            pace.resumeOnFirstAsk(0);
        } else {
            pace.waitForDevice(kStart, 0);
        }
        for (const Pass& pass : script) {
            const OutputPace::Decision d = pace.update(kStart + pass.ms * kMs, pass.taken, {pass.usable, pass.running});
            const QByteArray at = QByteArray::number(pass.ms) + " ms";
            QVERIFY2(pace.state() == pass.state, at.constData());
            QVERIFY2(pace.isMuted() == (pass.state == State::Stalled), at.constData());
            QVERIFY2(d.stalled == pass.stalled, at.constData());
            QVERIFY2(d.resumed == pass.resumed, at.constData());
            QVERIFY2(d.unheardFrames == pass.unheard,
                     (at + ": " + QByteArray::number(d.unheardFrames) + " frames unheard").constData());
        }
    }

    // Stalled, the clock advances the mix by whole frames: however the passes
    // fall, no fraction of a frame is lost or counted twice.
    void clockAdvancesByWholeFrames() {
        OutputPace pace(0);
        pace.update(0, 0, {false, false});
        qint64 unheard = 0;
        qint64 now = 0;
        for (int i = 0; i < 1000; ++i) {
            now += 7'777'777; // 7.8 ms: never a whole number of frames
            unheard += pace.update(now, 0, {false, false}).unheardFrames;
        }
        QCOMPARE(unheard, now * audio::SoundClip::kSampleRate / 1'000'000'000);
    }
};

QTEST_GUILESS_MAIN(TestOutputPace)
#include "test_outputpace.moc"
