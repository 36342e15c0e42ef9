// Fakes for the services that need a device, and helpers that drive the real
// program the way a child does: by clicking at points of a window.
#pragma once

#include "page/pagewindow.h"
#include "platform/services.h"

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVector>
#include <deque>

namespace testsupport {

struct NoteEvent {
    int player; // order in which the fake players were made
    int instrument, note, velocity;
};

struct Spoken {
    QString text;
    bool interrupt;
};

struct FakeEnv {
    QStringList messages;
    QVector<NoteEvent> notes;
    QVector<int> silenced; // players told to end all their notes, by order made
    QVector<Spoken> spoken;
    QStringList sounds;
    std::deque<int> randoms; // next values of randomInt; when empty, the low end
    bool acceptPageSetup = true;
    bool acceptPrintDialog = true;
    bool failNewPicture = false; // no picture can be had for a page
    QString pdfPath;         // where the fake printer writes
    int printDialogs = 0;
    int pageSetups = 0;
    int playersMade = 0;
    std::optional<int> systemVersion;
    QString executablePath;

    void clear();
};

FakeEnv& env();

// Installs the fakes (once per test process) and points the program at the
// bundle the build made.
void installFakes();
// Starts the program as at launch: fresh shared state, menu bar and resources.
void startProgram();
// Closes every window and forgets the run.
void stopProgram();

page::PageWindow* currentPage();
// Lets deferred deletions and queued events run.
void settle();

// Clicks at a point of a page window's content area (window coordinates), hitting
// whatever control lies there, as a real click would.
void clickAt(page::PageWindow* w, QPoint windowPoint, Qt::MouseButton button = Qt::LeftButton);
void pressAt(page::PageWindow* w, QPoint windowPoint);
void releaseAt(page::PageWindow* w, QPoint pressPoint, QPoint releasePoint);
QPoint dotCentre(page::PageWindow* w, int dot);
void clickDot(page::PageWindow* w, int dot, Qt::MouseButton button = Qt::LeftButton);
// Clicks every accepted pair of the page in order (each inner dot twice).
void playWholePuzzle(page::PageWindow* w);
// Waits for the page to turn into its colouring page.
bool waitForColouring(page::PageWindow* w);
// Pixel of the working picture.
QRgb pixelAt(page::PageWindow* w, int x, int y);

} // namespace testsupport
