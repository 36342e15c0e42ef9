// The one page window: every page of the book is this window built from its own
// puzzle data. A page does not know its own number; it reads the current page
// in the shared state it is given. It neither opens nor closes other pages: to
// turn, it closes itself and asks for the new page (openPageRequested).
//
// The window builds its controls from the page data (PageControls) and
// connects them; the rules of the dot-to-dot (DotRules), the tones (Tones),
// colouring (Colouring) and printing (PagePrinter) each live in a class of
// their own.
#pragma once

#include "page/colouring.h"
#include "page/devices.h"
#include "page/dotrules.h"
#include "page/pagecontrols.h"
#include "page/pagepuzzle.h"
#include "state/pagetexts.h"
#include "state/sharedstate.h"

#include <QColor>
#include <QImage>
#include <QMainWindow>
#include <QTimer>
#include <memory>
#include <optional>

class QPushButton;

namespace widgets {
class Canvas;
class FilledRect;
class Oval;
class StaticText;
} // namespace widgets

namespace page {

class InfoBoxes;
class InputHold;
class LineItem;
class PageControls;
class PageSource;
class Tones;
using widgets::Canvas;
using widgets::FilledRect;
using widgets::Oval;
using widgets::StaticText;

class PageWindow : public QMainWindow {
    Q_OBJECT
public:
    // pages: the book's other pages, for the page turns to check against; boxes:
    // the program's small boxes, which the page opens; devices: what it
    // plays, speaks and prints on. All of them outlive the window.
    PageWindow(const PagePuzzle& puzzle, state::SharedState& sharedState, const PageSource& pages,
               InfoBoxes& boxes, const Devices& devices);
    ~PageWindow() override;

    // Builds the controls in their creation order and runs the open steps. The
    // shared menu bar is set before.
    void build();
    // Closes the page: its timers stop for good and the window goes away.
    void closePage();
    bool isClosed() const { return m_closed; }

    // The page's progress.
    // Dots take the child's clicks until the figure is complete; the page
    // becomes a colouring page a moment later.
    bool isDotToDotMode() const { return !m_dotRules.isComplete(); }
    bool isColouringMode() const { return m_colouringMode; }
    bool isDotToDotFinished() const { return m_dotRules.isComplete(); }
    QColor selectedColour() const { return m_colouring.selectedColour(); }
    const DotRules& dotRules() const { return m_dotRules; }
    Tones* tones() const { return m_tones; }
    // The working picture the canvas shows: the outline, then the colouring page.
    const QImage* picture() const { return m_picture.get(); }
    QImage* picture() { return m_picture.get(); }

    const PagePuzzle& puzzle() const { return m_puzzle; }

    // The window's content, and the controls the page is made of.
    QWidget* content() const { return m_content; }
    const PageControls& controls() const { return *m_controls; }
    const QTimer* flashTimer() const { return &m_flashTimer; }
    const QTimer* completionTimer() const { return &m_completionTimer; }

    bool waitingForRandomSound() const { return m_inputHold != nullptr; }

public slots:
    void turnBack();
    void turnForward();
    void turnToRandomPage();
    bool print();

signals:
    // The window no longer counts as live: it has closed, or is going away.
    void pageClosed();
    // A page turn: this window has closed itself, and the page of this number
    // is to open now.
    void openPageRequested(int page);
    // The page cannot go on (a picture volume is missing or broken, or no
    // working picture can be had): the run is to end after this message. The
    // window shows nothing itself; whoever holds it shows the message.
    void fatalError(const QString& message);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private slots:
    void onDotClicked(int index);
    void onSwatchClicked(int number);
    void onCanvasClicked(int x, int y);
    // D darkens and L lightens the current colour on a colouring page.
    void onKey(const QString& key);
    void speakCaption();
    // The timers' work: the dots' flash ends, the dot-to-dot turns into the colouring page.
    void endDotFlash();
    void finishDotToDot();

private:
    void connectControls();
    void startPuzzle();
    void loadOutlinePicture();
    void becomeColouringPage();
    void loadColouringPicture();
    void turnPage(int newPage, const state::Sound& sound);
    // True, after telling the user, when the book has no data for the page.
    bool refuseMissing(int page);
    // The devices' message box, standing over this window.
    state::MessageBox messageBox();
    // Plays a recorded sound, unless the sound is off or the bundle lacks it;
    // no voice when it does not play.
    audio::SoundOutput::Voice play(const state::Sound& sound);
    void finishRandomTurn(int oldPage, int newPage);
    // The key of this page's pictures in the picture volumes.
    QString pictureKey() const;
    bool makeWorkingPicture(const state::PagePicture& source, const char* failMessage);
    void setWidth(int w);

    const PagePuzzle& m_puzzle;
    state::SharedState& m_state;
    const PageSource& m_pages;
    InfoBoxes& m_boxes;
    const Devices& m_devices;
    DotRules m_dotRules;
    Colouring m_colouring;
    Tones* m_tones = nullptr;
    QWidget* m_content = nullptr;
    std::unique_ptr<PageControls> m_controls;
    QTimer m_flashTimer, m_completionTimer;
    InputHold* m_inputHold = nullptr;
    std::unique_ptr<QImage> m_picture;
    bool m_closed = false;
    // The press on the canvas began on a label over the picture: a click
    // there does nothing, so its release fills no region and plays no tone.
    bool m_pressOnLabel = false;
    bool m_colouringMode = false;
};

} // namespace page
