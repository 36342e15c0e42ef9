// The state the whole program shares, with the service every page asks of it:
// its pictures (its texts are in pagetexts.h). It knows no windows: the application object holds the one
// instance and hands it to the windows, which read and write it.
#pragma once

#include "state/resources.h"

#include <QImage>
#include <QString>
#include <memory>
#include <optional>

namespace state {

// A page's picture as read from its volume. A volume that is missing or cannot
// be opened leaves the book unable to go on: fatalError then holds the message
// the shell shows before it ends the run.
struct PagePicture {
    std::optional<QImage> image; // none: the page starts from a blank picture
    QString fatalError;
};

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
    // The bundle's files as read so far; a fresh state reads them afresh.
    std::shared_ptr<Resources> resources = std::make_shared<Resources>();
    // The folder that holds the two picture volumes.
    QString volumeFolder;

    // Page pictures: "Picture" followed by the page number.
    PagePicture outlinePicture(const QString& key);
    PagePicture colouringPicture(const QString& key);
};

} // namespace state
