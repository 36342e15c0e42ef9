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

using Sound = std::shared_ptr<platform::SoundClip>;

namespace state {

struct SharedState {
    int iCurrentPageNumber = 0;
    bool bSoundOn = false;
    bool bPrintOK = false;
    bool bStaticToneForColor = false;
    bool bUseRandomTone = false;
    bool bUseRandomInstrument = false;
    bool bSpeechAvailable = false;
    QString sTheFont;
    int iTheFontSize = 0;
    Sound chime, sndPageBack, sndPageForward, sndRandom;
    int iTone = 0;
    int iInstrument = 0;
    bool bPlay = false;
    // The page's waits (a dot's flash, the tone's ticks, the pause before the
    // colouring page) last their design length times this: 1 in the program,
    // 0 to end each wait at the event loop's next pass.
    double intervalScale = 1.0;

    // Page texts: instruction and title.
    QString mSetCaption(int page);
    QString mSetCaption2(int page);

    // Page pictures: "Picture" followed by the page number.
    std::optional<QImage> mDotToDotPicturePicker(const QString& key);
    std::optional<QImage> mColoringPagePicturePicker(const QString& key);
    std::optional<QImage> mMacDotToDot(const QString& key);
    std::optional<QImage> mMacColoring(const QString& key);
};

} // namespace state
