// Fakes for the devices the program is handed, helpers that drive the real
// program the way a child does (by clicking at points of a window), and the
// files the suites make: bundles of their own, WAV files made byte by byte.
#pragma once

#include "page/devices.h"
#include "page/pagesource.h"
#include "page/pagewindow.h"
#include "state/pagetexts.h"
#include "state/sharedstate.h"

#include <QByteArray>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QVector>
#include <QWidget>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>

class QAction;

namespace page {
class InfoBoxes;
}
namespace shell {
class App;
class InfoWindows;
class PageRegistry;
} // namespace shell

namespace testsupport {

struct NoteEvent {
    int player; // order in which the fake players were made
    int instrument, note, velocity;
};

struct Spoken {
    QString text;
    bool interrupt;
};

// What the fake devices were asked to do, and how they answer.
struct FakeEnv {
    QStringList messages;
    QList<QPointer<QWidget>> messageParents; // the window each message stood over
    // Runs after a message is recorded, as the box's own event loop would run
    // while the box is up.
    std::function<void(const QString& text)> onMessage;
    QVector<NoteEvent> notes;
    QVector<int> silenced; // players told to end all their notes, by order made
    QVector<Spoken> spoken;
    QStringList sounds;     // file names of the recorded sounds played, in order
    QList<QUrl> openedUrls; // addresses handed to the desktop to open
    std::deque<int> randoms; // next values of randomInt; when empty, the low end
    // When set, answers randomInt instead of randoms.
    std::function<int(int lo, int hi)> pick;
    bool acceptPageSetup = true;
    bool acceptPrintDialog = true;
    // The window that asked for the page setup and the print dialog.
    QPointer<QWidget> pageSetupWindow, printDialogWindow;
    bool failNewPicture = false; // no picture can be had for a page
    QString pdfPath;         // where the fake printer writes
    int printDialogs = 0;
    int pageSetups = 0;
    int playersMade = 0;
    int instrumentsChosen = 0; // setInstrument calls, on any player
    std::optional<int> systemVersion;
    QString executablePath = QStringLiteral(VELK_TEST_BUNDLE "/Contents/MacOS/Velk Dot to Dot");

