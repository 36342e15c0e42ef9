/*
 * Builds a page's widgets from its PagePuzzle and later restyles, parks or reveals them. The
 * constructor walks the puzzle's stack, so that creation order becomes stacking order, while the
 * pointers are filed under their data index. Element positions in the data are window coordinates,
 * which local() converts for children of the canvas. The widgets belong to their Qt parents; the
 * vectors and members here only point at them, and the later calls rely on the constructor having
 * filled them.
 */
#include "page/pagecontrols.h"
#include "page/captionfont.h"
#include "page/colouring.h"
#include "page/lineitem.h"
#include "page/textfit.h"
#include "platform/designfaces.h"
#include "widgets/canvas.h"
#include "widgets/filledrect.h"
#include "widgets/oval.h"
#include "widgets/statictext.h"

#include <QPushButton>

#include <algorithm>

namespace page {

using widgets::Canvas;
using widgets::FilledRect;
using widgets::Oval;
using widgets::StaticText;

namespace {

// Window coordinates outside kWindowArea: x 920 lies right of its last column, 894, and the label
// row 724 lies below its last row, 684.
constexpr QPoint kDotLinePark{920, 25};
constexpr int kLabelParkTop = 724;
// The most of the window a child ever sees: its colouring page.
constexpr QRect kWindowArea(0, 0, 895, 685);

QPushButton* makePageButton(QWidget* parent, const QString& caption, QRect geometry) {
    auto* b = new QPushButton(caption, parent);
    // A click must not move the keyboard focus to a page button, or later key presses would go to
    // the button.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    b->setGeometry(geometry);
    return b;
}

// Callers pass only the horizontal alignment; the text is held to the top of its box here.
StaticText* makeText(QWidget* parent, int size, QRect geometry, Qt::Alignment align, const QString& text) {
    auto* t = new StaticText(parent);
    t->setTextSize(size);
    t->setGeometry(geometry);
    t->setAlignment(align | Qt::AlignTop);
    t->setText(text);
    return t;
}

} // namespace

// Keeps a reference to the puzzle, which must outlive this object. The stack needs one Fixed
// entry, because applyAppearance uses the fixed controls without a null check, and it must name
// each dot and line, because parkElements does the same with those.
PageControls::PageControls(const PagePuzzle& puzzle, QWidget* content) : m_puzzle(puzzle), m_content(content) {
    m_canvas = new Canvas(m_content);
    m_canvas->setGeometry(QRect(m_puzzle.canvas, QSize(kCanvasWidth, kCanvasHeight)));
    // The vectors get their full size, filled with null, before the walk, since createElement
    // stores by index and the stack may name elements in any order.
    m_dots.resize(m_puzzle.dots.size());
    m_lines.resize(m_puzzle.lines.size());
    for (int a = 0; a < kArrayCount; ++a)
        m_labels[a].resize(m_puzzle.arrays[a].items.size());
    m_extras.resize(m_puzzle.extras.size());
    for (const ElementRef& r : m_puzzle.stack) {
        if (r.kind == ElementRef::Fixed)
            createFixedControls();
        else
            createElement(r);
    }
}

QWidget* PageControls::parentFor(Parent p) const {
    return p == Parent::Canvas ? static_cast<QWidget*>(m_canvas) : m_content;
}

// With the canvas at (12, 8), window point (920, 25) becomes (908, 17) for a child of the canvas;
// a child of the window keeps the point unchanged.
QPoint PageControls::local(Parent p, QPoint w) const {
    return p == Parent::Canvas ? w - m_puzzle.canvas : w;
}

// Reads the parent from the live widget, so parkElements can convert a point without going back to
// the element's data.
QPoint PageControls::local(const QWidget* control, QPoint w) const {
    return local(control->parentWidget() == m_canvas ? Parent::Canvas : Parent::Window, w);
}

// The index in r must lie within the matching puzzle list, which also sets the size of the vector
// written to.
void PageControls::createElement(const ElementRef& r) {
    switch (r.kind) {
    case ElementRef::Dot: {
        const DotData& d = m_puzzle.dots[r.index];
        auto* o = new Oval(parentFor(d.parent), 1);
        o->setGeometry(QRect(local(d.parent, QPoint(d.x, d.y)), QSize(d.w, d.h)));
        o->setFillColor(Qt::black);
        o->setVisible(d.shown);
        m_dots[r.index] = o;
        break;
    }
    case ElementRef::Line: {
        const LineData& l = m_puzzle.lines[r.index];
        auto* li = new LineItem(parentFor(l.parent), local(l.parent, QPoint(l.x1, l.y1)),
                                local(l.parent, QPoint(l.x2, l.y2)));
        li->setVisible(false);
        m_lines[r.index] = li;
        break;
    }
    case ElementRef::Label: {
        const LabelData& l = m_puzzle.arrays[r.array].items[r.index];
        StaticText* t = makeText(parentFor(l.parent), l.createSize,
                                 QRect(local(l.parent, QPoint(l.x, l.y)), QSize(l.w, l.h)), l.align, l.text);
        // The design's face and createSize last only until applyAppearance, which restyles the
        // arrays that are present and shown; labels of other arrays keep them.
        t->setFontName(platform::kDesignFace);
        t->setMouseTransparent(true);
        t->setVisible(l.shown);
        m_labels[r.array][r.index] = t;
        break;
    }
    case ElementRef::Extra: {
        const ExtraLabel& e = m_puzzle.extras[r.index];
        StaticText* t = makeText(parentFor(e.parent), e.size,
                                 QRect(local(e.parent, QPoint(e.x, e.y)), QSize(e.w, e.h)), e.align, QString());
        t->setObjectName(e.name);
        QFont f = t->font();
        f.setBold(false);
        // "script" is a marker, not a family name: captionFont then chooses from the handwriting
        // faces for this text and box. An empty name keeps the default family. Extras keep this
        // font, as applyAppearance leaves them alone.
        if (e.font == QLatin1String("script"))
            f = captionFont(f, e.text, QSize(e.w, e.h), handwritingFaces());
        else if (!e.font.isEmpty())
            f.setFamily(e.font);
        t->setFont(f);
        t->setText(e.text);
        t->setMouseTransparent(true);
        t->setVisible(true);
        m_extras[r.index] = t;
        break;
    }
    case ElementRef::Fixed:
        break;
    }
}

void PageControls::createFixedControls() {
    m_backButton = makePageButton(m_content, QStringLiteral("<"), {12, 651, 70, 22});
    m_forwardButton = makePageButton(m_content, QStringLiteral(">"), {86, 651, 70, 22});
    m_randomButton = makePageButton(m_content, QStringLiteral("Random"), {160, 651, 70, 22});
    m_pageNumberLabel = makeText(m_content, 18, {13, 617, 240, 31}, Qt::AlignLeft, QStringLiteral("Page X of 100"));
    m_pageNumberLabel->setMouseTransparent(true);
    m_captionLabel = makeText(m_content, 18, {208, 617, 605, 26}, Qt::AlignRight, QString());

    // Sized first, because makeSwatch writes by index: swatch n sits at n - 1, the same shift
    // swatch() uses.
    m_swatches.resize(20);
    auto makeSwatch = [this](int n) {
        // Indexed by swatch number, so entry 0 is unused. Swatches 16 to 20 stand above 1 to 15 in
        // the column. Tops are 30 or 31 apart for a height of 32, so neighbours overlap by one or
        // two pixels.
        static const int tops[21] = {0,   154, 185, 216, 247, 278, 309, 340, 371, 402, 433,
                                     464, 495, 526, 557, 588, 1,   32,  63,  94,  124};
        auto* r = new FilledRect(m_content);
        r->setGeometry(825, tops[n], 64, 32);
        r->setFillColor(Qt::white);
        // Hidden and disabled until showColouringTools turns both round.
        r->setEnabled(false);
        r->setVisible(false);
        m_swatches[n - 1] = r;
    };
    for (int n = 1; n <= 15; ++n)
        makeSwatch(n);

    m_currentColourOval = new Oval(m_content, 2);
    m_currentColourOval->setGeometry(833, 626, 49, 49);
    m_currentColourOval->setFillColor(Qt::white);
    m_currentColourOval->setEnabled(false);
    m_currentColourOval->setVisible(false);

    auto makeTool = [this](const QString& text, int left) {
        StaticText* t = makeText(m_content, 10, {left, 625, 12, 12}, Qt::AlignHCenter, text);
        t->setEnabled(false);
        t->setVisible(false);
        // The letter stands out while the mouse is over it.
        QObject::connect(t, &StaticText::hoverEntered, t, [t] { t->setBold(true); });
        QObject::connect(t, &StaticText::hoverLeft, t, [t] { t->setBold(false); });
        return t;
    };
    m_darkerLabel = makeTool(QStringLiteral("D"), 823);
    m_lighterLabel = makeTool(QStringLiteral("L"), 879);

    // Made after the tools, so they stack above the earlier swatches: swatch 20 covers rows 124 to
    // 155 and hides the first two rows of swatch 1, which starts at 154.
    for (int n = 16; n <= 20; ++n)
        makeSwatch(n);

    // Top, bottom, left, right; frameBar() uses these indexes. The bars overlap at the corners and
    // enclose columns 12 to 811 and rows 8 to 607, an opening of 800 by 600.
    const QRect bars[4] = {{9, 3, 805, 5}, {9, 608, 805, 5}, {7, 3, 5, 610}, {812, 3, 5, 610}};
    for (const QRect& bar : bars) {
        auto* r = new FilledRect(m_content);
        r->setGeometry(bar);
        r->setFillColor(Qt::black);
        r->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_frameBars.append(r);
    }
}

// Sizes follow from base: 12 gives 18 for the page number and caption and 10 for the tool letters,
// the sizes they were created with. It can run again after a change of settings, as sizes are set
// afresh from base.
void PageControls::applyAppearance(const QString& font, int base, const QString& pageNumber, const QString& caption) {
    m_pageNumberLabel->setFontName(font);
    m_pageNumberLabel->setTextSize(base + 6);
    m_pageNumberLabel->setText(pageNumber);
    for (QPushButton* b : {m_backButton, m_forwardButton, m_randomButton}) {
        QFont f = b->font();
        f.setFamily(font);
        // QFont rejects a pixel size of zero or less, so 1 is the floor.
        f.setPixelSize(std::max(1, base));
        b->setFont(f);
    }
    m_captionLabel->setFontName(font);
    m_captionLabel->setTextSize(base + 6);
    m_captionLabel->setText(caption);
    for (StaticText* t : {m_darkerLabel, m_lighterLabel}) {
        t->setFontName(font);
        t->setTextSize(base - 2);
    }
    // The palette's numbers count from 1 and must not exceed the 20 swatches made.
    for (const Colouring::Swatch& s : Colouring::palette())
        m_swatches[s.number - 1]->setFillColor(s.color);
    for (int a = 0; a < kArrayCount; ++a) {
        if (!m_puzzle.arrays[a].present || !m_puzzle.arrays[a].shownArray())
            continue;
        for (int i = 0; i < m_labels[a].size(); ++i) {
            StaticText* t = m_labels[a][i];
            t->setFontName(font);
            t->setTextSize(base + m_puzzle.arrays[a].openOffset);
            t->setBold(true);
            // The boxes were drawn for the design's own face; where the face
            // standing in for it is wider or deeper, a label the child sees is
            // made smaller rather than cut. Spares, hidden or kept beyond the
            // window, keep their size.
            const LabelData& l = m_puzzle.arrays[a].items[i];
            // Comes after family, size and weight, because the fit is measured with the finished
            // font. The test uses the position in the data, not where the label stands now.
            if (l.shown && kWindowArea.intersects(QRect(l.x, l.y, l.w, l.h)))
                t->setFont(shrunkToFit(t->font(), t->text(), t->size(), t->alignment()));
        }
    }
}

void PageControls::parkElements() {
    // Positions are set per parent, so that children of the canvas and of the window end at the
    // same window point. Extras are not parked.
    for (Oval* o : m_dots) {
        o->setVisible(false);
        o->move(local(o, kDotLinePark));
        o->setEnabled(false);
    }
    for (LineItem* l : m_lines) {
        l->setVisible(false);
        const QPoint at = local(l, kDotLinePark);
        // moveTo places the line's bounding box, not the widget, which is larger by the pen's
        // margin.
        l->moveTo(at.x(), at.y());
        l->setEnabled(false);
    }
    for (int a = 0; a < kArrayCount; ++a) {
        const LabelArray& arr = m_puzzle.arrays[a];
        // Both ends of the range are included. A parkHi beyond the last label stops at that label,
        // and a parkLo above parkHi parks none.
        for (int i = arr.parkLo; i <= arr.parkHi && i < m_labels[a].size(); ++i) {
            StaticText* t = m_labels[a][i];
            t->setVisible(false);
            t->move(local(t, QPoint(arr.parkLeft, kLabelParkTop)));
            t->setEnabled(false);
        }
    }
}

void PageControls::showColouringTools(const QColor& selected) {
    for (FilledRect* r : m_swatches) {
        r->setEnabled(true);
        r->setVisible(true);
    }
    m_currentColourOval->setEnabled(true);
    m_currentColourOval->setVisible(true);
    m_currentColourOval->setFillColor(selected);
    for (StaticText* t : {m_darkerLabel, m_lighterLabel}) {
        t->setEnabled(true);
        t->setVisible(true);
    }
}

bool PageControls::labelCovers(QPoint canvasPoint) const {
    // Every label lies above the canvas, whether it stands on the canvas or on
    // the window.
    const QPoint at = m_canvas->mapTo(m_content, canvasPoint);
    auto covers = [&](const StaticText* t) {
        // Hidden labels do not count, so parked ones no longer block a point. The page number and
        // caption are not tested.
        return t && t->isVisible() && QRect(t->mapTo(m_content, QPoint(0, 0)), t->size()).contains(at);
    };
    for (const auto& array : m_labels)
        if (std::any_of(array.begin(), array.end(), covers))
            return true;
    return std::any_of(m_extras.begin(), m_extras.end(), covers);
}

// Searches by the object name given at creation; the first match wins, and an unknown name gives
// null.
StaticText* PageControls::extraLabel(const QString& name) const {
    for (StaticText* t : m_extras)
        if (t && t->objectName() == name)
            return t;
    return nullptr;
}

// repaint() draws at once, where update() would wait for the event loop.
void PageControls::repaintLabelsOverPicture() const {
    for (const RepaintRef& r : m_puzzle.repaintAfterFill) {
        if (r.extra) {
            if (StaticText* t = extraLabel(r.name))
                t->repaint();
        } else {
            // The range includes hi. label() gives null for an index outside the array, so such
            // entries are skipped.
            for (int i = r.lo; i <= r.hi; ++i)
                if (StaticText* t = label(r.array, i))
                    t->repaint();
        }
    }
}

} // namespace page
