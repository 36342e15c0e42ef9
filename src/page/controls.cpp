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
    const QPoint at = takeClick(e);
    emit mouseDown(at.x(), at.y());
}

void Clickable::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint at = takeClick(e);
    emit mouseUp(at.x(), at.y());
}

void Clickable::enterEvent(QEnterEvent*) { emit mouseEnter(); }
void Clickable::leaveEvent(QEvent*) { emit mouseExit(); }

Canvas::Canvas(QWidget* parent) : Clickable(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
}

void Canvas::setBackdrop(const QImage* picture) {
    backdrop_ = picture;
    update();
}

void Canvas::paintEvent(QPaintEvent*) {
    if (!backdrop_)
        return;
    QPainter p(this);
    p.drawImage(0, 0, *backdrop_);
}

Oval::Oval(QWidget* parent, int index, int borderWidth) : Clickable(parent), index_(index), border_(borderWidth) {
    setFocusPolicy(Qt::NoFocus);
}

void Oval::setFillColor(const QColor& c) {
    if (fill_ == c)
        return;
    fill_ = c;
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
    p.setBrush(fill_);
    p.setPen(QPen(Qt::black, border_));
    const qreal half = border_ / 2.0;
    p.drawEllipse(QRectF(rect()).adjusted(half, half, -half, -half));
}

void Oval::paintEvent(QPaintEvent*) {
    QPainter p(this);
    drawOval(p);
}

FilledRect::FilledRect(QWidget* parent, int index) : Clickable(parent), index_(index) {
    setFocusPolicy(Qt::NoFocus);
}

void FilledRect::setFillColor(const QColor& c) {
    if (fill_ == c)
        return;
    fill_ = c;
    update();
}

void FilledRect::setBorderColor(const QColor& c) {
    if (border_ == c)
        return;
    border_ = c;
    update();
}

void FilledRect::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), border_);
    p.fillRect(rect().adjusted(1, 1, -1, -1), fill_);
}

namespace {
constexpr int kPen = 5;
constexpr int kMargin = 3; // room for half the pen and its round cap
} // namespace

LineItem::LineItem(QWidget* parent, int index, QPoint a, QPoint b)
    : QWidget(parent), index_(index), a_(a), b_(b) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    place();
}

void LineItem::moveTo(int left, int top) {
    QPoint d(left - this->left(), top - this->top());
    a_ += d;
    b_ += d;
    place();
}

void LineItem::place() {
    QRect box(QPoint(left(), top()), QPoint(std::max(a_.x(), b_.x()), std::max(a_.y(), b_.y())));
    setGeometry(box.adjusted(-kMargin, -kMargin, kMargin, kMargin));
}

void LineItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QPen(Qt::black, kPen, Qt::SolidLine, Qt::RoundCap));
    QPoint o = geometry().topLeft();
    p.drawLine(a_ - o, b_ - o);
}

StaticText::StaticText(QWidget* parent, int index) : QLabel(parent), index_(index) {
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
    const QPoint at = takeClick(e);
    emit mouseDown(at.x(), at.y());
}

void StaticText::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint at = takeClick(e);
    emit mouseUp(at.x(), at.y());
}

void StaticText::enterEvent(QEnterEvent*) { emit mouseEnter(); }
void StaticText::leaveEvent(QEvent*) { emit mouseExit(); }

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
