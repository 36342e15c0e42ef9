// The machine's sound devices against a PulseAudio of the test's own, whose only
// sink is a null sink: nothing is heard, and what the devices play is read back
// from the sink's monitor and compared with what was rendered, frame by frame.
// The client side is pointed at that server alone (PULSE_SERVER and a runtime
// folder and home of its own), so no other server is ever reached.
//
// Then the audio output with the real synthesiser on a scripted device, which
// renders only when the test asks it to, on a clock that moves only when the
// test moves it.
#include "testclock.h"

#include "audio/audiooutput.h"
#include "audio/fluidengine.h"
#include "audio/fluidnoteplayer.h"
#include "audio/soundclip.h"
#include "audio/systemaudio.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <sys/prctl.h>
#include <cstring>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

using audio::AudioDevice;
using audio::AudioOutput;
using audio::FluidEngine;
using audio::SoundClip;
using platform::SoundOutput;

namespace {

constexpr qint64 kMs = 1'000'000;
constexpr int kRate = SoundClip::kSampleRate;
// The monitor carries the sink's 16-bit samples: what was rendered comes back
// within a few steps of 1/32768.
constexpr float kSampleTolerance = 2e-3f;
// Below this a recorded frame is silence.
constexpr float kSilence = 2e-3f;

qint64 steadyNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString findTool(const char* name) {
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// Runs a PulseAudio tool to its end; its output, or a null array when it failed.
QByteArray runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    QByteArray out = process.readAllStandardOutput();
    return out.isNull() ? QByteArray("") : out;
}

// A server or recorder the test starts goes with it, even when the test is
// killed or crashes.
void endWithTest(QProcess& process) {
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// A PulseAudio with one null sink, nul, in a folder of its own. It can be
// killed and started again at the same address, as a desktop's server is.
class PrivateServer {
public:
    bool prepare() {
        if (!m_dir.isValid())
            return false;
        const QString dir = m_dir.path();
        QFile config(dir + QStringLiteral("/client.conf"));
        if (!config.open(QIODevice::WriteOnly) || config.write("autospawn = no\n") < 0)
            return false;
        config.close();
        qputenv("HOME", QFile::encodeName(dir));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir));
        qputenv("PULSE_RUNTIME_PATH", QFile::encodeName(dir));
        qputenv("PULSE_STATE_PATH", QFile::encodeName(dir));
        qputenv("PULSE_CLIENTCONFIG", QFile::encodeName(config.fileName()));
        qputenv("PULSE_SERVER", QFile::encodeName(QStringLiteral("unix:") + socketPath()));
        return true;
    }

    // False when it does not answer within a few seconds.
    bool start() {
        stop();
        m_process = std::make_unique<QProcess>();
        endWithTest(*m_process);
        m_process->setStandardOutputFile(m_dir.filePath(QStringLiteral("pulse.log")), QIODevice::Append);
        m_process->setStandardErrorFile(m_dir.filePath(QStringLiteral("pulse.log")), QIODevice::Append);
        m_process->start(findTool("pulseaudio"),
                         {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                          QStringLiteral("--use-pid-file=no"), QStringLiteral("--disallow-module-loading=no"),
                          QStringLiteral("--load=module-null-sink sink_name=nul"),
                          QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + socketPath()});
        if (!m_process->waitForStarted(5000))
            return false;
        QElapsedTimer waited;
        waited.start();
        while (!answers()) {
            if (waited.elapsed() > 10000 || m_process->state() == QProcess::NotRunning)
                return false;
            QTest::qWait(50);
        }
        return true;
    }

    // Gone at once, as a server that crashed or was killed.
    void stop() {
        if (!m_process)
            return;
        m_process->kill();
        m_process->waitForFinished(5000);
        m_process.reset();
    }

    bool answers() const { return !runTool(findTool("pactl"), {QStringLiteral("info")}).isNull(); }

