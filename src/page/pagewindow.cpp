#include "page/pagewindow.h"
#include "page/captionfont.h"
#include "page/lineitem.h"
#include "widgets/canvas.h"
#include "widgets/filledrect.h"
#include "widgets/oval.h"
#include "widgets/statictext.h"
#include "page/floodfill.h"
#include "page/infobox.h"
#include "platform/screenplacement.h"
#include "platform/soundclip.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrinter>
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

// While the random-page sound plays, the program takes no input: a second click,
// key or menu command must not close this window again or open another page.
// The wait ends when the sound has ended, without a nested event loop.
class RandomWait : public QObject {
    static constexpr QKeyCombination kQuitKey{Qt::ControlModifier, Qt::Key_Q};

public:
    RandomWait(QObject* owner, std::shared_ptr<platform::SoundClip> sound, std::function<void()> done)
        : QObject(owner), m_sound(std::move(sound)), m_done(std::move(done)) {
        qApp->installEventFilter(this);
        m_poll.setInterval(15);
        connect(&m_poll, &QTimer::timeout, this, [this] {
            if (!m_sound || !m_sound->isPlaying())
                finish();
        });
        m_poll.start();
    }
    ~RandomWait() override { qApp->removeEventFilter(this); }
    void cancel() {
        m_poll.stop();
        m_done = nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            // Quitting is never held: the child or a parent can always end the run.
            return static_cast<QKeyEvent*>(e)->keyCombination() != kQuitKey;
        case QEvent::Shortcut: {
            auto* action = qobject_cast<QAction*>(watched);
            return !action || action->menuRole() != QAction::QuitRole;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return !reachesQuit(watched, static_cast<QMouseEvent*>(e));
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            return false;
        }
    }

private:
    // The menus still open, so that Quit can be chosen; no other item runs.
    static bool reachesQuit(QObject* watched, QMouseEvent* e) {
        if (qobject_cast<QMenuBar*>(watched))
            return true;
        if (auto* menu = qobject_cast<QMenu*>(watched)) {
            QAction* a = menu->actionAt(e->position().toPoint());
            return !a || a->menu() || a->menuRole() == QAction::QuitRole;
        }
        return false;
    }

private:
    void finish() {
        m_poll.stop();
        qApp->removeEventFilter(this);
        if (auto d = std::move(m_done))
            d();
    }
    std::shared_ptr<platform::SoundClip> m_sound;
    std::function<void()> m_done;
    QTimer m_poll;
};

QPushButton* makePageButton(QWidget* parent, const QString& caption, QRect geometry) {
    auto* b = new QPushButton(caption, parent);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    b->setGeometry(geometry);
    return b;
}

int clampInt(int v, int lo, int hi) {
    return std::max(lo, std::min(hi, v));
}

int scaledInterval(int designMs, double scale) {
    return int(std::lround(designMs * scale));
}

} // namespace

const QVector<PageWindow::Swatch>& PageWindow::swatchTable() {
    static const QVector<Swatch> table = {
        {16, QColor(255, 255, 255), 88}, {17, QColor(153, 51, 0), 86},   {18, QColor(153, 102, 0), 84},
        {19, QColor(68, 68, 68), 82},    {20, QColor(136, 136, 136), 80}, {1, QColor(255, 0, 0), 78},
        {2, QColor(255, 102, 153), 76},  {3, QColor(255, 204, 204), 74},  {4, QColor(255, 204, 0), 72},
        {5, QColor(255, 255, 0), 70},    {6, QColor(255, 255, 204), 68},  {7, QColor(0, 153, 0), 66},
        {8, QColor(0, 255, 0), 64},      {9, QColor(102, 255, 102), 62},  {10, QColor(0, 0, 153), 60},
        {11, QColor(0, 0, 255), 58},     {12, QColor(102, 255, 255), 56}, {13, QColor(102, 102, 255), 54},
        {14, QColor(102, 0, 255), 52},   {15, QColor(10, 10, 10), 50},
    };
    return table;
}

