// Kept apart from the program's code so that only what really runs the program
// opens the sound device.
#include "realdevices.h"
#include "audio/fluidengine.h"
#include "audio/soundsystem.h"
#include "audio/systemaudio.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QRandomGenerator>

int systemRandomInt(int lo, int hi) {
    // bounded() leaves out its upper end.
    return int(QRandomGenerator::global()->bounded(lo, hi + 1));
}

page::Devices realDevices() {
    page::Devices s;
    s.messageBox = platform::showMessageBox;
    s.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    // There is no Mac OS version to read here, and the check passes when none can be had.
    s.systemVersion = []() -> std::optional<int> { return std::nullopt; };
    s.randomInt = systemRandomInt;
    s.executablePath = [] { return QCoreApplication::applicationFilePath(); };
    s.newPicture = [](int width, int height) { return QImage(width, height, QImage::Format_RGB32); };
    audio::AudioOutput::Options output;
    output.openDevice = audio::systemAudioDevices();
    audio::SoundSystem sound = audio::makeSoundSystem(
        std::move(output), [] { return std::make_shared<audio::FluidEngine>(VELK_SOUNDFONT); });
    s.newNotePlayer = std::move(sound.newNotePlayer);
    s.sounds = sound.output;
    s.speech = sound.speech;
    s.printing = platform::systemPrinting();
    return s;
}

