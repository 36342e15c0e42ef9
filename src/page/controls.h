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

// A widget that reports presses and releases in its own coordinates, and the
// mouse coming and going.
class Clickable : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
signals:
    void pressed(int x, int y);
    // The button that was pressed on the control is let go, at this point.
    void released(int x, int y);
    void hoverEntered();
    void hoverLeft();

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
    const QImage* backdrop() const { return m_backdrop; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const QImage* m_backdrop = nullptr;
};

// A filled oval (a dot, or the current-colour circle).
class Oval : public Clickable {
    Q_OBJECT
public:
    Oval(QWidget* parent, int borderWidth);
    QColor fillColor() const { return m_fill; }
    void setFillColor(const QColor& c);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void drawOval(QPainter& p) const;
    int m_border;
    QColor m_fill = Qt::black;
};

// A filled rectangle with a 1-pixel border (a palette swatch, a frame bar).
class FilledRect : public Clickable {
    Q_OBJECT
public:
    explicit FilledRect(QWidget* parent);
    QColor fillColor() const { return m_fill; }
    void setFillColor(const QColor& c);
    QColor borderColor() const { return m_border; }
    void setBorderColor(const QColor& c);
    int borderWidth() const { return 1; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor m_fill = Qt::white;
    QColor m_border = Qt::black;
};

// A straight black line, 5 px thick, between two points of its parent. Left and
// Top are those of the line's bounding box; moving them moves the whole line.
class LineItem : public QWidget {
    Q_OBJECT
public:
    LineItem(QWidget* parent, QPoint a, QPoint b);
    int left() const { return std::min(m_a.x(), m_b.x()); }
    int top() const { return std::min(m_a.y(), m_b.y()); }
    QPoint end1() const { return m_a; }
    QPoint end2() const { return m_b; }
    void moveTo(int left, int top);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void place();
    QPoint m_a, m_b;
};

// A one-line static text whose size is given in pixels (the design sizes are
// screen points at 72 per inch).
class StaticText : public QLabel {
    Q_OBJECT
public:
    explicit StaticText(QWidget* parent);
    void setTextSize(int size);
    int textSize() const;
    void setFontName(const QString& family);
    void setBold(bool bold);
    bool isBold() const;
    void setMouseTransparent(bool transparent);
signals:
    // The button that was pressed on the control is let go, at this point.
    void released(int x, int y);
    void hoverEntered();
    void hoverLeft();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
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
