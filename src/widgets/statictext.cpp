/*
 * Shows text through a child label, while the widget itself holds the font and palette and takes
 * the mouse. The font setters change the widget's own font, which Qt passes down to the label.
 * Text and alignment are kept only in the label and read back from it.
 */
#include "widgets/statictext.h"

#include <QLabel>

#include <algorithm>

namespace widgets {

StaticText::StaticText(QWidget* parent) : Clickable(parent), m_label(new QLabel(this)) {
    setFocusPolicy(Qt::NoFocus);
    m_label->setFocusPolicy(Qt::NoFocus);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(false);
    m_label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The label takes the text's font and colours from here.
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
}

QString StaticText::text() const { return m_label->text(); }
void StaticText::setText(const QString& text) { m_label->setText(text); }
Qt::Alignment StaticText::alignment() const { return m_label->alignment(); }
void StaticText::setAlignment(Qt::Alignment alignment) { m_label->setAlignment(alignment); }

void StaticText::setTextSize(int size) {
    QFont f = font();
    // QFont accepts only pixel sizes above zero, so 0 or a negative size becomes 1.
    f.setPixelSize(std::max(1, size));
    setFont(f);
}

// QFont gives -1 here while its size is set in points.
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

// Switches this widget only; the label lets the mouse through either way.
void StaticText::setMouseTransparent(bool transparent) {
    setAttribute(Qt::WA_TransparentForMouseEvents, transparent);
}

void StaticText::resizeEvent(QResizeEvent*) { m_label->setGeometry(rect()); }

} // namespace widgets
