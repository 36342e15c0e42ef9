// The small controls a page window is made of. Each answers the mouse the way a
// child expects: a control takes the press and the matching release of any
// mouse button, and a control that only decorates (a line, a label) lets the
// click through to whatever lies beneath it.
#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>
#include <QImage>
#include <QLabel>
#include <QWidget>

class QPainter;

namespace page {

// A widget that reports presses and releases in its own coordinates.
class Clickable : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
signals:
    void mouseDown(int x, int y);
    void mouseUp(int x, int y);
    void mouseEnter();
    void mouseExit();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
};

// The canvas: shows its backdrop picture unscaled at its top left corner.
class Canvas : public Clickable {
    Q_OBJECT
public:
    explicit Canvas(QWidget* parent);
    void setBackdrop(const QImage* picture);
    const QImage* backdrop() const { return backdrop_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const QImage* backdrop_ = nullptr;
};

// A filled oval (a dot, or the current-colour circle).
class Oval : public Clickable {
    Q_OBJECT
public:
    Oval(QWidget* parent, int index, int borderWidth);
    int index() const { return index_; }
    QColor fillColor() const { return fill_; }
    void setFillColor(const QColor& c);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void drawOval(QPainter& p) const;
    int index_;
    int border_;
    QColor fill_ = Qt::black;
};

// A filled rectangle with a 1-pixel border (a palette swatch, a frame bar).
class FilledRect : public Clickable {
    Q_OBJECT
public:
    FilledRect(QWidget* parent, int index);
    int index() const { return index_; }
    QColor fillColor() const { return fill_; }
    void setFillColor(const QColor& c);
    QColor borderColor() const { return border_; }
    void setBorderColor(const QColor& c);
    int borderWidth() const { return 1; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int index_;
    QColor fill_ = Qt::white;
    QColor border_ = Qt::black;
};

// A straight black line, 5 px thick, between two points of its parent. Left and
// Top are those of the line's bounding box; moving them moves the whole line.
class LineItem : public QWidget {
    Q_OBJECT
public:
    LineItem(QWidget* parent, int index, QPoint a, QPoint b);
    int index() const { return index_; }
    int left() const { return std::min(a_.x(), b_.x()); }
    int top() const { return std::min(a_.y(), b_.y()); }
    QPoint end1() const { return a_; }
    QPoint end2() const { return b_; }
    void moveTo(int left, int top);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void place();
    int index_;
    QPoint a_, b_;
};

// A one-line static text whose size is given in pixels (the design sizes are
// screen points at 72 per inch).
class StaticText : public QLabel {
    Q_OBJECT
public:
    StaticText(QWidget* parent, int index = -1);
    int index() const { return index_; }
    void setTextSize(int size);
    int textSize() const;
    void setFontName(const QString& family);
    void setBold(bool bold);
    bool isBold() const;
    void setMouseTransparent(bool transparent);
signals:
    void mouseDown(int x, int y);
    void mouseUp(int x, int y);
    void mouseEnter();
    void mouseExit();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    int index_;
};

// The handwriting faces a caption in the design's handwriting style asks for:
// the design's own face first, then the nearest stand-ins.
const QStringList& handwritingFaces();
// The font such a caption is shown in, from base at its pixel size: the first
// of the faces the machine has, and with none of them an italic serif. The
// design's face keeps its size; a stand-in is made smaller where needed, so
// that the whole text stands inside its box.
QFont captionFont(QFont base, const QString& text, QSize box, const QStringList& faces);

} // namespace page
