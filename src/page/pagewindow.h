// The one page window: every page of the book is this window built from its own
// puzzle data. A page does not know its own number; it reads the current page
// in the shared state it is given. It neither opens nor closes other pages: to
// turn, it closes itself and asks for the new page (openPageRequested).
//
// The window builds its controls and connects them; the rules of the
// dot-to-dot (DotRules), the tones (Tones), colouring (Colouring) and printing
// (PagePrinter) each live in a class of their own.
#pragma once

#include "page/colouring.h"
#include "page/dotrules.h"
#include "page/pagepuzzle.h"
#include "state/sharedstate.h"

#include <QColor>
#include <QImage>
#include <QMainWindow>
#include <QTimer>
#include <QVector>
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

class InputHold;
class LineItem;
class Tones;
using widgets::Canvas;
using widgets::FilledRect;
using widgets::Oval;
using widgets::StaticText;

class PageWindow : public QMainWindow {
    Q_OBJECT
public:
    PageWindow(const PagePuzzle& puzzle, state::SharedState& sharedState);
    ~PageWindow() override;

    // Builds the controls in their creation order and runs the open steps. The
    // shared menu bar is set before.
    void build();
    // Closes the page: its timers stop for good and the window goes away.
    void closePage();
    bool isClosed() const { return m_closed; }

    // The page's progress.
    bool isDotToDotMode() const { return m_dotToDotMode; }
    bool isColouringMode() const { return m_colouringMode; }
    bool isDotToDotFinished() const { return m_dotRules.isComplete(); }
    QColor selectedColour() const { return m_colouring.selectedColour(); }
    const DotRules& dotRules() const { return m_dotRules; }
    Tones* tones() const { return m_tones; }
    // The working picture the canvas shows: the outline, then the colouring page.
    const QImage* picture() const { return m_picture.get(); }
    QImage* picture() { return m_picture.get(); }

    const PagePuzzle& puzzle() const { return m_puzzle; }

    // The controls.
    QWidget* content() const { return m_content; }
    Canvas* canvas() const { return m_canvas; }
    QPushButton* backButton() const { return m_backButton; }
    QPushButton* forwardButton() const { return m_forwardButton; }
    QPushButton* randomButton() const { return m_randomButton; }
    StaticText* pageNumberLabel() const { return m_pageNumberLabel; }
    StaticText* captionLabel() const { return m_captionLabel; }
    // Palette swatch by its number, 1 .. 20.
    FilledRect* swatch(int number) const { return m_swatches.value(number - 1); }
    // The black frame around the canvas: top, bottom, left and right, 0 .. 3.
    FilledRect* frameBar(int i) const { return m_frameBars.value(i); }
    Oval* currentColourOval() const { return m_currentColourOval; }
    StaticText* darkerLabel() const { return m_darkerLabel; }
    StaticText* lighterLabel() const { return m_lighterLabel; }
    const QTimer* flashTimer() const { return &m_flashTimer; }
    const QTimer* completionTimer() const { return &m_completionTimer; }

    // The puzzle's elements: null for an index the page lacks.
    Oval* dot(int i) const { return m_dots.value(i); }
    LineItem* line(int i) const { return m_lines.value(i); }
    StaticText* label(int array, int i) const { return m_labels[array].value(i); }
    StaticText* letterLabel(int i) const { return label(kLetterLabels, i); }
    StaticText* extraLabel(const QString& name) const;
    int dotCount() const { return m_dots.size(); }
    int lineCount() const { return m_lines.size(); }
    int labelCount(int array) const { return m_labels[array].size(); }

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
    void startPuzzle();
    void applyAppearance();
    void loadOutlinePicture();
    void becomeColouringPage();
    void parkElements();
    void showColouringTools();
    void loadColouringPicture();
    void createElement(const ElementRef& r);
    void createFixedControls();
    QWidget* parentFor(Parent p) const;
    // A window point in the coordinates of an element's parent (canvas or window).
    QPoint local(Parent p, QPoint windowPoint) const;
    QPoint local(const QWidget* control, QPoint windowPoint) const;
    void turnPage(int newPage, const std::shared_ptr<platform::SoundClip>& sound);
    void finishRandomTurn(int oldPage, int newPage);
    // The key of this page's pictures in the picture volumes.
    QString pictureKey() const;
    // Whether a label over the picture covers this canvas point. A click on a
    // label does nothing, so a press there fills no region and plays no tone.
    // The label itself lets clicks through, so that a dot beneath it keeps
    // every pixel it paints.
    bool labelCovers(QPoint canvasPoint) const;
    bool makeWorkingPicture(const std::optional<QImage>& source, const char* failMessage);
    void setWidth(int w);

    const PagePuzzle& m_puzzle;
    state::SharedState& m_state;
    DotRules m_dotRules;
    Colouring m_colouring;
    Tones* m_tones = nullptr;
    QWidget* m_content = nullptr;
    Canvas* m_canvas = nullptr;
    QVector<Oval*> m_dots;
    QVector<LineItem*> m_lines;
    QVector<StaticText*> m_labels[kArrayCount];
    QVector<StaticText*> m_extras;
    QPushButton* m_backButton = nullptr;
    QPushButton* m_forwardButton = nullptr;
    QPushButton* m_randomButton = nullptr;
    StaticText* m_pageNumberLabel = nullptr;
    StaticText* m_captionLabel = nullptr;
    QVector<FilledRect*> m_swatches;
    QVector<FilledRect*> m_frameBars;
    Oval* m_currentColourOval = nullptr;
    StaticText* m_darkerLabel = nullptr;
    StaticText* m_lighterLabel = nullptr;
    QTimer m_flashTimer, m_completionTimer;
    InputHold* m_inputHold = nullptr;
    std::unique_ptr<QImage> m_picture;
    bool m_closed = false;
    bool m_pressOnLabel = false;
    bool m_dotToDotMode = false;
    bool m_colouringMode = false;
};

} // namespace page
