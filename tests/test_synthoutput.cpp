// The audio output with the real synthesiser on a scripted device, which
// renders only when the test asks it to, on a clock that moves only when the
// test moves it.
#include "audiotestsupport.h"

#include "audio/audiooutput.h"
#include "audio/fluidengine.h"
#include "audio/fluidnoteplayer.h"
#include "audio/soundclip.h"

#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

using audio::AudioOutput;
using audio::FluidEngine;
using audio::SoundClip;
using testsupport::DeviceScript;
using testsupport::peak;

namespace {

constexpr qint64 kMs = 1'000'000;
constexpr int kRate = SoundClip::kSampleRate;

// The output on a scripted device (or none) and a scripted clock, rendering the
// real synthesiser.
struct SynthRig {
    std::shared_ptr<testsupport::TestClock> now = std::make_shared<testsupport::TestClock>();
    std::shared_ptr<DeviceScript> device = std::make_shared<DeviceScript>();
    std::shared_ptr<FluidEngine> engine = std::make_shared<FluidEngine>(VELK_SOUNDFONT);
    std::unique_ptr<AudioOutput> output;

    explicit SynthRig(bool withDevice) {
        AudioOutput::Options options;
        if (withDevice)
            options.openDevice = testsupport::scriptedDevices(device);
        options.clock = now;
        options.synthesiser = [engine = engine] { return engine; };
        options.ownThread = false;
        output = std::make_unique<AudioOutput>(std::move(options));
    }

    // The device asks for frames: the left channel of what it got.
    std::vector<float> ask(int frames) { return device->ask(frames); }
    // 10 ms go by; the device plays them (when it asks at all), and the watch runs.
    std::vector<float> step(bool deviceAsks) {
        now->advance(10 * kMs);
        std::vector<float> heard = deviceAsks ? ask(kRate / 100) : std::vector<float>();
        output->tick();
        return heard;
    }
};

} // namespace

class TestSynthOutput : public QObject {
    Q_OBJECT

private slots:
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
    // has died away, the device idles.
    void soundingToneKeepsTheDeviceAwake() {
        SynthRig rig(true);
        rig.output->tick();
        const int channel = rig.engine->acquireChannel();
        rig.engine->programChange(channel, 19); // church organ: it holds its note until released
        rig.engine->noteOn(channel, 60, 100);
        float heard = 0;
        for (qint64 ms = 0; ms < 2 * AudioOutput::kIdleAfterNs / kMs; ms += 10)
            heard = std::max(heard, peak(rig.step(true)));
        QVERIFY(heard > 0.02f);
        QVERIFY(!rig.output->isIdle());
        QVERIFY(rig.device->idleCalls.empty());

        rig.engine->noteOn(channel, 60, 0);
        for (qint64 ms = 0; ms < 2 * AudioOutput::kIdleAfterNs / kMs; ms += 10)
            rig.step(true);
        QCOMPARE(rig.engine->activeVoices(), 0);
        QVERIFY(rig.output->isIdle());
        QCOMPARE(rig.device->idleCalls, std::vector<bool>{true});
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

QTEST_MAIN(TestSynthOutput)
#include "test_synthoutput.moc"
