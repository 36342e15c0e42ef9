// The machine's sound devices against a PulseAudio of the test's own, whose only
// sink is a null sink: nothing is heard, and what the devices play is read back
// from the sink's monitor and compared with what was rendered, frame by frame.
// The client side is pointed at that server alone (PULSE_SERVER and a runtime
// folder and home of its own), so no other server is ever reached.
#include "audiotestsupport.h"

#include "audio/audiooutput.h"
#include "audio/soundclip.h"
#include "audio/systemaudio.h"

#include <QDeadlineTimer>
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
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using audio::AudioDevice;
using audio::AudioOutput;
using audio::SoundClip;
using audio::SoundOutput;
using testsupport::TestClock;

namespace {

constexpr qint64 kMs = 1'000'000;
constexpr int kRate = SoundClip::kSampleRate;
// The monitor carries the sink's 16-bit samples: what was rendered comes back
// within a few steps of 1/32768.
constexpr float kSampleTolerance = 2e-3f;
// Below this a recorded frame is silence.
constexpr float kSilence = 2e-3f;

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
// killed and started again at the same address, as a desktop's server is. Its
// pid file and command socket are there for pacmd, which ends streams.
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
                          QStringLiteral("--use-pid-file=yes"), QStringLiteral("--disallow-module-loading=no"),
                          QStringLiteral("--load=module-null-sink sink_name=nul"),
                          QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + socketPath(),
                          QStringLiteral("--load=module-cli-protocol-unix socket=") + m_dir.filePath(QStringLiteral("cli"))});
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

    // The streams playing into the sink, by their numbers; none either when
    // the server does not answer.
    QList<int> sinkInputIds() const {
        const QByteArray list = runTool(findTool("pactl"), {QStringLiteral("list"), QStringLiteral("short"),
                                                            QStringLiteral("sink-inputs")});
        QList<int> ids;
        for (const QByteArray& line : list.split('\n')) {
            if (!line.trimmed().isEmpty())
                ids << line.split('\t').value(0).trimmed().toInt();
        }
        return ids;
    }
    // How many streams play into the sink; -1 when the server does not say.
    int sinkInputs() const {
        const QByteArray list = runTool(findTool("pactl"), {QStringLiteral("list"), QStringLiteral("short"),
                                                            QStringLiteral("sink-inputs")});
        if (list.isNull())
            return -1;
        return int(list.trimmed().isEmpty() ? 0 : list.trimmed().count('\n') + 1);
    }
    // The server ends a stream, as a volume mixer or a device that goes away
    // does; false when the stream is still there.
    bool killSinkInput(int id) const {
        runTool(findTool("pacmd"), {QStringLiteral("kill-sink-input"), QString::number(id)});
        return !sinkInputIds().contains(id);
    }

    void setSuspended(bool suspended) const {
        runTool(findTool("pactl"), {QStringLiteral("suspend-sink"), QStringLiteral("nul"),
                                    suspended ? QStringLiteral("1") : QStringLiteral("0")});
    }
    // The null sink renders ahead by the longest latency anyone allows it (2 s
    // while nobody asks for less) and a stream that joins it is asked for its
    // first samples only once the sink has caught up with them. A suspend and
    // resume drops what it had rendered ahead; after it, while a recorder at a
    // short latency holds it, new streams are heard at once.
    void dropRenderedAhead() const {
        setSuspended(true);
        setSuspended(false);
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
        QStringList arguments{QStringLiteral("-d"), QStringLiteral("nul.monitor"), QStringLiteral("--raw"),
                              QStringLiteral("--format=float32le"), QStringLiteral("--rate=44100"),
                              QStringLiteral("--channels=2")};
        if (!holdsSink)
            arguments << QStringLiteral("--latency-msec=20");
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput,
                         [this] { m_bytes += m_process.readAllStandardOutput(); });
        endWithTest(m_process);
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
    // The frames recorded since the first that is not silence; 0 before it.
    qint64 framesSinceFirstSound() const {
        const auto* samples = reinterpret_cast<const float*>(m_bytes.constData());
        for (qint64 i = 0; i < frames(); ++i) {
            if (std::fabs(samples[i * 2]) >= kSilence || std::fabs(samples[i * 2 + 1]) >= kSilence)
                return frames() - i;
        }
        return 0;
    }