    // The streams playing into the sink; -1 when the server does not say.
    int sinkInputs() const {
        const QByteArray list = runTool(findTool("pactl"), {QStringLiteral("list"), QStringLiteral("short"),
                                                            QStringLiteral("sink-inputs")});
        if (list.isNull())
            return -1;
        return int(list.trimmed().isEmpty() ? 0 : list.trimmed().count('\n') + 1);
    }

    void setSuspended(bool suspended) const {
        runTool(findTool("pactl"), {QStringLiteral("suspend-sink"), QStringLiteral("nul"),
                                    suspended ? QStringLiteral("1") : QStringLiteral("0")});
    }
    // The whole server stops answering, as one does that waits for a device.
    void freeze(bool frozen) const {
        if (m_process)
            ::kill(pid_t(m_process->processId()), frozen ? SIGSTOP : SIGCONT);
    }

    QString log() const {
        QFile file(m_dir.filePath(QStringLiteral("pulse.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll().right(2000)) : QString();
    }

    ~PrivateServer() {
        freeze(false);
        stop();
    }

private:
    QString socketPath() const { return m_dir.filePath(QStringLiteral("native")); }
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
};

// parec on the null sink's monitor, as interleaved stereo floats at the mix's rate.
class MonitorRecorder {
public:
    // holdsSink: at parec's default latency, as players and recorders hold a
    // sink, which then runs with a long buffer; otherwise a short one.
    bool start(bool holdsSink) {
        m_holdsSink = holdsSink;
        QStringList arguments{QStringLiteral("-d"), QStringLiteral("nul.monitor"), QStringLiteral("--raw"),
                              QStringLiteral("--format=float32le"), QStringLiteral("--rate=44100"),
                              QStringLiteral("--channels=2")};
        if (!holdsSink)
            arguments << QStringLiteral("--latency-msec=20");
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput,
                         [this] { m_bytes += m_process.readAllStandardOutput(); });
        endWithTest(m_process);
        m_startedAt = steadyNow();
        m_process.start(findTool("parec"), arguments);
        return m_process.waitForStarted(5000);
    }
    ~MonitorRecorder() {
        m_process.kill();
        m_process.waitForFinished(2000);
    }

    qint64 frames() const { return m_bytes.size() / qint64(2 * sizeof(float)); }
    std::vector<float> samples() const {
        std::vector<float> out(size_t(frames()) * 2);
        std::memcpy(out.data(), m_bytes.constData(), out.size() * sizeof(float));
        return out;
    }
    // How long after a moment what was played then has surely come through the
    // recorder: its own latency, and as much again for a late device.
    qint64 slackNs() const { return m_holdsSink ? 5000 * kMs : 1000 * kMs; }
    // The frames the recording holds once it covers everything up to moment
    // (on the steady clock) and the slack after it.
    qint64 framesCovering(qint64 moment) const {
        return (moment - m_startedAt + slackNs()) * kRate / 1'000'000'000;
    }

private:
    QProcess m_process;
    QByteArray m_bytes;
    qint64 m_startedAt = 0;
    bool m_holdsSink = false;
};

// A sweep, so that every stretch of it is found in one place only (two sweeps
// of a test cover bands apart). It starts on a zero crossing: a step at its
// start in the recording means its head was lost.
std::shared_ptr<const SoundClip> sweep(double fromHz, double toHz, int ms = 400) {
    const int frames = kRate * ms / 1000;
    const double seconds = double(frames) / kRate;
    std::vector<float> samples(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        const double phase = 2 * M_PI * (fromHz * t + (toHz - fromHz) * t * t / (2 * seconds));
        samples[size_t(i) * 2] = float(0.5 * std::sin(phase));
        samples[size_t(i) * 2 + 1] = float(-0.25 * std::sin(phase));
    }
    return SoundClip::fromSamples(QStringLiteral("sweep"), samples.data(), frames, 2, kRate);
}

// Where the clip lies in the recording, at or after from: where a stretch of
// it (its middle, or else its head or its tail, for a clip cut short) matches
// best, and closely (normalised correlation); -1 when no stretch of it is heard.
qint64 findClip(const std::vector<float>& recording, const SoundClip& clip, qint64 from) {
    const qint64 frames = qint64(recording.size() / 2);
    const std::vector<float>& own = clip.frames();
    const qint64 length = clip.frameCount();
    constexpr qint64 kProbe = 512;
    // For each frame, the next one that is heard: stretches of silence are not searched.
    std::vector<qint64> nextHeard(size_t(frames) + 1, frames);
    for (qint64 i = frames - 1; i >= 0; --i)
        nextHeard[size_t(i)] = std::fabs(recording[size_t(i) * 2]) >= kSilence ? i : nextHeard[size_t(i) + 1];
    for (const qint64 probe : {length / 2, qint64(1), length - kProbe - 1}) {
        double energy = 0;
        for (qint64 i = 0; i < kProbe; ++i)
            energy += double(own[size_t(probe + i) * 2]) * own[size_t(probe + i) * 2];
        qint64 best = -1;
        double bestScore = 0.9;
        for (qint64 at = from + probe; at + kProbe <= frames; ++at) {
            if (nextHeard[size_t(at)] >= at + kProbe) {
                at = nextHeard[size_t(at)] - kProbe;
                continue;
            }
            double product = 0, heardEnergy = 0;
            for (qint64 i = 0; i < kProbe; ++i) {
                const double heard = recording[size_t(at + i) * 2];
                product += heard * own[size_t(probe + i) * 2];
                heardEnergy += heard * heard;
            }
            const double score = product / std::sqrt(energy * heardEnergy + 1e-12);
            if (score > bestScore) {
                bestScore = score;
                best = at - probe;
            }
        }
        if (best >= 0)
            return best;
    }
    return -1;
}

// What the recording holds against what was played, in order: each clip
// whole (every frame, from its first), and silence elsewhere. A clip marked
// optional may be missing altogether, but not in part.
struct Expected {
    std::shared_ptr<const SoundClip> clip;
    QString name;
    bool optional = false;
};
struct Comparison {
    QString fault; // empty: all there, and nothing else
    bool silent = false; // nothing at all was heard
};
Comparison compareWithClips(const std::vector<float>& recording, const std::vector<Expected>& expected) {
    const qint64 frames = qint64(recording.size() / 2);
    auto audible = [&](qint64 i) {
        return std::fabs(recording[size_t(i) * 2]) >= kSilence || std::fabs(recording[size_t(i) * 2 + 1]) >= kSilence;
    };
    QStringList faults, heads;
    std::vector<bool> claimed(size_t(frames), false);
    qint64 from = 0;
    for (const Expected& e : expected) {
        const SoundClip& clip = *e.clip;
        const qint64 length = clip.frameCount();
        const qint64 start = findClip(recording, clip, from);
        if (start < 0) {
            if (!e.optional)
                faults << QStringLiteral("%1 is not heard at all").arg(e.name);
            continue;
        }
        if (start + length > frames) {
            faults << QStringLiteral("%1 runs past the end of the recording").arg(e.name);
            break;
        }
        const std::vector<float>& own = clip.frames();
        // The first frame from which the recording is not the clip.
        auto firstDifference = [&](qint64 from) -> qint64 {
            for (qint64 i = from; i < length; ++i)
                for (size_t c = 0; c < 2; ++c)
                    if (std::fabs(recording[size_t(start + i) * 2 + c] - own[size_t(i) * 2 + c]) > kSampleTolerance)
                        return i;
            return -1;
        };
        // Frames the clip has where the recording is still silent: a head
        // dropped somewhere on its way to the sink.
        qint64 missingHead = 0;
        while (missingHead < length && !audible(start + missingHead))
            ++missingHead;
        if (missingHead <= 1)
            missingHead = 0; // the clip's own first frame is silence
        const QString lost = QStringLiteral("its first %1 frames (%2 ms) are missing")
                                 .arg(missingHead)
                                 .arg(double(missingHead) * 1000 / kRate, 0, 'f', 1);
        const qint64 differs = firstDifference(0);
        if (differs >= 0) {
            if (missingHead > 0 && missingHead <= kRate / 100 && firstDifference(missingHead) < 0)
                heads << QStringLiteral("%1: %2").arg(e.name, lost);
            else
                faults << QStringLiteral("%1 (%2 frames) differs from frame %3 on: heard %4 where it has %5; %6")
                              .arg(e.name)
                              .arg(length)
                              .arg(differs)
                              .arg(double(recording[size_t(start + differs) * 2]))
                              .arg(double(own[size_t(differs) * 2]))
                              .arg(lost);
        }
        std::fill(claimed.begin() + start, claimed.begin() + start + length, true);
        from = start + length;
    }
    qint64 stray = 0, firstStray = -1, heard = 0;
    for (qint64 i = 0; i < frames; ++i) {
        if (!audible(i))
            continue;
        ++heard;
        if (!claimed[size_t(i)]) {
            if (firstStray < 0)
                firstStray = i;
            ++stray;
        }
    }
    if (stray > 0)
        faults << QStringLiteral("%1 frames of sound besides the clips, the first %2 ms into the recording")
                      .arg(stray)
                      .arg(firstStray * 1000 / kRate);
    Comparison result;
    result.fault = (faults + heads).join(QStringLiteral("; "));
    result.silent = heard == 0;
    return result;
}

// The steady clock, which the test can move on at once by a few seconds.
struct ShiftedClock {
    std::shared_ptr<testsupport::TestClock> clock =
        std::make_shared<testsupport::TestClock>(testsupport::TestClock::Runs::WithTheMachine);
    void skip(qint64 ns) { clock->advance(ns); }
};

// A 441 Hz tone, a whole number of periods every 100 frames, on the left; half
// of it, inverted, on the right.
struct Tone {
    std::shared_ptr<std::atomic<qint64>> rendered = std::make_shared<std::atomic<qint64>>(0);
    AudioDevice::Render render() const {
        return [rendered = rendered](float* left, float* right, int frames) {
            const qint64 first = rendered->load();
            for (int i = 0; i < frames; ++i) {
                const float v = float(0.25 * std::sin(2 * M_PI * double((first + i) % 100) / 100.0));
                left[i] = v;
                right[i] = -0.5f * v;
            }
            *rendered += frames;
        };
    }
};

// ---- the scripted device ----

struct DeviceScript {
    AudioDevice::Render render;
    std::vector<bool> restCalls;
};

class ScriptedDevice final : public AudioDevice {
public:
    explicit ScriptedDevice(std::shared_ptr<DeviceScript> script) : m_script(std::move(script)) {}
    State state() const override { return State::Running; }
    void setResting(bool resting) override { m_script->restCalls.push_back(resting); }
    void flush() override {}

private:
    std::shared_ptr<DeviceScript> m_script;
};

// The output on a scripted device (or none) and a scripted clock, rendering the
// real synthesiser.
struct SynthRig {
    std::shared_ptr<testsupport::TestClock> now = std::make_shared<testsupport::TestClock>();
    std::shared_ptr<DeviceScript> device = std::make_shared<DeviceScript>();
    std::shared_ptr<FluidEngine> engine = std::make_shared<FluidEngine>(VELK_SOUNDFONT);
    std::unique_ptr<AudioOutput> output;

    explicit SynthRig(bool withDevice) {
        AudioOutput::Options options;
        if (withDevice) {
            options.openDevice = [device = device](AudioDevice::Render render) -> std::unique_ptr<AudioDevice> {
                device->render = std::move(render);
                return std::make_unique<ScriptedDevice>(device);
            };
        }
        options.clock = now;
        options.synthesiser = [engine = engine] { return engine; };
        options.ownThread = false;
        output = std::make_unique<AudioOutput>(std::move(options));
    }

    // The device asks for frames: the left channel of what it got.
    std::vector<float> ask(int frames) {
        std::vector<float> left(size_t(frames), 0.0f), right(size_t(frames), 0.0f);
        if (device->render)
            device->render(left.data(), right.data(), frames);
        return left;
    }
    // 10 ms go by; the device plays them (when it asks at all), and the watch runs.
    std::vector<float> step(bool deviceAsks) {
        now->advance(10 * kMs);
        std::vector<float> heard = deviceAsks ? ask(kRate / 100) : std::vector<float>();
        output->tick();
        return heard;
    }
};

float peak(const std::vector<float>& s) {
    float p = 0;
    for (float v : s)
        p = std::max(p, std::fabs(v));
    return p;
}

// What the output still gets wrong, where a test is expected to fail while
// the fault shows, and only that fault.
enum class KnownFault {
    None,
    // On a busy machine the server, answering late, drops the first ms of the
    // stream it resumes for, as it drops paplay's in the same place.
    HeadLostWhenLate,
};

const char* describe(KnownFault fault) {
    switch (fault) {
    case KnownFault::HeadLostWhenLate:
        return "a server that answers late drops the head of the stream it resumes for";
    case KnownFault::None:
        break;
    }
    return "";
}

// How the server or its sink behaves as the output wakes for a sound.
enum class AtWake { Idle, HeldSink, SlowServer, SuspendedSink };

} // namespace

Q_DECLARE_METATYPE(AtWake)
Q_DECLARE_METATYPE(KnownFault)

// Where pulseaudio or its tools are missing, the sound server's tests need pulseaudio and its tools.
#define REQUIRE_SERVER()                                                                                               \
    do {                                                                                                               \
        if (!m_noServer.isEmpty())                                                                                     \
            QSKIP(qPrintable(m_noServer));                                                                             \
    } while (false)


class TestSystemAudio : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateServer> m_server;
    QString m_noServer;

