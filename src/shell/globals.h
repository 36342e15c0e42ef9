// The state the whole program shares, and the shell operations every window
// reaches through it.
#pragma once

#include <QImage>
#include <QString>
#include <memory>
#include <optional>

namespace platform {
class SoundClip;
}

using Sound = std::shared_ptr<platform::SoundClip>;

struct Globals {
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

    // Page opening and closing by number.
    void mOpenNewPage(int page);
    void mClosePage(int page);

    // Page texts: instruction and title.
    QString mSetCaption(int page);
    QString mSetCaption2(int page);

    // Page pictures: "Picture" followed by the page number.
    std::optional<QImage> mDotToDotPicturePicker(const QString& key);
    std::optional<QImage> mColoringPagePicturePicker(const QString& key);
    std::optional<QImage> mMacDotToDot(const QString& key);
    std::optional<QImage> mMacColoring(const QString& key);

    void mLoadChimeSound();
    void mLoadPageBackSound();
    void mLoadPageForwardSound();
    void mLoadRandomSound();

    // Back to the values before start-up (for a fresh run in tests).
    void reset() { *this = Globals(); }
};

extern Globals mGlobals;

// Whether the program holds the puzzle data of a page.
bool pageAvailable(int page);
// True, after telling the user, when the program has no data for the page.
bool refuseMissingPage(int page);
