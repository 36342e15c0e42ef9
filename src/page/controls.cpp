#include "page/controls.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace page {

namespace {
// The one rule for every control that takes clicks: a press or release of any
// mouse button is taken, since a child does not tell one button from another.
QPoint takeClick(QMouseEvent* e) {
    e->accept();
    return e->position().toPoint();
}
} // namespace

void Clickable::mousePressEvent(QMouseEvent* e) {
    // Taking the press is also what brings this control the matching release.
    const QPoint at = takeClick(e);
    emit pressed(at.x(), at.y());
}

void Clickable::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint at = takeClick(e);
    emit released(at.x(), at.y());
}

void Clickable::enterEvent(QEnterEvent*) { emit hoverEntered(); }
void Clickable::leaveEvent(QEvent*) { emit hoverLeft(); }

Canvas::Canvas(QWidget* parent) : Clickable(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
}

void Canvas::setBackdrop(const QImage* picture) {
    m_backdrop = picture;
    update();
}

void Canvas::paintEvent(QPaintEvent*) {
    if (!m_backdrop)
        return;
    QPainter p(this);
    p.drawImage(0, 0, *m_backdrop);
}

Oval::Oval(QWidget* parent, int borderWidth) : Clickable(parent), m_border(borderWidth) {
    setFocusPolicy(Qt::NoFocus);
}

void Oval::setFillColor(const QColor& c) {
    if (m_fill == c)
        return;
    m_fill = c;
    update();
}

void Oval::resizeEvent(QResizeEvent*) {
    // Every pixel the oval paints takes clicks, and only those: its corners let
    // them through. The mask is taken from the painting itself, since an
    // elliptic QRegion of a small box drops a row and a column of it.
    QImage shape(size(), QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    QPainter p(&shape);
    drawOval(p);
    p.end();
    QRegion painted;
    for (int y = 0; y < shape.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
        for (int x = 0; x < shape.width();) {
            if (!qAlpha(row[x])) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < shape.width() && qAlpha(row[x]))
                ++x;
            painted += QRect(start, y, x - start, 1);
        }
    }
    setMask(painted);
}

void Oval::drawOval(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(m_fill);
    p.setPen(QPen(Qt::black, m_border));
    const qreal half = m_border / 2.0;
    p.drawEllipse(QRectF(rect()).adjusted(half, half, -half, -half));
}

void Oval::paintEvent(QPaintEvent*) {
    QPainter p(this);
    drawOval(p);
}

FilledRect::FilledRect(QWidget* parent) : Clickable(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void FilledRect::setFillColor(const QColor& c) {
    if (m_fill == c)
        return;
    m_fill = c;
    update();
}

void FilledRect::setBorderColor(const QColor& c) {
    if (m_border == c)
        return;
    m_border = c;
    update();
}

void FilledRect::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), m_border);
    p.fillRect(rect().adjusted(1, 1, -1, -1), m_fill);
}

namespace {
constexpr int kPen = 5;
constexpr int kMargin = 3; // room for half the pen and its round cap
} // namespace

LineItem::LineItem(QWidget* parent, QPoint a, QPoint b) : QWidget(parent), m_a(a), m_b(b) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    place();
}

void LineItem::moveTo(int left, int top) {
    QPoint d(left - this->left(), top - this->top());
    m_a += d;
    m_b += d;
    place();
}

void LineItem::place() {
    QRect box(QPoint(left(), top()), QPoint(std::max(m_a.x(), m_b.x()), std::max(m_a.y(), m_b.y())));
    setGeometry(box.adjusted(-kMargin, -kMargin, kMargin, kMargin));
}

void LineItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QPen(Qt::black, kPen, Qt::SolidLine, Qt::RoundCap));
    QPoint o = geometry().topLeft();
    p.drawLine(m_a - o, m_b - o);
}

StaticText::StaticText(QWidget* parent) : QLabel(parent) {
    setFocusPolicy(Qt::NoFocus);
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
}

void StaticText::setTextSize(int size) {
    QFont f = font();
    f.setPixelSize(std::max(1, size));
    setFont(f);
}

int StaticText::textSize() const { return font().pixelSize(); }

void StaticText::setFontName(const QString& family) {
    QFont f = font();
    f.setFamily(family);
    setFont(f);
}

void StaticText::setBold(bool bold) {
    QFont f = font();
    f.setBold(bold);
    setFont(f);
}

bool StaticText::isBold() const { return font().bold(); }

void StaticText::setMouseTransparent(bool transparent) {
    setAttribute(Qt::WA_TransparentForMouseEvents, transparent);
}

void StaticText::mousePressEvent(QMouseEvent* e) {
    // Taking the press is what brings this control the matching release.
    takeClick(e);
}

void StaticText::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint at = takeClick(e);
    emit released(at.x(), at.y());
}

void StaticText::enterEvent(QEnterEvent*) { emit hoverEntered(); }
void StaticText::leaveEvent(QEvent*) { emit hoverLeft(); }

const QStringList& handwritingFaces() {
    static const QStringList faces = {QStringLiteral("Apple Chancery"), QStringLiteral("URW Chancery L"),
                                      QStringLiteral("Z003"), QStringLiteral("TeX Gyre Chorus")};
    return faces;
}

QFont captionFont(QFont f, const QString& text, QSize box, const QStringList& faces) {
    // The design's face is asked for first, wherever it is missing too.
    const auto have = std::find_if(faces.begin(), faces.end(),
                                   [](const QString& family) { return QFontDatabase::hasFamily(family); });
    f.setFamilies(faces + QStringList{QStringLiteral("DejaVu Serif")});
    f.setItalic(have == faces.end());
    if (have == faces.begin())
        return f;
    // The text stands at the box's top left corner, its baseline one ascent
    // down; every inked pixel has to lie inside the box.
    for (int size = std::max(1, f.pixelSize()); size > 6; --size) {
        f.setPixelSize(size);
        const QFontMetrics m(f);
        const QRect ink = m.tightBoundingRect(text).translated(0, m.ascent());
        if (m.horizontalAdvance(text) <= box.width() && QRect(QPoint(0, 0), box).contains(ink))
            break;
    }
    return f;
}

} // namespace page