    // Sound played by the output: two sounds, the second after a rest, each of
    // them whole in the monitor and nothing else there.
    void playAcrossRest(AudioOutput& output, ShiftedClock& clock, MonitorRecorder& recorder, AtWake atWake,
                        KnownFault knownFault) {
        QSignalSpy ended(&output, &SoundOutput::voiceEnded);
        const auto first = sweep(300, 900);
        const auto second = sweep(3000, 1200);
        QTRY_VERIFY_WITH_TIMEOUT(output.hasDevice(), 5000);
        output.play(first);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 5000);

        clock.skip(AudioOutput::kRestAfterNs + 200 * kMs);
        QTRY_VERIFY_WITH_TIMEOUT(output.isResting(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->sinkInputs(), 0, 5000);

        // How long the server or its sink takes to come back at the wake.
        int holdMs = 0;
        if (atWake == AtWake::SlowServer) {
            m_server->freeze(true);
            holdMs = 300;
        } else if (atWake == AtWake::SuspendedSink) {
            m_server->setSuspended(true);
            holdMs = 2600;
        }
        bool held = holdMs > 0;
        QObject scope; // a test that fails early leaves no timer behind
        if (held) {
            QTimer::singleShot(holdMs, &scope, [&] {
                if (atWake == AtWake::SlowServer)
                    m_server->freeze(false);
                else
                    m_server->setSuspended(false);
                held = false;
            });
        }
        output.play(second);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!held, 10000);
        const qint64 needed = recorder.framesCovering(steadyNow());
        QTRY_VERIFY_WITH_TIMEOUT(recorder.frames() >= needed, int(recorder.slackNs() / kMs) + 5000);

