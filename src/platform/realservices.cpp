// The machine's own devices, sound among them: kept apart from the rest of the
// platform layer so that only what really runs the program opens the sound device.
#include "platform/audiooutput.h"
#include "platform/flitespeech.h"
#include "platform/fluidplayer.h"
#include "platform/services.h"
#include "platform/systemaudio.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QRandomGenerator>

namespace platform {

Services realServices() {
    Services s;
    // The output renders the synthesiser that the note players play into.
    auto synthesiser =
        std::make_shared<FluidEngineLoader>([] { return std::make_shared<FluidEngine>(VELK_SOUNDFONT); });
    s.newNotePlayer = [synthesiser] { return synthesiser->newPlayer(); };
    s.messageBox = showMessageBox;
    s.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    // There is no Mac OS version to read here, and the check passes when none can be had.
    s.systemVersion = []() -> std::optional<int> { return std::nullopt; };
    s.randomInt = [](int lo, int hi) { return int(QRandomGenerator::global()->bounded(lo, hi + 1)); };
    s.executablePath = [] { return QCoreApplication::applicationFilePath(); };
    s.newPicture = [](int width, int height) { return QImage(width, height, QImage::Format_RGB32); };
    AudioOutput::Options sound;
    sound.openDevice = systemAudioDevices();
    sound.synthesiser = synthesiser->readyEngine();
    s.sounds = std::make_shared<AudioOutput>(std::move(sound));
    s.speech = std::make_shared<FliteSpeech>(s.sounds);
    s.printing = systemPrinting();
    return s;
}

} // namespace platform
