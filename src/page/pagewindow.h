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
    bool isClosed() const { return closed_; }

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

    const PagePuzzle& puzzle() const { return puzzle_; }

    // Control accessors.
    QWidget* content() const { return content_; }
    Canvas* Canvas1() const { return canvas_; }
    QPushButton* bbPageBack() const { return bbPageBack_; }
    QPushButton* bbPageForward() const { return bbPageForward_; }
    QPushButton* bbRandomPage() const { return bbRandomPage_; }
    StaticText* stPageNumber() const { return stPageNumber_; }
    StaticText* stillustrationTag() const { return stillustrationTag_; }
    FilledRect* Rectangle(int n) const { return rects_.value(n - 1); } // 1 .. 24
    Oval* ovlCurrentColor() const { return ovlCurrentColor_; }
    StaticText* stDarker() const { return stDarker_; }
    StaticText* stLighter() const { return stLighter_; }
    platform::NotePlayer* NotePlayer1() const { return notePlayer1_.get(); }
    platform::NotePlayer* NotePlayer2() const { return notePlayer2_.get(); }
    QTimer* Timer2() { return &timer2_; }
    QTimer* tmrOvalReset() { return &tmrOvalReset_; }
    QTimer* tmrDotToDotFinished() { return &tmrDotToDotFinished_; }

    // Element accessors: null for an index the array lacks.
    Oval* Oval1(int i) const { return dots_.value(i); }
    LineItem* Line1(int i) const { return lines_.value(i); }
    StaticText* label(int array, int i) const { return labels_[array].value(i); }
    StaticText* stLetters(int i) const { return label(kStLetters, i); }
    StaticText* stLower(int i) const { return label(kStLower, i); }
    StaticText* stNumbers(int i) const { return label(kStNumbers, i); }
    StaticText* extraLabel(const QString& name) const;
    int dotCount() const { return dots_.size(); }
    int lineCount() const { return lines_.size(); }
    int labelCount(int array) const { return labels_[array].size(); }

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
    bool waitingForRandomSound() const { return randomWait_ != nullptr; }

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
    // Whether a label over the picture covers this canvas point. A click on a
    // label does nothing, so a press there fills no region and plays no tone.
    // The label itself lets clicks through, so that a dot beneath it keeps
    // every pixel it paints.
    bool labelCovers(QPoint canvasPoint) const;
    bool makeWorkingPicture(const std::optional<QImage>& source, const char* failMessage);
    void setWidth(int w);

    const PagePuzzle& puzzle_;
    // The shared state, under the name every page's code knows it by.
    state::SharedState& mGlobals;
    QWidget* content_ = nullptr;
    Canvas* canvas_ = nullptr;
    QVector<Oval*> dots_;
    QVector<LineItem*> lines_;
    QVector<StaticText*> labels_[kArrayCount];
    QVector<StaticText*> extras_;
    QPushButton* bbPageBack_ = nullptr;
    QPushButton* bbPageForward_ = nullptr;
    QPushButton* bbRandomPage_ = nullptr;
    StaticText* stPageNumber_ = nullptr;
    StaticText* stillustrationTag_ = nullptr;
    QVector<FilledRect*> rects_;
    Oval* ovlCurrentColor_ = nullptr;
    StaticText* stDarker_ = nullptr;
    StaticText* stLighter_ = nullptr;
    std::unique_ptr<platform::NotePlayer> notePlayer1_;
    std::unique_ptr<platform::NotePlayer> notePlayer2_;
    QTimer timer2_, tmrOvalReset_, tmrDotToDotFinished_;
    QObject* randomWait_ = nullptr;
    bool closed_ = false;
    bool built_ = false;
    bool pressOnLabel_ = false;
};

} // namespace page
