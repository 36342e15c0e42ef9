#include "page/pagewindow.h"
#include "page/captionfont.h"
#include "page/infobox.h"
#include "page/inputhold.h"
#include "page/lineitem.h"
#include "page/pageprinter.h"
#include "page/tones.h"
#include "platform/screenplacement.h"
#include "platform/soundclip.h"
#include "widgets/canvas.h"
#include "widgets/filledrect.h"
#include "widgets/oval.h"
#include "widgets/statictext.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <utility>

namespace page {

namespace {

constexpr int kDesignWidth = 835;
constexpr int kColouringWidth = 895;
constexpr int kHeight = 685;
constexpr QPoint kDotLinePark{920, 25};
constexpr int kLabelParkTop = 724;

const QColor kFlashColours[6] = {QColor(255, 0, 0),   QColor(0, 255, 0),   QColor(0, 0, 255),
                                 QColor(0, 100, 255), QColor(100, 255, 0), QColor(255, 0, 100)};

QPushButton* makePageButton(QWidget* parent, const QString& caption, QRect geometry) {
    auto* b = new QPushButton(caption, parent);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    b->setGeometry(geometry);
    return b;
}

StaticText* makeText(QWidget* parent, int size, QRect geometry, Qt::Alignment align, const QString& text) {
    auto* t = new StaticText(parent);
    t->setTextSize(size);
    t->setGeometry(geometry);
    t->setAlignment(align | Qt::AlignTop);
    t->setText(text);
    return t;
}

int clampInt(int v, int lo, int hi) {
    return std::max(lo, std::min(hi, v));
}

int scaledInterval(int designMs, double scale) {
    return int(std::lround(designMs * scale));
}

} // namespace

PageWindow::PageWindow(const PagePuzzle& puzzle, state::SharedState& sharedState)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowMinimizeButtonHint),
      m_puzzle(puzzle), m_state(sharedState), m_dotRules(puzzle) {
    for (QTimer* t : {&m_flashTimer, &m_completionTimer})
        t->setParent(this);
}

PageWindow::~PageWindow() {
    if (!m_closed)
        emit pageClosed();
}

QWidget* PageWindow::parentFor(Parent p) const {
    return p == Parent::Canvas ? static_cast<QWidget*>(m_canvas) : m_content;
}

QPoint PageWindow::local(Parent p, QPoint w) const {
    return p == Parent::Canvas ? w - m_puzzle.canvas : w;
}

QPoint PageWindow::local(const QWidget* control, QPoint w) const {
    return local(control->parentWidget() == m_canvas ? Parent::Canvas : Parent::Window, w);
}

void PageWindow::build() {
    // 1. The shared menu bar: set by the shell before it builds the window.
    // 2. The window's design values.
    m_content = new QWidget(this);
    m_content->setFocusPolicy(Qt::NoFocus);
    setCentralWidget(m_content);
    setWindowTitle(QStringLiteral("Velk Dottaroo"));
    setFocusPolicy(Qt::StrongFocus);
    setWidth(kDesignWidth);
    // 3. The controls, in creation order.
    m_canvas = new Canvas(m_content);
    m_canvas->setGeometry(QRect(m_puzzle.canvas, QSize(kCanvasWidth, kCanvasHeight)));
    connect(m_canvas, &Canvas::pressed, this, [this](int x, int y) { m_pressOnLabel = labelCovers(QPoint(x, y)); });
    connect(m_canvas, &Canvas::released, this, [this](int x, int y) {
        if (!std::exchange(m_pressOnLabel, false))
            onCanvasClicked(x, y);
    });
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
    m_flashTimer.setInterval(scaledInterval(250, m_state.intervalScale));
    connect(&m_flashTimer, &QTimer::timeout, this, &PageWindow::endDotFlash);
    m_completionTimer.setInterval(scaledInterval(750, m_state.intervalScale));
    connect(&m_completionTimer, &QTimer::timeout, this, &PageWindow::finishDotToDot);
    // 4. The open steps.
    startPuzzle();
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(platform::placeInArea(size(), s->availableGeometry()));
    show();
}

