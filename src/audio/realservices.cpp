// Kept apart from the rest of the sound code so that only what really runs the
// program opens the sound device.
#include "audio/realservices.h"
#include "audio/audiooutput.h"
#include "audio/flitespeech.h"
#include "audio/fluidengine.h"
#include "audio/fluidengineloader.h"
#include "audio/systemaudio.h"
#include "audio/wakingnoteplayer.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QRandomGenerator>

namespace audio {

platform::Services realServices() {
    platform::Services s;
    // The output renders the synthesiser that the note players play into.
    auto synthesiser =
        std::make_shared<FluidEngineLoader>([] { return std::make_shared<FluidEngine>(VELK_SOUNDFONT); });
    s.messageBox = platform::showMessageBox;
    s.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    // There is no Mac OS version to read here, and the check passes when none can be had.
    s.systemVersion = []() -> std::optional<int> { return std::nullopt; };
    s.randomInt = [](int lo, int hi) { return int(QRandomGenerator::global()->bounded(lo, hi + 1)); };
    s.executablePath = [] { return QCoreApplication::applicationFilePath(); };
    s.newPicture = [](int width, int height) { return QImage(width, height, QImage::Format_RGB32); };
    AudioOutput::Options sound;
    sound.openDevice = systemAudioDevices();
    sound.synthesiser = synthesiser->readyEngine();
    auto output = std::make_shared<AudioOutput>(std::move(sound));
    // The output takes the engine the moment it is made, whether it is idle or not.
    QObject::connect(synthesiser.get(), &FluidEngineLoader::ready, output.get(), [weak = std::weak_ptr(output)] {
        if (auto output = weak.lock())
            output->wake();
    }, Qt::DirectConnection);
    s.newNotePlayer = [synthesiser, weak = std::weak_ptr(output)](int instrument) {
        return std::make_unique<WakingNotePlayer>(synthesiser->newPlayer(instrument), weak);
    };
    s.sounds = output;
    s.speech = std::make_shared<FliteSpeech>(s.sounds);
    s.printing = platform::systemPrinting();
    return s;
}

} // namespace audio