private:
    QProcess m_process;
    QByteArray m_bytes;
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
    qint64 strayFrames = 0; // heard besides the clips
    // For each expected clip, how far into it the recording differs from it:
    // up to its last frame that is not heard as it is; 0 when it is whole, -1
    // when it is not heard or runs past the recording's end.
    std::vector<qint64> disturbed;
};
Comparison compareWithClips(const std::vector<float>& recording, const std::vector<Expected>& expected) {
    const qint64 frames = qint64(recording.size() / 2);
    auto audible = [&](qint64 i) {
        return std::fabs(recording[size_t(i) * 2]) >= kSilence || std::fabs(recording[size_t(i) * 2 + 1]) >= kSilence;
    };
    QStringList faults, heads;
    std::vector<qint64> disturbed;
    std::vector<bool> claimed(size_t(frames), false);
    qint64 from = 0;
    for (const Expected& e : expected) {
        const SoundClip& clip = *e.clip;
        const qint64 length = clip.frameCount();
        const qint64 start = findClip(recording, clip, from);
        disturbed.push_back(-1);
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
            auto differsAt = [&](qint64 i) {
                for (size_t c = 0; c < 2; ++c)
                    if (std::fabs(recording[size_t(start + i) * 2 + c] - own[size_t(i) * 2 + c]) > kSampleTolerance)
                        return true;
                return false;
            };
            qint64 last = length - 1;
            while (last > differs && !differsAt(last))
                --last;
            disturbed.back() = last + 1;
            if (missingHead > 0 && missingHead <= kRate / 100 && last < missingHead)
                heads << QStringLiteral("%1: %2").arg(e.name, lost);
            else
                faults << QStringLiteral("%1 (%2 frames) differs from frame %3 on: heard %4 where it has %5; %6")
                              .arg(e.name)
                              .arg(length)
                              .arg(differs)
                              .arg(double(recording[size_t(start + differs) * 2]))
                              .arg(double(own[size_t(differs) * 2]))
                              .arg(lost);
        } else {
            disturbed.back() = 0;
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
    result.strayFrames = stray;
    disturbed.resize(expected.size(), -1);
    result.disturbed = disturbed;
    return result;
}

// What comes through the recorder after the last clip that is to be heard, so
// that a stray sound right after it is seen too: the device holds far less.
constexpr qint64 kTailFrames = kRate / 4;
// Where the last clip may be missing: what comes through after the call, which
// holds whatever the device had taken before it many times over.
constexpr qint64 kCoverFrames = kRate / 2;

// Waits until the recording can be compared with expected: the last clip is in
// it, with kTailFrames after it, or, where that clip may be missing, kCoverFrames
// have come through since the call. False when that takes longer than timeoutMs.
bool waitForRecording(const MonitorRecorder& recorder, const std::vector<Expected>& expected, int timeoutMs) {
    const Expected& last = expected.back();
    const qint64 length = last.clip->frameCount();
    const qint64 framesAtCall = recorder.frames();
    qint64 searchedTo = 0;
    qint64 found = -1;
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const qint64 frames = recorder.frames();
        if (found < 0 && frames > searchedTo) {
            found = findClip(recorder.samples(), *last.clip, std::max<qint64>(0, searchedTo - length));
            searchedTo = frames;
        }
        if (found >= 0 && frames >= found + length + kTailFrames)
            return true;
        if (last.optional && frames >= framesAtCall + kCoverFrames)
            return true;
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
}

// A 441 Hz tone, a whole number of periods every 100 frames, on the left; half
// of it, inverted, on the right.
struct Tone {
    std::shared_ptr<std::atomic<qint64>> rendered = std::make_shared<std::atomic<qint64>>(0);
    // When the device first asked for it, on the steady clock; 0 before.
    std::shared_ptr<std::atomic<qint64>> firstAskedAt = std::make_shared<std::atomic<qint64>>(0);
    AudioDevice::Render render() const {
        return [rendered = rendered, firstAskedAt = firstAskedAt,
                clock = audio::SteadyClock::machine()](float* left, float* right, int frames) {
            if (firstAskedAt->load() == 0)
                firstAskedAt->store(clock->now());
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

// What the output still gets wrong, where a test is expected to fail while
// the fault shows, and only that fault.
enum class KnownFault {
    None,
    // The server, answering late, drops or moves the first ms of the stream
    // it resumes for, as it drops paplay's in the same place: the last sound
    // differs only in its first kMostHeadLostWhenLate frames, and no more
    // than kMostStrayWhenLate frames are heard besides the sounds.
    HeadLostWhenLate,
};
constexpr qint64 kMostHeadLostWhenLate = kRate * 30 / 1000;
constexpr qint64 kMostStrayWhenLate = 1024;

// The fault seen is the known one, and no more of it than is known.
bool showsOnly(KnownFault fault, const Comparison& heard) {
    switch (fault) {
    case KnownFault::HeadLostWhenLate:
        for (size_t i = 0; i + 1 < heard.disturbed.size(); ++i) {
            if (heard.disturbed[i] != 0)
                return false;
        }
        return !heard.disturbed.empty() && heard.disturbed.back() >= 0
            && heard.disturbed.back() <= kMostHeadLostWhenLate && heard.strayFrames <= kMostStrayWhenLate;
    case KnownFault::None:
        break;
    }
    return false;
}

const char* describe(KnownFault fault) {
    switch (fault) {
    case KnownFault::HeadLostWhenLate:
        return "a server that answers late drops or moves the first ms of the stream it resumes for";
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

    // Sound played by the output: two sounds, the second after idle, each of
    // them whole in the monitor and nothing else there.
    void playAcrossIdle(AudioOutput& output, TestClock& clock, MonitorRecorder& recorder, AtWake atWake,
                        KnownFault knownFault) {
        QSignalSpy ended(&output, &SoundOutput::voiceEnded);
        const auto first = sweep(300, 900);
        const auto second = sweep(3000, 1200);
        QTRY_VERIFY_WITH_TIMEOUT(output.hasDevice(), 5000);
        output.play(first);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 5000);
        // The sound has ended in the mix, not yet in the sink: idle, which
        // the clock brings at once, would close the stream on its tail.
        QVERIFY2(waitForRecording(recorder, {{first, QStringLiteral("the first sound")}}, 15000),
                 "the first sound is not heard");

        clock.advance(AudioOutput::kIdleAfterNs + 200 * kMs);
        QTRY_VERIFY_WITH_TIMEOUT(output.isIdle(), 5000);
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

        // A sound played while the sink stays suspended for seconds may end
        // unheard, but none of it may come late.
        const std::vector<Expected> played{{first, QStringLiteral("the first sound")},
                                           {second, QStringLiteral("the sound after idle"),
                                            atWake == AtWake::SuspendedSink}};
        const bool complete = waitForRecording(recorder, played, 15000);
        Comparison heard = compareWithClips(recorder.samples(), played);
        if (!complete && heard.fault.isEmpty())
            heard.fault = QStringLiteral("the recording stops short of the sounds");
        const QByteArray expected = describe(knownFault) + QByteArrayLiteral(": ") + heard.fault.toUtf8();
        if (!heard.fault.isEmpty() && showsOnly(knownFault, heard))
            QEXPECT_FAIL("", expected.constData(), Abort);
        QVERIFY2(heard.fault.isEmpty(), qPrintable(heard.fault));
    }

    // A recorder at a short latency, on a sink that has dropped what it had
    // rendered ahead: streams are heard as soon as they play.
    bool recordClosely(MonitorRecorder& recorder) {
        if (!recorder.start(false))
            return false;
        m_server->dropRenderedAhead();
        const QDeadlineTimer deadline(10000);
        while (recorder.frames() == 0) {
            if (deadline.hasExpired())
                return false;
            QTest::qWait(20);
        }
        return true;
    }

private slots:
    void initTestCase() {
        for (const char* tool : {"pulseaudio", "pactl", "pacmd", "parec"}) {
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
        QVERIFY(recordClosely(recorder));
        Tone tone;
        auto device = audio::systemAudioDevices()(tone.render());
        QVERIFY(device);
        QTRY_VERIFY_WITH_TIMEOUT(device->state() == AudioDevice::State::Running, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.framesSinceFirstSound() >= kRate / 2 + 100, 10000);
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

    // An idle device has no stream on the server at all (a corked one keeps a
    // sink awake); leaving idle it opens one again and renders into it.
    void idleDeviceLeavesNoStream_data() {
        QTest::addColumn<bool>("restsWhileStarting");
        QTest::newRow("idles once it runs") << false;
        QTest::newRow("asked to idle as it starts") << true;
    }
    void idleDeviceLeavesNoStream() {
        REQUIRE_SERVER();
        QFETCH(bool, restsWhileStarting);
        // Held at a short latency, the sink asks a new stream for its samples at once.
        MonitorRecorder recorder;
        QVERIFY(recordClosely(recorder));
        Tone tone;
        auto device = audio::systemAudioDevices()(tone.render());
        QVERIFY(device);
        if (restsWhileStarting)
            device->setIdle(true);
        QTRY_VERIFY_WITH_TIMEOUT(device->state() == AudioDevice::State::Running, 5000);
        if (restsWhileStarting) {
            QCOMPARE(m_server->sinkInputs(), 0);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(m_server->sinkInputs(), 1, 5000);
            QTRY_VERIFY_WITH_TIMEOUT(tone.rendered->load() > 0, 5000);
            device->setIdle(true);
            QTRY_COMPARE_WITH_TIMEOUT(m_server->sinkInputs(), 0, 5000);
        }
        QCOMPARE(device->state(), AudioDevice::State::Running);

        const qint64 before = tone.rendered->load();
        device->setIdle(false);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->sinkInputs(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(tone.rendered->load() > before + kRate / 10, 5000);
        QCOMPARE(device->state(), AudioDevice::State::Running);
    }

    // The device takes no more ahead of the time that goes by than its own
    // short buffer: a sink that could be given seconds of sound at once would
    // play a click's sound that much late. Over two seconds of play, what it
    // asked for never runs further ahead of the wall clock since its first ask.
    void deviceTakesOnlyItsBufferAhead() {
        REQUIRE_SERVER();
        MonitorRecorder recorder;
        QVERIFY(recordClosely(recorder));
        Tone tone;
        auto device = audio::systemAudioDevices()(tone.render());
        QVERIFY(device);
        QTRY_VERIFY_WITH_TIMEOUT(tone.firstAskedAt->load() > 0, 5000);
        // What a busy machine adds: the sink's own request, and the test's
        // look coming a little after the device was asked.
        constexpr qint64 kMargin = 2048;
        const auto clock = audio::SteadyClock::machine();
        const qint64 since = tone.firstAskedAt->load();
        qint64 mostAhead = std::numeric_limits<qint64>::min();
        while (clock->now() - since < 2000 * kMs) {
            const qint64 rendered = tone.rendered->load();
            const qint64 allowed = (clock->now() - since) * kRate / 1'000'000'000;
            mostAhead = std::max(mostAhead, rendered - allowed);
            QTest::qWait(10);
        }
        QCOMPARE(device->state(), AudioDevice::State::Running);
        QVERIFY2(tone.rendered->load() > kRate, "the device stopped asking");
        QVERIFY2(mostAhead <= audio::kDeviceBufferFrames + kMargin,
                 qPrintable(QStringLiteral("the device took %1 frames ahead of the clock").arg(mostAhead)));
    }

    // A stream the server ends while the device is connected fails the device,
    // and says so to whoever listens: the output opens another.
    void streamEndedByTheServerFailsTheDevice() {
        REQUIRE_SERVER();
        MonitorRecorder recorder;
        QVERIFY(recordClosely(recorder));
        Tone tone;
        auto device = audio::systemAudioDevices()(tone.render());
        QVERIFY(device);
        std::atomic<int> told{0};
        device->setStateListener([&] { ++told; });
        QTRY_VERIFY_WITH_TIMEOUT(device->state() == AudioDevice::State::Running, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->sinkInputIds().size(), 1, 5000);
        const int toldBefore = told.load();
        QVERIFY(m_server->killSinkInput(m_server->sinkInputIds().constFirst()));
        QTRY_VERIFY_WITH_TIMEOUT(device->state() == AudioDevice::State::Failed, 5000);
        QVERIFY(told.load() > toldBefore);
        QVERIFY(m_server->answers());
        device.reset();
    }

    // The output on the stream the server ended opens a new one, and the sound
    // it plays next is heard whole.
    void streamEndedByTheServerIsOpenedAgain() {
        REQUIRE_SERVER();
        MonitorRecorder recorder;
        QVERIFY(recordClosely(recorder));
        const auto clock = std::make_shared<TestClock>(TestClock::Runs::WithTheMachine);
        AudioOutput::Options options;
        options.openDevice = audio::systemAudioDevices();
        options.clock = clock;
        AudioOutput output(std::move(options));
        QSignalSpy ended(&output, &SoundOutput::voiceEnded);
        QTRY_VERIFY_WITH_TIMEOUT(output.hasDevice(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->sinkInputIds().size(), 1, 5000);
        const int killed = m_server->sinkInputIds().constFirst();
        QVERIFY(m_server->killSinkInput(killed));
        // The output tries again at its next retry, which the clock brings at once.
        clock->advance(AudioOutput::kRetryAfterNs);
        QTRY_VERIFY_WITH_TIMEOUT(m_server->sinkInputIds().size() == 1 && output.hasDevice(), 5000);

        const auto sound = sweep(500, 1500);
        output.play(sound);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 5000);
        const std::vector<Expected> played{{sound, QStringLiteral("the sound on the new stream")}};
        const bool complete = waitForRecording(recorder, played, 15000);
        const Comparison heard = compareWithClips(recorder.samples(), played);
        QVERIFY2(heard.fault.isEmpty(), qPrintable(heard.fault));
        QVERIFY2(complete, "the recording stops short of the sound");
    }

    // ---------------- the output on the sound server ----------------

    // A sound after idle plays whole, from its first frame, with nothing of
    // an earlier sound before it, whatever the sink does as the stream opens
    // again: a recorder holding the sink at a long latency, a server that
    // answers late, a sink suspended when the sound starts.
    void soundAfterIdleIsWhole_data() {
        QTest::addColumn<AtWake>("atWake");
        // What the output still gets wrong there: the row is expected to fail
        // while that fault shows. None once it is mended.
        QTest::addColumn<KnownFault>("knownFault");
        QTest::newRow("an idle sink") << AtWake::Idle << KnownFault::None;
        QTest::newRow("a sink held at a long latency") << AtWake::HeldSink << KnownFault::None;
        QTest::newRow("a server that answers 300 ms late") << AtWake::SlowServer << KnownFault::HeadLostWhenLate;
        QTest::newRow("a sink suspended for 2.6 s") << AtWake::SuspendedSink << KnownFault::None;
    }
    void soundAfterIdleIsWhole() {
        REQUIRE_SERVER();
        QFETCH(AtWake, atWake);
        QFETCH(KnownFault, knownFault);
        MonitorRecorder recorder;
        if (atWake == AtWake::HeldSink) {
            QVERIFY(recorder.start(true));
            QTRY_VERIFY_WITH_TIMEOUT(recorder.frames() > 0, 10000);
        } else {
            QVERIFY(recordClosely(recorder));
        }
        const auto clock = std::make_shared<TestClock>(TestClock::Runs::WithTheMachine);
        AudioOutput::Options options;
        options.openDevice = audio::systemAudioDevices();
        options.clock = clock;
        AudioOutput output(std::move(options));
        playAcrossIdle(output, *clock, recorder, atWake, knownFault);
    }

    // A server that goes away fails the device, whether it plays or is idle (and
    // has no stream); once the server is back, the device opened next runs,
    // and the output's sounds are heard again, after idle too.
    void killedServerFailsTheDeviceAndItsReturnOpensANewOne_data() {
        QTest::addColumn<bool>("idle");
        QTest::addColumn<KnownFault>("knownFault");
        QTest::newRow("while it plays") << false << KnownFault::None;
        QTest::newRow("while it is idle") << true << KnownFault::None;
    }
    void killedServerFailsTheDeviceAndItsReturnOpensANewOne() {
        REQUIRE_SERVER();
        QFETCH(bool, idle);
        QFETCH(KnownFault, knownFault);
        const auto openDevice = audio::systemAudioDevices();
        Tone tone;
        auto device = openDevice(tone.render());
        if (idle)
            device->setIdle(true);
        QTRY_VERIFY_WITH_TIMEOUT(device->state() == AudioDevice::State::Running, 5000);
        m_server->stop();
        QTRY_VERIFY_WITH_TIMEOUT(device->state() == AudioDevice::State::Failed, 5000);
        QVERIFY2(m_server->start(), qPrintable(m_server->log()));
        device = openDevice(tone.render());
        QTRY_VERIFY_WITH_TIMEOUT(device->state() == AudioDevice::State::Running, 5000);
        device.reset();

        const auto clock = std::make_shared<TestClock>(TestClock::Runs::WithTheMachine);
        AudioOutput::Options options;
        options.openDevice = audio::systemAudioDevices();
        options.clock = clock;
        AudioOutput output(std::move(options));
        QTRY_VERIFY_WITH_TIMEOUT(output.hasDevice(), 5000);
        if (idle) {
            clock->advance(AudioOutput::kIdleAfterNs + 200 * kMs);
            QTRY_VERIFY_WITH_TIMEOUT(output.isIdle(), 5000);
            QTRY_COMPARE_WITH_TIMEOUT(m_server->sinkInputs(), 0, 5000);
        }
        m_server->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!output.hasDevice(), 5000);
        QVERIFY2(m_server->start(), qPrintable(m_server->log()));
        QTRY_VERIFY_WITH_TIMEOUT(output.hasDevice(), 5000);
        MonitorRecorder recorder;
        QVERIFY(recordClosely(recorder));
        playAcrossIdle(output, *clock, recorder, AtWake::Idle, knownFault);
    }
};

QTEST_MAIN(TestSystemAudio)
#include "test_systemaudio.moc"