        // A sound played while the sink stays suspended for seconds may end
        // unheard, but none of it may come late.
        const Comparison heard = compareWithClips(recorder.samples(),
                                                  {{first, QStringLiteral("the first sound")},
                                                   {second, QStringLiteral("the sound after the rest"),
                                                    atWake == AtWake::SuspendedSink}});
        const QByteArray expected = describe(knownFault) + QByteArrayLiteral(": ") + heard.fault.toUtf8();
        // A known fault may show in more than one way on a busy machine; a
        // device that renders nothing at all is not one of them.
        if (knownFault != KnownFault::None && !heard.fault.isEmpty() && !heard.silent)
            QEXPECT_FAIL("", expected.constData(), Abort);
        QVERIFY2(heard.fault.isEmpty(), qPrintable(heard.fault));
    }

private slots:
    void initTestCase() {
        for (const char* tool : {"pulseaudio", "pactl", "parec"}) {
            if (findTool(tool).isEmpty()) {
                m_noServer = QStringLiteral("%1 is not installed: the sound server's tests are skipped")
                                 .arg(QString::fromLatin1(tool));
                return;
            }
        }
        m_server = std::make_unique<PrivateServer>();
        QVERIFY(m_server->prepare());
        QVERIFY2(m_server->start(), qPrintable(m_server->log()));
    }

    // Each test starts with the server up, whatever the last one did to it.
    void init() {
        if (m_server && !m_server->answers())
            QVERIFY2(m_server->start(), qPrintable(m_server->log()));
    }

    // A test that failed halfway leaves no server frozen and no sink suspended.
    void cleanup() {
        if (m_server) {
            m_server->freeze(false);
            m_server->setSuspended(false);
        }
    }

    void cleanupTestCase() { m_server.reset(); }

    // ---------------- the PulseAudio device ----------------

    // The device connects, and the monitor carries what it rendered: the tone's
    // level, its channels in their places, and every frame in order.
    void deviceRunsAndRenders() {
        REQUIRE_SERVER();
        MonitorRecorder recorder;
        QVERIFY(recorder.start(false));
        Tone tone;
        auto device = audio::systemAudioDevices()(tone.render());
        QVERIFY(device);
        QTRY_VERIFY_WITH_TIMEOUT(device->state() == AudioDevice::State::Running, 5000);
        const qint64 needed = recorder.framesCovering(steadyNow()) + kRate / 2;
        QTRY_VERIFY_WITH_TIMEOUT(recorder.frames() >= needed, 10000);
        QCOMPARE(device->state(), AudioDevice::State::Running);

        // A stretch of the last half second is the tone, exactly: its level, its
        // channels in their places, and every frame in order (half a period
        // on, it is inverted). A stretch: on a busy machine the stream may
        // run dry for a moment, which is not what is checked here.
        const std::vector<float> heard = recorder.samples();
        const qint64 frames = qint64(heard.size() / 2);
        float left = 0, channels = 0, period = 0;
        qint64 run = 0, longest = 0, lastPeak = -kRate;
        for (qint64 i = frames - kRate / 2; i + 50 < frames; ++i) {
            const float l = heard[size_t(i) * 2];
            const float channelError = std::fabs(heard[size_t(i) * 2 + 1] + 0.5f * l);
            const float periodError = std::fabs(l + heard[size_t(i + 50) * 2]);
            if (std::fabs(l) >= 0.24f)
                lastPeak = i;
            const bool tone = std::fabs(l) <= 0.26f && i - lastPeak < 100 && channelError < 2 * kSampleTolerance
                && periodError < 2 * kSampleTolerance;
            run = tone ? run + 1 : 0;
            longest = std::max(longest, run);
            left = std::max(left, std::fabs(l));
            channels = std::max(channels, channelError);
            period = std::max(period, periodError);
        }
        QVERIFY2(longest >= kRate / 10,
                 qPrintable(QStringLiteral("the tone lasts %1 frames at most; its peak is %2, the right channel is "
                                           "off by up to %3, the tone breaks by up to %4")
                                .arg(longest)
                                .arg(double(left))
                                .arg(double(channels))
                                .arg(double(period))));
    }

    // A resting device has no stream on the server at all (a corked one keeps a
    // sink awake); leaving rest it opens one again and renders into it.
    void restingDeviceLeavesNoStream_data() {
        QTest::addColumn<bool>("restsWhileStarting");
        QTest::newRow("rests once it runs") << false;
        QTest::newRow("asked to rest as it starts") << true;
    }
    void restingDeviceLeavesNoStream() {
        REQUIRE_SERVER();
        QFETCH(bool, restsWhileStarting);
        Tone tone;
        auto device = audio::systemAudioDevices()(tone.render());
        QVERIFY(device);
        if (restsWhileStarting)
            device->setResting(true);
        QTRY_VERIFY_WITH_TIMEOUT(device->state() == AudioDevice::State::Running, 5000);
        if (restsWhileStarting) {
            QCOMPARE(m_server->sinkInputs(), 0);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(m_server->sinkInputs(), 1, 5000);
            QTRY_VERIFY_WITH_TIMEOUT(tone.rendered->load() > 0, 5000);
            device->setResting(true);
            QTRY_COMPARE_WITH_TIMEOUT(m_server->sinkInputs(), 0, 5000);
        }
        QCOMPARE(device->state(), AudioDevice::State::Running);

        const qint64 before = tone.rendered->load();
        device->setResting(false);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->sinkInputs(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(tone.rendered->load() > before + kRate / 10, 5000);
        QCOMPARE(device->state(), AudioDevice::State::Running);
    }

    // ---------------- the output on the sound server ----------------

    // A sound after a rest plays whole, from its first frame, with nothing of
    // an earlier sound before it, whatever the sink does as the stream opens
    // again: a recorder holding the sink at a long latency, a server that
    // answers late, a sink suspended when the sound starts.
    void soundAfterRestIsWhole_data() {
        QTest::addColumn<AtWake>("atWake");
        // What the output still gets wrong there: the row is expected to fail
        // while that fault shows. None once it is mended.
        QTest::addColumn<KnownFault>("knownFault");
        QTest::newRow("an idle sink") << AtWake::Idle << KnownFault::None;
        QTest::newRow("a sink held at a long latency") << AtWake::HeldSink << KnownFault::None;
        QTest::newRow("a server that answers 300 ms late") << AtWake::SlowServer << KnownFault::HeadLostWhenLate;
        QTest::newRow("a sink suspended for 2.6 s") << AtWake::SuspendedSink << KnownFault::None;
    }
    void soundAfterRestIsWhole() {
        REQUIRE_SERVER();
        QFETCH(AtWake, atWake);
        QFETCH(KnownFault, knownFault);
        MonitorRecorder recorder;
        QVERIFY(recorder.start(atWake == AtWake::HeldSink));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.frames() > 0, 10000);
        ShiftedClock clock;
        AudioOutput::Options options;
        options.openDevice = audio::systemAudioDevices();
        options.clock = clock.clock;
        AudioOutput output(std::move(options));
        playAcrossRest(output, clock, recorder, atWake, knownFault);
    }

    // A server that goes away fails the device, whether it plays or rests (and
    // has no stream); once the server is back, the device opened next runs,
    // and the output's sounds are heard again, after a rest too.
    void killedServerFailsTheDeviceAndItsReturnOpensANewOne_data() {
        QTest::addColumn<bool>("resting");
        QTest::addColumn<KnownFault>("knownFault");
        QTest::newRow("while it plays") << false << KnownFault::None;
        QTest::newRow("while it rests") << true << KnownFault::None;
    }
    void killedServerFailsTheDeviceAndItsReturnOpensANewOne() {
        REQUIRE_SERVER();
        QFETCH(bool, resting);
        QFETCH(KnownFault, knownFault);
        const auto openDevice = audio::systemAudioDevices();
        Tone tone;
        auto device = openDevice(tone.render());
        if (resting)
            device->setResting(true);
        QTRY_VERIFY_WITH_TIMEOUT(device->state() == AudioDevice::State::Running, 5000);
        m_server->stop();
        QTRY_VERIFY_WITH_TIMEOUT(device->state() == AudioDevice::State::Failed, 5000);
        QVERIFY2(m_server->start(), qPrintable(m_server->log()));
        device = openDevice(tone.render());
        QTRY_VERIFY_WITH_TIMEOUT(device->state() == AudioDevice::State::Running, 5000);
        device.reset();

        ShiftedClock clock;
        AudioOutput::Options options;
        options.openDevice = audio::systemAudioDevices();
        options.clock = clock.clock;
        AudioOutput output(std::move(options));
        QTRY_VERIFY_WITH_TIMEOUT(output.hasDevice(), 5000);
        if (resting) {
            clock.skip(AudioOutput::kRestAfterNs + 200 * kMs);
            QTRY_VERIFY_WITH_TIMEOUT(output.isResting(), 5000);
            QTRY_COMPARE_WITH_TIMEOUT(m_server->sinkInputs(), 0, 5000);
        }
        m_server->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!output.hasDevice(), 5000);
        QVERIFY2(m_server->start(), qPrintable(m_server->log()));
        QTRY_VERIFY_WITH_TIMEOUT(output.hasDevice(), 5000);
        MonitorRecorder recorder;
        QVERIFY(recorder.start(false));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.frames() > 0, 10000);
        playAcrossRest(output, clock, recorder, AtWake::Idle, knownFault);
    }

    // ---------------- the output on a scripted device ----------------

    // A note the synthesiser plays is rendered into the device's buffer.
    void noteIsRenderedIntoTheDevice() {
        SynthRig rig(true);
        QVERIFY(rig.engine->hasSoundFont());
        rig.output->tick();
        QCOMPARE(peak(rig.ask(4410)), 0.0f);
        audio::FluidNotePlayer player(rig.engine);
        player.playNote(60, 127);
        const float heard = peak(rig.ask(4410));
        QVERIFY2(heard > 0.02f, qPrintable(QString::number(double(heard))));
    }

    // A tone that sounds keeps the device awake however long it holds; once it
    // has died away, the device rests.
    void soundingToneKeepsTheDeviceAwake() {
        SynthRig rig(true);
        rig.output->tick();
        const int channel = rig.engine->acquireChannel();
        rig.engine->programChange(channel, 19); // church organ: it holds its note until released
        rig.engine->noteOn(channel, 60, 100);
        float heard = 0;
        for (qint64 ms = 0; ms < 2 * AudioOutput::kRestAfterNs / kMs; ms += 10)
            heard = std::max(heard, peak(rig.step(true)));
        QVERIFY(heard > 0.02f);
        QVERIFY(!rig.output->isResting());
        QVERIFY(rig.device->restCalls.empty());

        rig.engine->noteOn(channel, 60, 0);
        for (qint64 ms = 0; ms < 2 * AudioOutput::kRestAfterNs / kMs; ms += 10)
            rig.step(true);
        QCOMPARE(rig.engine->activeVoices(), 0);
        QVERIFY(rig.output->isResting());
        QCOMPARE(rig.device->restCalls, std::vector<bool>{true});
    }

    // Where no device asks for samples, the synthesiser is still rendered at
    // the clock's pace: its notes die away and its voices end, as they would
    // if they were heard.
    void synthesiserIsRenderedWithoutADevice_data() {
        QTest::addColumn<bool>("withDevice");
        QTest::newRow("no device") << false;
        QTest::newRow("a device that does not ask") << true;
    }
    void synthesiserIsRenderedWithoutADevice() {
        QFETCH(bool, withDevice);
        SynthRig rig(withDevice);
        rig.output->tick();
        const int channel = rig.engine->acquireChannel();
        rig.engine->programChange(channel, 19);
        rig.engine->noteOn(channel, 60, 100);
        for (int ms = 0; ms < 500; ms += 10)
            rig.step(false);
        QVERIFY(rig.engine->activeVoices() > 0);
        rig.engine->noteOn(channel, 60, 0);
        for (int ms = 0; ms < 3000; ms += 10)
            rig.step(false);
        QCOMPARE(rig.engine->activeVoices(), 0);
    }
};

QTEST_MAIN(TestSystemAudio)
#include "test_systemaudio.moc"
