// The state the whole program shares, with the two services every page asks of
// it: its texts and its pictures. It knows no windows: the page windows read and
// write it, and the shell, which holds the one instance, adds to it what only
// the shell does (opening and closing pages by number, loading the sounds).
#pragma once

#include <QImage>
#include <QString>
#include <memory>
#include <optional>

namespace platform {
class SoundClip;
}

namespace state {

using Sound = std::shared_ptr<platform::SoundClip>;

struct SharedState {
    int currentPage = 0;
    bool soundOn = false;
    bool printingEnabled = false;
    // Each colour and each dot height has its tone; otherwise the tones are picked.
    bool tonePerColour = false;
    bool useRandomTone = false;
    bool useRandomInstrument = false;
    bool speechAvailable = false;
    QString fontFamily;
    int fontSize = 0;
    Sound chime, pageBackSound, pageForwardSound, randomPageSound;
    int tone = 0;
    int instrument = 0;
    // A tone waits for the tone timer's next tick.
    bool tonePending = false;
    // The page's waits (a dot's flash, the tone's ticks, the pause before the
    // colouring page) last their design length times this: 1 in the program,
    // 0 to end each wait at the event loop's next pass.
    double intervalScale = 1.0;

    // Page texts: instruction and title.
    QString instructionText(int page);
    QString titleText(int page);

    // Page pictures: "Picture" followed by the page number.
    std::optional<QImage> outlinePicture(const QString& key);
    std::optional<QImage> colouringPicture(const QString& key);
};

} // namespace state
