// The real speech on a real sound output: the child clicks the words under the
// picture and, while they are still being spoken, opens a box that speaks and cuts
// them short, over and over at random moments. Nothing may crash or leak.
//
// It needs a sound server (scripts/speechstress.sh starts a private PulseAudio
// with a null sink and runs it under the sanitizers); without an audio output it
// is skipped. VELK_SPEECH_CUTS sets how many cuts it makes (500 by default),
// VELK_SPEECH_SEED the random seed.
#include "testsupport.h"

#include "widgets/statictext.h"
#include "page/infobox.h"
#include "audio/audiooutput.h"
#include "audio/systemaudio.h"
#include "audio/flitespeech.h"
#include "audio/fluidengine.h"
#include "audio/fluidengineloader.h"

#include <QRandomGenerator>
#include <QTest>

using namespace testsupport;

class TestSpeechStress : public QObject {
    Q_OBJECT

private slots:
    void boxesCutSpeechShortAtRandomMoments() {
        // The real output, on the sound server, opened as the program opens it.
        audio::AudioOutput::Options options;
        options.openDevice = audio::systemAudioDevices();
        auto synthesiser = std::make_shared<audio::FluidEngineLoader>(
            [] { return std::make_shared<audio::FluidEngine>(VELK_SOUNDFONT); });
        options.synthesiser = synthesiser->readyEngine();
        auto output = std::make_shared<audio::AudioOutput>(std::move(options));
        if (!QTest::qWaitFor([&] { return output->hasDevice(); }, 5000))
            QSKIP("no audio output (start a sound server: scripts/speechstress.sh)");
        const int wanted = int(envNumber("VELK_SPEECH_CUTS", 500));
        const quint32 seed = quint32(envNumber("VELK_SPEECH_SEED", QRandomGenerator::global()->generate()));
        qInfo("speech stress: %d cuts, VELK_SPEECH_SEED=%u", wanted, seed);
        QRandomGenerator random(seed);

        // Real note players too: the tones, the speech and the boxes share the
        // sound server as they do for the child.
        auto speech = std::make_shared<audio::FliteSpeech>(output);
        page::Devices devices = fakeDevices();
        devices.newNotePlayer = [synthesiser](int instrument) { return synthesiser->newPlayer(instrument); };
        devices.sounds = output;
        devices.speech = speech;
        startProgram({}, std::move(devices));

        page::PageWindow* p = currentPage();
        QVERIFY(p);
        // On the colouring page the colour circle, D, L and Print (printing is
        // off) each open a box that speaks.
        playWholePuzzle(p);
        QVERIFY(waitForColouring(p));
        p->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(p));
        const QPoint caption = p->controls().captionLabel()->geometry().center();
        const QPoint boxControls[] = {{833 + 24, 626 + 24}, {823 + 6, 625 + 6}, {879 + 6, 625 + 6}};
        const page::BoxKind kinds[] = {page::BoxKind::CurrentColour, page::BoxKind::Darker, page::BoxKind::Lighter,
                                       page::BoxKind::PrintingDisabled};

        int cuts = 0, rounds = 0;
        while (cuts < wanted && rounds < wanted * 4) {
            ++rounds;
            clickAt(p, caption);
            QTest::qWait(int(random.bounded(400)));
            const bool speaking = speech->isSpeaking();
            const int which = int(random.bounded(4));
            if (which < 3)
                clickAt(p, boxControls[which]);
            else
                QTest::keyClick(p, Qt::Key_P, Qt::ControlModifier);
            page::InfoBox* box = boxes().live(kinds[which]);
            QVERIFY(box);
            if (speaking)
                ++cuts;
            QTest::qWait(int(random.bounded(60)));
            box->dismiss();
            settle();
            // Print serves the page in front: the page must be active again.
            p->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(p));
        }
        qInfo("speech stress: %d cuts in %d rounds", cuts, rounds);
        QCOMPARE_GE(cuts, wanted);

        QVERIFY(output->hasDevice());
        stopProgram();
        speech->shutDown();
        output->close();
    }
};

QTEST_MAIN(TestSpeechStress)
#include "test_speechstress.moc"
