// Every device the program needs, in one set: the sound, printing, message
// boxes, the web browser, the random source, pictures. The application object
// holds one set and hands it to the windows that need it; the program's
// composition root (src/realdevices.cpp) makes the real one, the tests fakes.
// It sits in the page layer, the lowest whose windows are handed devices.
#pragma once

#include "audio/sound.h"
#include "platform/dialogs.h"

#include <QImage>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace page {

struct Devices {
    // A note player with the instrument it starts with.
    std::function<std::unique_ptr<audio::NotePlayer>(int instrument)> newNotePlayer;
    // A modal box with the text and an OK button, over parent (the window the
    // message belongs to; none centres it on the screen). Returns once dismissed.
    std::function<void(QWidget* parent, const QString& text)> messageBox;
    std::function<void(const QUrl& url)> openUrl;
    // Operating-system version in the 0xMMmp form, or none where it cannot be had.
    std::function<std::optional<int>()> systemVersion;
    std::function<int(int lo, int hi)> randomInt; // closed range
    // Where the running executable is: the bundle's files are found from it.
    std::function<QString()> executablePath;
    // A new picture of the given size, 32 bits a pixel; a null picture when it
    // cannot be had (tests make it fail on purpose).
    std::function<QImage(int width, int height)> newPicture;
    std::shared_ptr<audio::SoundOutput> sounds;
    std::shared_ptr<audio::Speech> speech;
    std::shared_ptr<platform::PrintService> printing;
};

} // namespace page