    // Back to the state above, as at the start of a test.
    void clear() { *this = FakeEnv(); }
};

FakeEnv& env();

// Devices that record what they are asked into env(), and run the program
// from the bundle env().executablePath lies in (the one the build made).
page::Devices fakeDevices();
// The fakes' message box, standing over no window.
state::MessageBox fakeMessageBox();
// Starts the program as at launch, on a fresh application object with the
// fakes cleared: missingPages are pages the book lacks; devices, when given,
// stand in for the fakes.
void startProgram(const std::set<int>& missingPages = {},
                  std::optional<page::Devices> devices = std::nullopt);
// Closes every window and ends the program.
void stopProgram();
// Closes every window of a run whose application object the caller holds,
// and lets their deletes run.
void forgetRun(shell::App* app);
// A fresh application object that has not started up yet (no page is open), on
// the fakes as the test set them. The program's waits are shortened to nothing.
shell::App& buildProgram(std::optional<page::Devices> devices = std::nullopt);
// The running program's application object and its shared state.
shell::App& program();
state::SharedState& sharedState();
// The running program's page windows.
shell::PageRegistry& pages();
// The running program's small boxes.
page::InfoBoxes& boxes();
// The running program's Help menu windows.
shell::InfoWindows& infoWindows();

// The program's menu item with this object name (the program must be running).
QAction* menuAction(const QString& objectName);
// Every item of the program's menus, in the order the program made them.
QList<QAction*> menuActions();

page::PageWindow* currentPage();
// The whole number an environment variable holds; fallback when it is unset
// or holds anything else.
quint64 envNumber(const char* name, quint64 fallback);
// How long a test waits for a call that could hang, or for a run of the event
// loop to end: long enough for a loaded machine running the sanitizers, short
// enough that a hang fails its own test, by name, long before ctest's timeout.
inline constexpr std::chrono::milliseconds kHangDeadline = std::chrono::seconds(10);

// Runs work on a thread of its own and waits for it at most deadline: true
// when it returned in time. A call that hangs then fails the test that made it
// instead of holding the whole program. A thread that has not finished is left
// to run (detached) until the process ends, so work must own all it touches:
// capture by value, never a reference to the test's locals.
bool finishesWithin(std::chrono::milliseconds deadline, std::function<void()> work);

// The value work returns, computed on a thread as above; none when it has not
// returned by the deadline.
template <typename Work>
auto resultWithin(std::chrono::milliseconds deadline, Work work) -> std::optional<decltype(work())> {
    using Result = decltype(work());
    auto result = std::make_shared<std::optional<Result>>();
    if (!finishesWithin(deadline, [result, work = std::move(work)]() mutable { result->emplace(work()); }))
        return std::nullopt;
    return std::move(*result);
}

// Runs the application's event loop, as the program's main does, and returns
// the code it ended with; kRunHeldUp when it has not ended by the deadline. The
// guard is this call's own timer, gone when it returns, so it can end no later
// run.
inline constexpr int kRunHeldUp = 99;
int execWithin(std::chrono::milliseconds deadline = kHangDeadline);

// Lets deferred deletions and queued events run.
void settle();
// Lets every wait a page has started end: the tests shorten the waits to
// nothing, so each ends within a pass or two of the event loop.
void letWaitsEnd();
// Every sound the fake outputs still play reaches its last sample now. The
// fakes play nothing and end no sound of their own accord.
void endSounds();
// Every sound the fake outputs still play is cut short now, as something else
// in the program might cut it.
void stopSounds();

// Clicks at a point of a page window's content area (window coordinates), hitting
// whatever control lies there, as a real click would.
void clickAt(page::PageWindow* w, QPoint windowPoint, Qt::MouseButton button = Qt::LeftButton);
void pressAt(page::PageWindow* w, QPoint windowPoint);
void releaseAt(page::PageWindow* w, QPoint pressPoint, QPoint releasePoint);
QPoint dotCentre(page::PageWindow* w, int dot);
void clickDot(page::PageWindow* w, int dot, Qt::MouseButton button = Qt::LeftButton);
// Clicks dot i, then dot i + 1.
void clickPair(page::PageWindow* w, int i);
// A page window's content area on its colouring page, the wider of its two widths.
inline const QRect kWindowAtColouring(0, 0, 895, 685);
// The accepted pairs a child can click, by their first dot: both dots inside
// the window, as a dot outside it cannot be clicked.
QList<int> clickablePairs(const page::PagePuzzle& p);
// Clicks every clickable pair of the page in order (each inner dot twice).
void playWholePuzzle(page::PageWindow* w);
// Waits for the page to turn into its colouring page.
bool waitForColouring(page::PageWindow* w);
// Pixel of the working picture.
QRgb pixelAt(page::PageWindow* w, int x, int y);
// A white pixel of the colouring picture well inside a region (white for three
// pixels each way); (-1, -1) when there is none.
QPoint whitePixel(page::PageWindow* w);
// The lines the page shows, by number.
QList<int> shownLines(page::PageWindow* w);

// ---- files ----

// A file of the bundle the build made, by its name in the bundle's resources.
QString builtResource(const QString& file);
// The whole file; empty when it cannot be read.
QByteArray readFile(const QString& path);
bool writeFile(const QString& path, const QByteArray& bytes);

// A bundle in a temporary folder holding only what a test puts in it.
struct FakeBundle {
    QTemporaryDir dir;
    QString bundleName;
    explicit FakeBundle(const QString& name = QStringLiteral("Velk Dot to Dot.app"));
    QString macos() const { return dir.path() + "/" + bundleName + "/Contents/MacOS"; }
    QString resources() const { return dir.path() + "/" + bundleName + "/Contents/Resources"; }
    // Makes the program run from this bundle.
    void use() const;
    // Copies a file of the bundle the build made.
    bool copy(const QString& file) const;
    bool write(const QString& file, const QByteArray& bytes) const;
};

// ---- ZIP volumes ----

struct Member {
    QString name;
    QByteArray bytes;
    bool stored; // no compression, so a flipped byte reaches the checksum unchanged
};
// Writes a ZIP file of these members, in this order.
bool makeZip(const QString& path, const QVector<Member>& members);

// Where a member's local header and its (compressed) data start in the ZIP file.
struct LocalEntry {
    qint64 header = -1, data = -1, compressedSize = 0;
};
LocalEntry findLocal(const QByteArray& zipBytes, const QString& name);

// ---- WAV files made byte by byte ----

void put16(QByteArray& b, quint16 v); // little-endian
void put32(QByteArray& b, quint32 v);
// A chunk: its id, its length (or a false one) and its body, padded to even length.
QByteArray chunk(const char* id, const QByteArray& body, qint64 claimedLength = -1);
// The body of a PCM "fmt " chunk, with extra bytes of extension.
QByteArray fmtBody(int rate, int channels, int bits, int extra = 0);
QByteArray riff(const QByteArray& chunks, const char* form = "WAVE", const char* magic = "RIFF");
// A 16-bit stereo 440 Hz sine tone, ms long; amplitude 0 gives silence.
QByteArray toneWav(int ms, int amplitude = 8000, int rate = 44100);

} // namespace testsupport