PageWindow::PageWindow(const PagePuzzle& puzzle, state::SharedState& sharedState)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowMinimizeButtonHint),
      m_puzzle(puzzle), m_state(sharedState) {
    for (QTimer* t : {&m_toneTimer, &m_flashTimer, &m_completionTimer})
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
    m_signalPlayer = platform::services().newNotePlayer();
    m_signalPlayer->setInstrument(113);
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
        auto* t = new StaticText(parentFor(l.parent));
        t->setTextSize(l.createSize);
        t->setFontName(QStringLiteral("Geneva"));
        t->setGeometry(QRect(local(l.parent, QPoint(l.x, l.y)), QSize(l.w, l.h)));
        t->setAlignment(l.align | Qt::AlignTop);
        t->setText(l.text);
        t->setMouseTransparent(true);
        t->setVisible(l.shown);
        m_labels[r.array][r.index] = t;
        break;
    }
    case ElementRef::Extra: {
        const ExtraLabel& e = m_puzzle.extras[r.index];
        auto* t = new StaticText(parentFor(e.parent));
        t->setObjectName(e.name);
        t->setTextSize(e.size);
        QFont f = t->font();
        f.setBold(false);
        if (e.font == QLatin1String("script"))
            f = captionFont(f, e.text, QSize(e.w, e.h), handwritingFaces());
        else if (!e.font.isEmpty())
            f.setFamily(e.font);
        t->setFont(f);
        t->setGeometry(QRect(local(e.parent, QPoint(e.x, e.y)), QSize(e.w, e.h)));
        t->setAlignment(e.align | Qt::AlignTop);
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

    m_pageNumberLabel = new StaticText(m_content);
    m_pageNumberLabel->setTextSize(18);
    m_pageNumberLabel->setGeometry(13, 617, 240, 31);
    m_pageNumberLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pageNumberLabel->setText(QStringLiteral("Page X of 100"));
    m_pageNumberLabel->setMouseTransparent(true);

    m_captionLabel = new StaticText(m_content);
    m_captionLabel->setTextSize(18);
    m_captionLabel->setGeometry(208, 617, 605, 26);
    m_captionLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    connect(m_captionLabel, &StaticText::released, this, [this](int, int) { speakCaption(); });

    m_swatches.resize(20);
    auto makeSwatch = [this](int n) {
        static const int tops[21] = {0,   154, 185, 216, 247, 278, 309, 340, 371, 402, 433,
                                     464, 495, 526, 557, 588, 1,   32,  63,  94,  124};
        auto* r = new FilledRect(m_content);
        r->setGeometry(825, tops[n], 64, 32);
        r->setFillColor(Qt::white);
        r->setEnabled(false);
        r->setVisible(false);
        connect(r, &FilledRect::released, this, [this, n](int, int) { selectSwatch(n); });
        m_swatches[n - 1] = r;
    };
    for (int n = 1; n <= 15; ++n)
        makeSwatch(n);

    m_currentColourOval = new Oval(m_content, 2);
    m_currentColourOval->setGeometry(833, 626, 49, 49);
    m_currentColourOval->setFillColor(Qt::white);
    m_currentColourOval->setEnabled(false);
    m_currentColourOval->setVisible(false);
    connect(m_currentColourOval, &Oval::released, this, [this](int, int) { explainCurrentColour(); });

    auto makeTool = [this](const QString& text, int left) {
        auto* t = new StaticText(m_content);
        t->setTextSize(10);
        t->setGeometry(left, 625, 12, 12);
        t->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        t->setText(text);
        t->setEnabled(false);
        t->setVisible(false);
        connect(t, &StaticText::hoverEntered, t, [t] { t->setBold(true); });
        connect(t, &StaticText::hoverLeft, t, [t] { t->setBold(false); });
        return t;
    };
    m_darkerLabel = makeTool(QStringLiteral("D"), 823);
    connect(m_darkerLabel, &StaticText::released, this, [this](int, int) { explainDarker(); });
    m_lighterLabel = makeTool(QStringLiteral("L"), 879);
    connect(m_lighterLabel, &StaticText::released, this, [this](int, int) { explainLighter(); });

    for (int n = 16; n <= 20; ++n)
        makeSwatch(n);

    m_tonePlayer = platform::services().newNotePlayer();
    m_tonePlayer->setInstrument(1);
    m_toneTimer.setInterval(scaledInterval(150, m_state.intervalScale));
    connect(&m_toneTimer, &QTimer::timeout, this, &PageWindow::advanceTone);

    const QRect bars[4] = {{9, 3, 805, 5}, {9, 608, 805, 5}, {7, 3, 5, 610}, {812, 3, 5, 610}};
    for (int i = 0; i < 4; ++i) {
        auto* r = new FilledRect(m_content);
        r->setGeometry(bars[i]);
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
    resetPuzzleState();
    chooseInstrument();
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
    for (const Swatch& s : swatchTable())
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

void PageWindow::resetPuzzleState() {
    m_dotToDotMode = true;
    m_colouringMode = false;
    m_clickedColour = QColor(0, 0, 0);
    m_selectedColour = QColor(255, 255, 255);
    m_canvas->setBackdrop(nullptr);
    m_picture.reset();
    m_lastCanvasY = 0;
    m_clickInPair = 1;
    m_dotToDotFinished = false;
    m_revealedLines = 0;
    m_linesToFinish = m_puzzle.target;
    if (!m_state.tonePerColour)
        playNextTone();
    else
        m_state.tone = 50;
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
    std::optional<QImage> outline = m_state.outlinePicture(pictureKey());
    if (!makeWorkingPicture(outline, "New Picture Failed. [104-1]"))
        return;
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
    parkDots();
    parkLines();
    parkLabels();
    showColouringTools();
    chooseInstrument();
    loadColouringPicture();
}

void PageWindow::parkDots() {
    for (Oval* o : m_dots) {
        o->setVisible(false);
        o->move(local(o, kDotLinePark));
        o->setEnabled(false);
    }
}

void PageWindow::parkLines() {
    for (LineItem* l : m_lines) {
        l->setVisible(false);
        const QPoint at = local(l, kDotLinePark);
        l->moveTo(at.x(), at.y());
        l->setEnabled(false);
    }
}

void PageWindow::parkLabels() {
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
    for (int n = 1; n <= 20; ++n)
        m_swatches[n - 1]->setEnabled(true);
    for (int n = 1; n <= 20; ++n)
        m_swatches[n - 1]->setVisible(true);
    m_currentColourOval->setEnabled(true);
    m_currentColourOval->setVisible(true);
    m_currentColourOval->setFillColor(m_selectedColour);
    m_darkerLabel->setEnabled(true);
    m_darkerLabel->setVisible(true);
    m_lighterLabel->setEnabled(true);
    m_lighterLabel->setVisible(true);
    m_captionLabel->setText(m_state.titleText(m_state.currentPage));
}

void PageWindow::loadColouringPicture() {
    std::optional<QImage> colouring = m_state.colouringPicture(pictureKey());
    if (!makeWorkingPicture(colouring, "New Picture Failed. [104-2]"))
        return;
    m_canvas->repaint();
}

// ---------------------------------------------------------------- dot clicks

void PageWindow::onDotClicked(int k) {
    if (m_closed || k < 0 || k >= m_dots.size())
        return;
    const QColor flash = kFlashColours[clampInt(platform::services().randomInt(1, 6), 1, 6) - 1];
    const int clickCount = m_clickInPair;
    bool found = false;
    auto toneStep = [this](int newHeight, int reference) {
        if (!m_state.soundOn)
            return;
        if (!m_state.tonePerColour) {
            playNextTone();
            return;
        }
        if (newHeight < reference)
            m_state.tone = std::min(90, m_state.tone + 1);
        else if (newHeight > reference)
            m_state.tone = std::max(50, m_state.tone - 1);
        playTone();
    };
    auto reveal = [&](int i) {
        // The line rule is tested on the lower index before the line is looked up.
        if (!m_puzzle.lineAccepted(i))
            return;
        LineItem* revealed = line(i);
        if (!revealed || !revealed->isHidden())
            return;
        ++m_revealedLines;
        revealed->setVisible(true);
        found = true;
    };
    Oval* dot = m_dots[k];
    const int dotTop = dot->mapTo(m_content, QPoint(0, 0)).y();
    if (clickCount == 1) {
        dot->setFillColor(flash);
        m_firstDot = k;
        m_firstDotTop = dotTop;
        toneStep(m_firstDotTop, m_secondDotTop);
    } else {
        dot->setFillColor(flash);
        m_secondDot = k;
        m_secondDotTop = dotTop;
        if (k == m_firstDot + 1)
            reveal(m_firstDot);
        if (!found && k == m_firstDot - 1)
            reveal(k);
        toneStep(m_secondDotTop, m_firstDotTop);
    }
    if (found && m_state.soundOn)
        playSignalNote();
    if (clickCount == 1)
        m_clickInPair = 2;
    else if (found)
        m_clickInPair = 1;
    else
        m_firstDot = k;
    m_flashTimer.start();
    if (m_revealedLines == m_linesToFinish)
        m_dotToDotFinished = true;
    if (m_dotToDotFinished) {
        m_dotToDotMode = false;
        m_completionTimer.start();
    }
}

void PageWindow::endDotFlash() {
    for (Oval* o : m_dots)
        o->setFillColor(Qt::black);
    m_flashTimer.stop();
}

// ---------------------------------------------------------------- tones

void PageWindow::playTone() {
    if (!m_state.soundOn)
        return;
    m_state.tonePending = true;
    m_tonePlayer->setInstrument(m_state.instrument);
    m_toneTimer.start();
}

void PageWindow::advanceTone() {
    if (m_state.tonePending) {
        if (m_state.soundOn)
            m_tonePlayer->playNote(m_state.tone, 127);
        m_state.tonePending = false;
        return;
    }
    for (int note = 50; note <= 90; ++note)
        m_tonePlayer->playNote(note, 0);
    m_toneTimer.stop();
}

void PageWindow::playNextTone() {
    if (m_state.useRandomTone) {
        int note;
        do {
            note = platform::services().randomInt(50, 90);
        } while (note < 50 || note > 70);
        m_state.tone = note;
    } else {
        int t = m_state.tone;
        if (t >= 50 && t <= 90)
            ++t;
        if (t < 50 || t > 90)
            t = 50;
        m_state.tone = t;
    }
    playTone();
}

void PageWindow::chooseInstrument() {
    if (m_state.useRandomInstrument) {
        int n;
        do {
            n = platform::services().randomInt(1, 64);
        } while (n < 1 || n > 64 || n == m_state.instrument);
        m_state.instrument = n;
        return;
    }
    if (m_dotToDotMode)
        m_state.instrument = 122;
    if (m_colouringMode)
        m_state.instrument = 9;
}

void PageWindow::playSignalNote() {
    m_signalPlayer->setInstrument(113);
    m_signalPlayer->playNote(120, 90);
}

void PageWindow::speakCaption() {
    if (m_state.soundOn && platform::services().speech)
        platform::services().speech->speak(m_captionLabel->text(), false);
}

// ---------------------------------------------------------------- colouring

void PageWindow::selectSwatch(int n) {
    const Swatch* swatch = nullptr;
    for (const Swatch& s : swatchTable())
        if (s.number == n)
            swatch = &s;
    if (!swatch)
        return;
    m_selectedColour = m_swatches[n - 1]->fillColor();
    m_currentColourOval->setFillColor(m_selectedColour);
    if (!m_state.tonePerColour) {
        playNextTone();
    } else {
        m_state.tone = swatch->tone;
        playTone();
    }
}

void PageWindow::explainCurrentColour() { showBox(currentColourBox(m_state)); }
void PageWindow::explainDarker() { showBox(darkerBox(m_state)); }
void PageWindow::explainLighter() { showBox(lighterBox(m_state)); }

bool PageWindow::handleKey(const QString& key) {
    if (!m_colouringMode)
        return true;
    const bool darker = key == QLatin1String("d") || key == QLatin1String("D");
    const bool lighter = key == QLatin1String("l") || key == QLatin1String("L");
    if (!darker && !lighter)
        return true;
    const QRgb c = m_currentColourOval->fillColor().rgb();
    int rgb[3] = {int((c >> 16) & 0xff), int((c >> 8) & 0xff), int(c & 0xff)};
    for (int& v : rgb)
        v = darker ? std::max(10, v - 5) : std::min(255, v + 5);
    if (m_state.soundOn)
        playNextTone();
    const QColor next(rgb[0], rgb[1], rgb[2]);
    m_currentColourOval->setFillColor(next);
    m_selectedColour = next;
    return true;
}

void PageWindow::keyPressEvent(QKeyEvent* e) {
    const QString text = e->text();
    handleKey(text.left(1));
    e->accept();
}

void PageWindow::onCanvasClicked(int x, int y) {
    if (!m_colouringMode || !m_picture)
        return;
    const bool inside = x >= 0 && x < kCanvasWidth && y >= 0 && y < kCanvasHeight;
    m_clickedColour = inside ? QColor(m_picture->pixel(x, y)) : QColor(0, 0, 0);
    if (m_state.soundOn) {
        if (!m_state.tonePerColour) {
            playNextTone();
        } else {
            if (y < m_lastCanvasY) {
                m_state.tone = std::min(90, m_state.tone + 1);
                m_lastCanvasY = y;
            } else if (y > m_lastCanvasY) {
                m_state.tone = std::max(50, m_state.tone - 1);
                m_lastCanvasY = y;
            }
            playTone();
        }
    }
    if (!inside)
        return;
    if (m_clickedColour == QColor(0, 0, 0) || m_clickedColour == m_selectedColour)
        return;
    floodFill(*m_picture, x, y, m_selectedColour.rgb());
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

void PageWindow::beginTurn() {
    // A page that is being left never becomes a colouring page, also while the
    // random sound still plays.
    m_completionTimer.stop();
}

void PageWindow::turnPage(int newPage, const std::shared_ptr<platform::SoundClip>& sound) {
    if (refuseMissingPage(newPage))
        return;
    beginTurn();
    m_state.currentPage = newPage;
    if (m_state.soundOn && sound)
        sound->play();
    closePage();
    emit openPageRequested(newPage);
}

void PageWindow::turnBack() {
    if (m_closed || m_randomWait)
        return;
    int n = m_state.currentPage - 1;
    if (n < 1)
        n = 100;
    turnPage(n, m_state.pageBackSound);
}

void PageWindow::turnForward() {
    if (m_closed || m_randomWait)
        return;
    int n = m_state.currentPage + 1;
    if (n > 100)
        n = 1;
    turnPage(n, m_state.pageForwardSound);
}

void PageWindow::turnToRandomPage() {
    if (m_closed || m_randomWait)
        return;
    const int oldPage = m_state.currentPage;
    int n = clampInt(platform::services().randomInt(1, 100), 1, 100);
    if (n == m_state.currentPage)
        n = n == 100 ? 1 : n + 1;
    if (refuseMissingPage(n))
        return;
    beginTurn();
    m_state.currentPage = n;
    if (m_state.soundOn && m_state.randomPageSound) {
        m_state.randomPageSound->play();
        m_randomWait =
            new RandomWait(this, m_state.randomPageSound, [this, oldPage, n] { finishRandomTurn(oldPage, n); });
        return;
    }
    finishRandomTurn(oldPage, n);
}

void PageWindow::finishRandomTurn(int oldPage, int newPage) {
    if (m_randomWait) {
        m_randomWait->deleteLater();
        m_randomWait = nullptr;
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
    for (QTimer* t : {&m_toneTimer, &m_flashTimer, &m_completionTimer})
        t->stop();
    // A tone or signal note still sounding would otherwise never end.
    for (auto* player : {m_tonePlayer.get(), m_signalPlayer.get()})
        if (player)
            player->silence();
    if (m_randomWait) {
        static_cast<RandomWait*>(m_randomWait)->cancel();
        m_randomWait->deleteLater();
        m_randomWait = nullptr;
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

// ---------------------------------------------------------------- printing

void PageWindow::paintPrintedPage(QPainter& painter) const {
    // A PDF or print engine would otherwise store the picture as JPEG, which
    // smears its black outlines and flat colours.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    if (m_picture)
        painter.drawImage(QRect(35, 35, 480, 360), *m_picture, QRect(0, 0, kCanvasWidth, kCanvasHeight));
    painter.drawText(QPoint(35, 750), QStringLiteral(VELK_HOME_PAGE));
}

bool PageWindow::print() {
    if (m_dotToDotMode)
        showBox(printingUnavailableBox(m_state));
    if (m_colouringMode) {
        if (m_state.printingEnabled) {
            auto printing = platform::services().printing;
            if (!printing)
                return false;
            QPrinter printer(QPrinter::HighResolution);
            if (!printing->pageSetup(printer))
                return false;
            if (!printing->printDialog(printer))
                return false;
            // Work in the printer page's own units, points from its corner.
            printer.setFullPage(true);
            printer.setResolution(72);
            QPainter painter;
            bool printed = painter.begin(&printer);
            if (printed) {
                paintPrintedPage(painter);
                printed = painter.end() && printer.printerState() != QPrinter::Error;
            }
            // Both dialogs were accepted: a page that did not come out must not
            // pass for a printed one.
            if (!printed && platform::services().messageBox)
                platform::services().messageBox(QStringLiteral("The page could not be printed."));
        } else {
            showBox(printingDisabledBox(m_state));
        }
    }
    return false;
}

} // namespace page
