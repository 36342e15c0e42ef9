// The controls of one page, laid out from its puzzle data in their creation
// (stacking) order: the canvas, the dots, lines and labels, the page buttons and
// texts, the palette and its tools, and the frame around the canvas. The page
// window connects them; this class only makes, places, restyles and parks them.
#pragma once

#include "page/pagepuzzle.h"

#include <QColor>
#include <QVector>

class QPushButton;
class QWidget;

namespace widgets {
class Canvas;
class FilledRect;
class Oval;
class StaticText;
} // namespace widgets

namespace page {

class LineItem;

class PageControls {
public:
    // Makes every control on content, the window's central widget.
    PageControls(const PagePuzzle& puzzle, QWidget* content);

    // The fonts and texts that follow the settings, and the palette's colours.
    void applyAppearance(const QString& fontFamily, int fontSize, const QString& pageNumber, const QString& caption);
    // The dots and lines go off to the side, and so do the labels the page's
    // data names; the others stay on the colouring page.
    void parkElements();
    // The palette and its tools appear, the colour in hand in the circle.
    void showColouringTools(const QColor& selected);
    // Whether a visible label covers this canvas point. The labels themselves
    // let clicks through, so that a dot beneath one keeps every pixel it paints;
    // the canvas asks this instead.
    bool labelCovers(QPoint canvasPoint) const;
    // Labels laid over the picture are painted again over its new colours.
    void repaintLabelsOverPicture() const;

    widgets::Canvas* canvas() const { return m_canvas; }
    QPushButton* backButton() const { return m_backButton; }
    QPushButton* forwardButton() const { return m_forwardButton; }
    QPushButton* randomButton() const { return m_randomButton; }
    widgets::StaticText* pageNumberLabel() const { return m_pageNumberLabel; }
    widgets::StaticText* captionLabel() const { return m_captionLabel; }
    widgets::FilledRect* swatch(int number) const { return m_swatches.value(number - 1); }
    widgets::FilledRect* frameBar(int i) const { return m_frameBars.value(i); }
    widgets::Oval* currentColourOval() const { return m_currentColourOval; }
    widgets::StaticText* darkerLabel() const { return m_darkerLabel; }
    widgets::StaticText* lighterLabel() const { return m_lighterLabel; }
    widgets::Oval* dot(int i) const { return m_dots.value(i); }
    LineItem* line(int i) const { return m_lines.value(i); }
    widgets::StaticText* label(int array, int i) const { return m_labels[array].value(i); }
    widgets::StaticText* extraLabel(const QString& name) const;
    int dotCount() const { return m_dots.size(); }
    int lineCount() const { return m_lines.size(); }
    int labelCount(int array) const { return m_labels[array].size(); }
    const QVector<widgets::Oval*>& dots() const { return m_dots; }

private:
    void createElement(const ElementRef& r);
    void createFixedControls();
    QWidget* parentFor(Parent p) const;
    // A window point in the coordinates of an element's parent (canvas or window).
    QPoint local(Parent p, QPoint windowPoint) const;
    QPoint local(const QWidget* control, QPoint windowPoint) const;

    const PagePuzzle& m_puzzle;
    QWidget* m_content;
    widgets::Canvas* m_canvas = nullptr;
    QVector<widgets::Oval*> m_dots;
    QVector<LineItem*> m_lines;
    QVector<widgets::StaticText*> m_labels[kArrayCount];
    QVector<widgets::StaticText*> m_extras;
    QPushButton* m_backButton = nullptr;
    QPushButton* m_forwardButton = nullptr;
    QPushButton* m_randomButton = nullptr;
    widgets::StaticText* m_pageNumberLabel = nullptr;
    widgets::StaticText* m_captionLabel = nullptr;
    QVector<widgets::FilledRect*> m_swatches;
    QVector<widgets::FilledRect*> m_frameBars;
    widgets::Oval* m_currentColourOval = nullptr;
    widgets::StaticText* m_darkerLabel = nullptr;
    widgets::StaticText* m_lighterLabel = nullptr;
};

} // namespace page
