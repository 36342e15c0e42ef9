// The one page window: every page of the book is this window built from its own
// puzzle data. A page does not know its own number; it reads the current page
// in the shared state it is given. It neither opens nor closes other pages: to
// turn, it closes itself and asks for the new page (openPageRequested).
#pragma once

#include "page/pagepuzzle.h"
#include "platform/services.h"
#include "state/sharedstate.h"

#include <QColor>
#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QVector>
#include <memory>
#include <optional>

class QPushButton;

namespace platform {
class SoundClip;
}

namespace page {

class Canvas;
class FilledRect;
class LineItem;
class Oval;
class StaticText;

class PageWindow : public QMainWindow {
    Q_OBJECT
public:
    PageWindow(const PagePuzzle& puzzle, state::SharedState& globals);
    ~PageWindow() override;

    // Builds the controls in their creation order and runs the open steps. The
    // shared menu bar is set before.
    void build();
    // Closes the page: its timers stop for good and the window goes away.
    void closePage();
    bool isClosed() const { return m_closed; }

    // Properties of the page.
    bool bDotToDotMode = false;
    bool bColoringMode = false;
    QColor cClickedColor;
    QColor cSelectedColor;
    int imyYPos = 0;
    std::unique_ptr<QImage> p; // the working picture
    QString sFileName;
    int iClickCount = 0;
    bool bDotToDotFinished = false;
    int iFirstDotIndexValue = 0;
    int iSecondDotIndexValue = 0;
    int iLineCount = 0;
    int iTotalLinesForThisPuzzle = 0;
    int iFirstDotToneY = 0;
    int iSecondDotToneY = 0;

    const PagePuzzle& puzzle() const { return m_puzzle; }

    // Control accessors.
    QWidget* content() const { return m_content; }
    Canvas* Canvas1() const { return m_canvas; }
    QPushButton* bbPageBack() const { return m_bbPageBack; }
    QPushButton* bbPageForward() const { return m_bbPageForward; }
    QPushButton* bbRandomPage() const { return m_bbRandomPage; }
    StaticText* stPageNumber() const { return m_stPageNumber; }
    StaticText* stillustrationTag() const { return m_stillustrationTag; }
    FilledRect* Rectangle(int n) const { return m_rects.value(n - 1); } // 1 .. 24
    Oval* ovlCurrentColor() const { return m_ovlCurrentColor; }
    StaticText* stDarker() const { return m_stDarker; }
    StaticText* stLighter() const { return m_stLighter; }
    platform::NotePlayer* NotePlayer1() const { return m_notePlayer1.get(); }
    platform::NotePlayer* NotePlayer2() const { return m_notePlayer2.get(); }
    QTimer* Timer2() { return &m_timer2; }
    QTimer* tmrOvalReset() { return &m_tmrOvalReset; }
    QTimer* tmrDotToDotFinished() { return &m_tmrDotToDotFinished; }

    // Element accessors: null for an index the array lacks.
    Oval* Oval1(int i) const { return m_dots.value(i); }
    LineItem* Line1(int i) const { return m_lines.value(i); }
    StaticText* label(int array, int i) const { return m_labels[array].value(i); }
    StaticText* stLetters(int i) const { return label(kStLetters, i); }
    StaticText* stLower(int i) const { return label(kStLower, i); }
    StaticText* stNumbers(int i) const { return label(kStNumbers, i); }
    StaticText* extraLabel(const QString& name) const;
    int dotCount() const { return m_dots.size(); }
    int lineCount() const { return m_lines.size(); }
    int labelCount(int array) const { return m_labels[array].size(); }

    // Handlers and methods.
    void Event_Open();
    void mAppearanceUpdate();
    void mSetVariables();
    void mLoadPicture();
    void tmrDotToDotFinished_Action();
    void mDotToDotComplete();
    void mMoveDotsToSide();
    void mMoveLinesToSide();
    void mMoveLabelsToSide();
    void mActivateColoringTools();
    void mSwapForColoringPage();

    void Oval1_MouseUp(int index);
    void tmrOvalReset_Action();

    void mPlayTone();
    void mRandomTone();
    void mInstrument();
    void Timer2_Action();
    void playSignalNote();
    void stillustrationTag_MouseUp();

    void Rectangle_MouseUp(int n);
    void ovlCurrentColor_MouseUp();
    void stDarker_MouseUp();
    void stLighter_MouseUp();
    bool Event_KeyDown(const QString& key);
    void Canvas1_MouseUp(int x, int y);

    void bbPageBack_Action();
    void bbPageForward_Action();
    void bbRandomPage_Action();
    bool waitingForRandomSound() const { return m_randomWait != nullptr; }

    bool _FilePrint_Action();
    // Draws the printed page onto an open printer (or any paint device in points).
    void paintPrintedPage(QPainter& painter) const;

    // The palette, top to bottom: swatch number, colour and tone.
    struct Swatch {
        int number;
        QColor color;
        int tone;
    };
    static const QVector<Swatch>& palette();

signals:
    // The window no longer counts as live: it has closed, or is going away.
    void pageClosed();
    // A page turn: this window has closed itself, and the page of this number
    // is to open now.
    void openPageRequested(int page);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void createElement(const ElementRef& r);
    void createFixedControls();
    QWidget* parentFor(Parent p) const;
    // A window point in the coordinates of an element's parent (canvas or window).
    QPoint local(Parent p, QPoint windowPoint) const;
    QPoint local(const QWidget* control, QPoint windowPoint) const;
    void beginTurn();
    void turnPage(int newPage, const std::shared_ptr<platform::SoundClip>& sound);
    void finishRandomTurn(int oldPage, int newPage);
    bool makeWorkingPicture(const std::optional<QImage>& source, const char* failMessage);
    void setWidth(int w);

    const PagePuzzle& m_puzzle;
    // The shared state, under the name every page's code knows it by.
    state::SharedState& mGlobals;
    QWidget* m_content = nullptr;
    Canvas* m_canvas = nullptr;
    QVector<Oval*> m_dots;
    QVector<LineItem*> m_lines;
    QVector<StaticText*> m_labels[kArrayCount];
    QVector<StaticText*> m_extras;
    QPushButton* m_bbPageBack = nullptr;
    QPushButton* m_bbPageForward = nullptr;
    QPushButton* m_bbRandomPage = nullptr;
    StaticText* m_stPageNumber = nullptr;
    StaticText* m_stillustrationTag = nullptr;
    QVector<FilledRect*> m_rects;
    Oval* m_ovlCurrentColor = nullptr;
    StaticText* m_stDarker = nullptr;
    StaticText* m_stLighter = nullptr;
    std::unique_ptr<platform::NotePlayer> m_notePlayer1;
    std::unique_ptr<platform::NotePlayer> m_notePlayer2;
    QTimer m_timer2, m_tmrOvalReset, m_tmrDotToDotFinished;
    QObject* m_randomWait = nullptr;
    bool m_closed = false;
    bool m_built = false;
};

} // namespace page