void PageWindow::createElement(const ElementRef& r) {
    switch (r.kind) {
    case ElementRef::Dot: {
        const DotData& d = m_puzzle.dots[r.index];
        auto* o = new Oval(parentFor(d.parent), 1);
        o->setGeometry(QRect(local(d.parent, QPoint(d.x, d.y)), QSize(d.w, d.h)));
        o->setFillColor(Qt::black);
        o->setVisible(d.shown);
        connect(o, &Oval::released, this, [this, i = r.index](int, int) { onDotClicked(i); });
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
        t->setFontName(QStringLiteral("Geneva"));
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

void PageWindow::createFixedControls() {
    m_backButton = makePageButton(m_content, QStringLiteral("<"), {12, 651, 70, 22});
    connect(m_backButton, &QPushButton::clicked, this, &PageWindow::turnBack);
    m_forwardButton = makePageButton(m_content, QStringLiteral(">"), {86, 651, 70, 22});
    connect(m_forwardButton, &QPushButton::clicked, this, &PageWindow::turnForward);
    m_randomButton = makePageButton(m_content, QStringLiteral("Random"), {160, 651, 70, 22});
    connect(m_randomButton, &QPushButton::clicked, this, &PageWindow::turnToRandomPage);

    m_pageNumberLabel = makeText(m_content, 18, {13, 617, 240, 31}, Qt::AlignLeft, QStringLiteral("Page X of 100"));
    m_pageNumberLabel->setMouseTransparent(true);
    m_captionLabel = makeText(m_content, 18, {208, 617, 605, 26}, Qt::AlignRight, QString());
    connect(m_captionLabel, &StaticText::released, this, &PageWindow::speakCaption);

    m_swatches.resize(20);
    auto makeSwatch = [this](int n) {
        static const int tops[21] = {0,   154, 185, 216, 247, 278, 309, 340, 371, 402, 433,
                                     464, 495, 526, 557, 588, 1,   32,  63,  94,  124};
        auto* r = new FilledRect(m_content);
        r->setGeometry(825, tops[n], 64, 32);
        r->setFillColor(Qt::white);
        r->setEnabled(false);
        r->setVisible(false);
        connect(r, &FilledRect::released, this, [this, n] { onSwatchClicked(n); });
        m_swatches[n - 1] = r;
    };
    for (int n = 1; n <= 15; ++n)
        makeSwatch(n);

    m_currentColourOval = new Oval(m_content, 2);
    m_currentColourOval->setGeometry(833, 626, 49, 49);
    m_currentColourOval->setFillColor(Qt::white);
    m_currentColourOval->setEnabled(false);
    m_currentColourOval->setVisible(false);
    connect(m_currentColourOval, &Oval::released, this, [this] { showBox(currentColourBox(m_state)); });

    auto makeTool = [this](const QString& text, int left, InfoBox* (*explanation)(const state::SharedState&)) {
        StaticText* t = makeText(m_content, 10, {left, 625, 12, 12}, Qt::AlignHCenter, text);
        t->setEnabled(false);
        t->setVisible(false);
        connect(t, &StaticText::hoverEntered, t, [t] { t->setBold(true); });
        connect(t, &StaticText::hoverLeft, t, [t] { t->setBold(false); });
        connect(t, &StaticText::released, this, [this, explanation] { showBox(explanation(m_state)); });
        return t;
    };
    m_darkerLabel = makeTool(QStringLiteral("D"), 823, &darkerBox);
    m_lighterLabel = makeTool(QStringLiteral("L"), 879, &lighterBox);

    for (int n = 16; n <= 20; ++n)
        makeSwatch(n);

    m_tones = new Tones(m_state, this);

    const QRect bars[4] = {{9, 3, 805, 5}, {9, 608, 805, 5}, {7, 3, 5, 610}, {812, 3, 5, 610}};
    for (const QRect& bar : bars) {
        auto* r = new FilledRect(m_content);
        r->setGeometry(bar);
        r->setFillColor(Qt::black);
        r->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_frameBars.append(r);
    }
}

bool PageWindow::labelCovers(QPoint canvasPoint) const {
    // Every label lies above the canvas, whether it stands on the canvas or on
    // the window.
    const QPoint at = m_canvas->mapTo(m_content, canvasPoint);
    auto covers = [&](const StaticText* t) {
        return t && t->isVisible() && QRect(t->mapTo(m_content, QPoint(0, 0)), t->size()).contains(at);
    };
    for (const auto& array : m_labels)
        if (std::any_of(array.begin(), array.end(), covers))
            return true;
    return std::any_of(m_extras.begin(), m_extras.end(), covers);
}

StaticText* PageWindow::extraLabel(const QString& name) const {
    for (StaticText* t : m_extras)
        if (t && t->objectName() == name)
            return t;
    return nullptr;
}

void PageWindow::setWidth(int w) {
    m_content->setFixedSize(w, kHeight);
    // Let the frame follow the content at once, also before the window is shown.
    adjustSize();
    setFixedSize(sizeHint());
}

// ---------------------------------------------------------------- life cycle

void PageWindow::startPuzzle() {
    applyAppearance();
    m_dotToDotMode = true;
    m_colouringMode = false;
    m_colouring.reset();
    m_canvas->setBackdrop(nullptr);
    m_picture.reset();
    m_dotRules.reset();
    m_tones->start();
    m_tones->chooseInstrument(m_dotToDotMode, m_colouringMode);
    loadOutlinePicture();
}

void PageWindow::applyAppearance() {
    const QString font = m_state.fontFamily;
    const int base = m_state.fontSize;
    m_pageNumberLabel->setFontName(font);
    m_pageNumberLabel->setTextSize(base + 6);
    m_pageNumberLabel->setText(QStringLiteral("Page %1 of 100").arg(m_state.currentPage));
    for (QPushButton* b : {m_backButton, m_forwardButton, m_randomButton}) {
        QFont f = b->font();
        f.setFamily(font);
        f.setPixelSize(std::max(1, base));
        b->setFont(f);
    }
    m_captionLabel->setFontName(font);
    m_captionLabel->setTextSize(base + 6);
    m_captionLabel->setText(m_state.instructionText(m_state.currentPage));
    for (StaticText* t : {m_darkerLabel, m_lighterLabel}) {
        t->setFontName(font);
        t->setTextSize(base - 2);
    }
    for (const Colouring::Swatch& s : Colouring::palette())
        m_swatches[s.number - 1]->setFillColor(s.color);
    for (int a = 0; a < kArrayCount; ++a) {
        if (!m_puzzle.arrays[a].present || !m_puzzle.arrays[a].shownArray())
            continue;
        for (StaticText* t : m_labels[a]) {
            t->setFontName(font);
            t->setTextSize(base + m_puzzle.arrays[a].openOffset);
            t->setBold(true);
        }
    }
    setWindowTitle(QStringLiteral("Velk Dottaroo"));
}

bool PageWindow::makeWorkingPicture(const std::optional<QImage>& source, const char* failMessage) {
    // The new picture is made before the old one goes, and the old one goes only
    // once the canvas shows the new one: the canvas never shows a freed picture,
    // not even while the failure message is up.
    auto picture = std::make_unique<QImage>(platform::services().newPicture(kCanvasWidth, kCanvasHeight));
    if (picture->isNull()) {
        platform::services().messageBox(QString::fromLatin1(failMessage));
        platform::services().endRun(1);
        return false;
    }
    picture->fill(Qt::white);
    if (source) {
        QPainter painter(picture.get());
        painter.drawImage(0, 0, *source);
    }
    m_canvas->setBackdrop(picture.get());
    m_picture = std::move(picture);
    return true;
}

QString PageWindow::pictureKey() const {
    return QStringLiteral("Picture%1").arg(m_state.currentPage);
}

void PageWindow::loadOutlinePicture() {
    if (makeWorkingPicture(m_state.outlinePicture(pictureKey()), "New Picture Failed. [104-1]"))
        m_canvas->update();
}

void PageWindow::finishDotToDot() {
    becomeColouringPage();
    m_completionTimer.stop();
}

void PageWindow::becomeColouringPage() {
    if (m_state.soundOn && m_state.chime)
        m_state.chime->play();
    m_colouringMode = true;
    m_dotToDotMode = false;
    parkElements();
    showColouringTools();
    m_tones->chooseInstrument(m_dotToDotMode, m_colouringMode);
    loadColouringPicture();
}

void PageWindow::parkElements() {
    // The dots and lines go off to the side, and so do the labels the page's
    // data names; the others stay on the colouring page.
    for (Oval* o : m_dots) {
        o->setVisible(false);
        o->move(local(o, kDotLinePark));
        o->setEnabled(false);
    }
    for (LineItem* l : m_lines) {
        l->setVisible(false);
        const QPoint at = local(l, kDotLinePark);
        l->moveTo(at.x(), at.y());
        l->setEnabled(false);
    }
    for (int a = 0; a < kArrayCount; ++a) {
        const LabelArray& arr = m_puzzle.arrays[a];
        for (int i = arr.parkLo; i <= arr.parkHi && i < m_labels[a].size(); ++i) {
            StaticText* t = m_labels[a][i];
            t->setVisible(false);
            t->move(local(t, QPoint(arr.parkLeft, kLabelParkTop)));
            t->setEnabled(false);
        }
    }
}

void PageWindow::showColouringTools() {
    setWidth(kColouringWidth);
    for (FilledRect* r : m_swatches)
        r->setEnabled(true);
    for (FilledRect* r : m_swatches)
        r->setVisible(true);
    m_currentColourOval->setEnabled(true);
    m_currentColourOval->setVisible(true);
    m_currentColourOval->setFillColor(m_colouring.selectedColour());
    for (StaticText* t : {m_darkerLabel, m_lighterLabel}) {
        t->setEnabled(true);
        t->setVisible(true);
    }
    m_captionLabel->setText(m_state.titleText(m_state.currentPage));
}

void PageWindow::loadColouringPicture() {
    if (makeWorkingPicture(m_state.colouringPicture(pictureKey()), "New Picture Failed. [104-2]"))
        m_canvas->repaint();
}

// ---------------------------------------------------------------- the child's input

void PageWindow::onDotClicked(int k) {
    if (m_closed || k < 0 || k >= m_dots.size())
        return;
    Oval* dot = m_dots[k];
    dot->setFillColor(kFlashColours[clampInt(platform::services().randomInt(1, 6), 1, 6) - 1]);
    const DotRules::Click click = m_dotRules.click(k);
    if (click.revealedLine >= 0)
        m_lines[click.revealedLine]->setVisible(true);
    m_tones->dotClicked(click.startedPair, dot->mapTo(m_content, QPoint(0, 0)).y());
    if (click.revealedLine >= 0 && m_state.soundOn)
        m_tones->playSignalNote();
    m_flashTimer.start();
    if (m_dotRules.isComplete()) {
        m_dotToDotMode = false;
        m_completionTimer.start();
    }
}

void PageWindow::endDotFlash() {
    for (Oval* o : m_dots)
        o->setFillColor(Qt::black);
    m_flashTimer.stop();
}

void PageWindow::speakCaption() {
    if (m_state.soundOn && platform::services().speech)
        platform::services().speech->speak(m_captionLabel->text(), false);
}

void PageWindow::onSwatchClicked(int n) {
    const Colouring::Swatch* swatch = Colouring::swatch(n);
    if (!swatch)
        return;
    m_colouring.select(m_swatches[n - 1]->fillColor());
    m_currentColourOval->setFillColor(m_colouring.selectedColour());
    m_tones->swatchChosen(swatch->tone);
}

void PageWindow::onKey(const QString& key) {
    if (!m_colouringMode)
        return;
    const bool darker = key == QLatin1String("d") || key == QLatin1String("D");
    const bool lighter = key == QLatin1String("l") || key == QLatin1String("L");
    if (!darker && !lighter)
        return;
    const QColor current = m_currentColourOval->fillColor();
    if (m_state.soundOn)
        m_tones->playNextTone();
    const QColor next = darker ? Colouring::darker(current) : Colouring::lighter(current);
    m_currentColourOval->setFillColor(next);
    m_colouring.select(next);
}

void PageWindow::keyPressEvent(QKeyEvent* e) {
    // Every key is taken, whether it does anything or not.
    onKey(e->text().left(1));
    e->accept();
}

void PageWindow::onCanvasClicked(int x, int y) {
    if (!m_colouringMode || !m_picture)
        return;
    m_tones->canvasClicked(y);
    if (!m_colouring.fillAt(*m_picture, x, y))
        return;
    m_canvas->repaint();
    // Labels laid over the picture stay on top of the new colours.
    for (const RepaintRef& r : m_puzzle.repaintAfterFill) {
        if (r.extra) {
            if (StaticText* t = extraLabel(r.name))
                t->repaint();
        } else {
            for (int i = r.lo; i <= r.hi; ++i)
                if (StaticText* t = label(r.array, i))
                    t->repaint();
        }
    }
}

// ---------------------------------------------------------------- page turning

void PageWindow::turnPage(int newPage, const std::shared_ptr<platform::SoundClip>& sound) {
    if (refuseMissingPage(newPage))
        return;
    // A page that is being left never becomes a colouring page.
    m_completionTimer.stop();
    m_state.currentPage = newPage;
    if (m_state.soundOn && sound)
        sound->play();
    closePage();
    emit openPageRequested(newPage);
}

void PageWindow::turnBack() {
    if (m_closed || m_inputHold)
        return;
    const int n = m_state.currentPage - 1;
    turnPage(n < 1 ? 100 : n, m_state.pageBackSound);
}

void PageWindow::turnForward() {
    if (m_closed || m_inputHold)
        return;
    const int n = m_state.currentPage + 1;
    turnPage(n > 100 ? 1 : n, m_state.pageForwardSound);
}

void PageWindow::turnToRandomPage() {
    if (m_closed || m_inputHold)
        return;
    const int oldPage = m_state.currentPage;
    int n = clampInt(platform::services().randomInt(1, 100), 1, 100);
    if (n == m_state.currentPage)
        n = n == 100 ? 1 : n + 1;
    if (refuseMissingPage(n))
        return;
    // A page that is being left never becomes a colouring page, also while the
    // random sound still plays.
    m_completionTimer.stop();
    m_state.currentPage = n;
    if (m_state.soundOn && m_state.randomPageSound) {
        m_state.randomPageSound->play();
        m_inputHold =
            new InputHold(this, m_state.randomPageSound, [this, oldPage, n] { finishRandomTurn(oldPage, n); });
        return;
    }
    finishRandomTurn(oldPage, n);
}

void PageWindow::finishRandomTurn(int oldPage, int newPage) {
    if (m_inputHold) {
        m_inputHold->deleteLater();
        m_inputHold = nullptr;
    }
    if (m_closed)
        return;
    if (m_state.soundOn) {
        const auto& sound = oldPage < newPage ? m_state.pageForwardSound : m_state.pageBackSound;
        if (sound)
            sound->play();
    }
    closePage();
    emit openPageRequested(newPage);
}

void PageWindow::closePage() {
    if (m_closed)
        return;
    m_closed = true;
    for (QTimer* t : {&m_flashTimer, &m_completionTimer})
        t->stop();
    if (m_tones)
        m_tones->stop();
    if (m_inputHold) {
        m_inputHold->cancel();
        m_inputHold->deleteLater();
        m_inputHold = nullptr;
    }
    emit pageClosed();
    hide();
    deleteLater();
}

void PageWindow::closeEvent(QCloseEvent* e) {
    if (m_closed) {
        e->accept();
        return;
    }
    // Page windows have no close box; a window manager that closes one anyway is
    // asking the program to quit.
    e->ignore();
    QCoreApplication::quit();
}

bool PageWindow::print() {
    if (m_dotToDotMode)
        showBox(printingUnavailableBox(m_state));
    if (m_colouringMode) {
        if (m_state.printingEnabled)
            PagePrinter::print(m_picture.get());
        else
            showBox(printingDisabledBox(m_state));
    }
    return false;
}

} // namespace page
