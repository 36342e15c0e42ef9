#include "page/pagewindow.h"
#include "page/controls.h"
#include "page/floodfill.h"
#include "page/messageboxes.h"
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
        : QObject(owner), sound_(std::move(sound)), done_(std::move(done)) {
        qApp->installEventFilter(this);
        poll_.setInterval(15);
        connect(&poll_, &QTimer::timeout, this, [this] {
            if (!sound_ || !sound_->isPlaying())
                finish();
        });
        poll_.start();
    }
    ~RandomWait() override { qApp->removeEventFilter(this); }
    void cancel() {
        poll_.stop();
        done_ = nullptr;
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
        poll_.stop();
        qApp->removeEventFilter(this);
        if (auto d = std::move(done_))
            d();
    }
    std::shared_ptr<platform::SoundClip> sound_;
    std::function<void()> done_;
    QTimer poll_;
};

QPushButton* makeBevelButton(QWidget* parent, const QString& caption, QRect geometry) {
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

const QVector<PageWindow::Swatch>& PageWindow::palette() {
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

PageWindow::PageWindow(const PagePuzzle& puzzle, state::SharedState& globals)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowMinimizeButtonHint),
      puzzle_(puzzle), mGlobals(globals) {
    for (QTimer* t : {&timer2_, &tmrOvalReset_, &tmrDotToDotFinished_})
        t->setParent(this);
}

PageWindow::~PageWindow() {
    if (!closed_)
        emit pageClosed();
}

QWidget* PageWindow::parentFor(Parent p) const {
    return p == Parent::Canvas ? static_cast<QWidget*>(canvas_) : content_;
}

QPoint PageWindow::local(Parent p, QPoint w) const {
    return p == Parent::Canvas ? w - puzzle_.canvas : w;
}

QPoint PageWindow::local(const QWidget* control, QPoint w) const {
    return local(control->parentWidget() == canvas_ ? Parent::Canvas : Parent::Window, w);
}

void PageWindow::build() {
    // 1. The shared menu bar: set by the shell before it builds the window.
    // 2. The window's design values.
    content_ = new QWidget(this);
    content_->setFocusPolicy(Qt::NoFocus);
    setCentralWidget(content_);
    setWindowTitle(QStringLiteral("Velk Dottaroo"));
    setFocusPolicy(Qt::StrongFocus);
    setWidth(kDesignWidth);
    // 3. The controls, in creation order.
    canvas_ = new Canvas(content_);
    canvas_->setGeometry(QRect(puzzle_.canvas, QSize(kCanvasWidth, kCanvasHeight)));
    connect(canvas_, &Canvas::mouseDown, this, [this](int x, int y) { pressOnLabel_ = labelCovers(QPoint(x, y)); });
    connect(canvas_, &Canvas::mouseUp, this, [this](int x, int y) {
        if (!std::exchange(pressOnLabel_, false))
            Canvas1_MouseUp(x, y);
    });
    dots_.resize(puzzle_.dots.size());
    lines_.resize(puzzle_.lines.size());
    for (int a = 0; a < kArrayCount; ++a)
        labels_[a].resize(puzzle_.arrays[a].items.size());
    extras_.resize(puzzle_.extras.size());
    for (const ElementRef& r : puzzle_.stack) {
        if (r.kind == ElementRef::Fixed)
            createFixedControls();
        else
            createElement(r);
    }
    tmrOvalReset_.setInterval(scaledInterval(250, mGlobals.intervalScale));
    connect(&tmrOvalReset_, &QTimer::timeout, this, &PageWindow::tmrOvalReset_Action);
    tmrDotToDotFinished_.setInterval(scaledInterval(750, mGlobals.intervalScale));
    connect(&tmrDotToDotFinished_, &QTimer::timeout, this, &PageWindow::tmrDotToDotFinished_Action);
    notePlayer2_ = platform::services().newNotePlayer();
    notePlayer2_->setInstrument(113);
    built_ = true;
    // 4. The open steps.
    Event_Open();
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(platform::placeInArea(size(), s->availableGeometry()));
    show();
}

void PageWindow::createElement(const ElementRef& r) {
    switch (r.kind) {
    case ElementRef::Dot: {
        const DotData& d = puzzle_.dots[r.index];
        auto* o = new Oval(parentFor(d.parent), r.index, 1);
        o->setGeometry(QRect(local(d.parent, QPoint(d.x, d.y)), QSize(d.w, d.h)));
        o->setFillColor(Qt::black);
        o->setVisible(d.shown);
        connect(o, &Oval::mouseUp, this, [this, i = r.index](int, int) { Oval1_MouseUp(i); });
        dots_[r.index] = o;
        break;
    }
    case ElementRef::Line: {
        const LineData& l = puzzle_.lines[r.index];
        auto* li = new LineItem(parentFor(l.parent), r.index, local(l.parent, QPoint(l.x1, l.y1)),
                                local(l.parent, QPoint(l.x2, l.y2)));
        li->setVisible(false);
        lines_[r.index] = li;
        break;
    }
    case ElementRef::Label: {
        const LabelData& l = puzzle_.arrays[r.array].items[r.index];
        auto* t = new StaticText(parentFor(l.parent), r.index);
        t->setTextSize(l.createSize);
        t->setFontName(QStringLiteral("Geneva"));
        t->setGeometry(QRect(local(l.parent, QPoint(l.x, l.y)), QSize(l.w, l.h)));
        t->setAlignment(l.align | Qt::AlignTop);
        t->setText(l.text);
        t->setMouseTransparent(true);
        t->setVisible(l.shown);
        labels_[r.array][r.index] = t;
        break;
    }
    case ElementRef::Extra: {
        const ExtraLabel& e = puzzle_.extras[r.index];
        auto* t = new StaticText(parentFor(e.parent), -1);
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
        extras_[r.index] = t;
        break;
    }
    case ElementRef::Fixed:
        break;
    }
}

void PageWindow::createFixedControls() {
    bbPageBack_ = makeBevelButton(content_, QStringLiteral("<"), {12, 651, 70, 22});
    connect(bbPageBack_, &QPushButton::clicked, this, &PageWindow::bbPageBack_Action);
    bbPageForward_ = makeBevelButton(content_, QStringLiteral(">"), {86, 651, 70, 22});
    connect(bbPageForward_, &QPushButton::clicked, this, &PageWindow::bbPageForward_Action);
    bbRandomPage_ = makeBevelButton(content_, QStringLiteral("Random"), {160, 651, 70, 22});
    connect(bbRandomPage_, &QPushButton::clicked, this, &PageWindow::bbRandomPage_Action);

    stPageNumber_ = new StaticText(content_);
    stPageNumber_->setTextSize(18);
    stPageNumber_->setGeometry(13, 617, 240, 31);
    stPageNumber_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    stPageNumber_->setText(QStringLiteral("Page X of 100"));
    stPageNumber_->setMouseTransparent(true);

    stillustrationTag_ = new StaticText(content_);
    stillustrationTag_->setTextSize(18);
    stillustrationTag_->setGeometry(208, 617, 605, 26);
    stillustrationTag_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    connect(stillustrationTag_, &StaticText::mouseUp, this, [this](int, int) { stillustrationTag_MouseUp(); });

    rects_.resize(24);
    auto makeSwatch = [this](int n) {
        static const int tops[21] = {0,   154, 185, 216, 247, 278, 309, 340, 371, 402, 433,
                                     464, 495, 526, 557, 588, 1,   32,  63,  94,  124};
        auto* r = new FilledRect(content_, n);
        r->setGeometry(825, tops[n], 64, 32);
        r->setFillColor(Qt::white);
        r->setEnabled(false);
        r->setVisible(false);
        connect(r, &FilledRect::mouseUp, this, [this, n](int, int) { Rectangle_MouseUp(n); });
        rects_[n - 1] = r;
    };
    for (int n = 1; n <= 15; ++n)
        makeSwatch(n);

    ovlCurrentColor_ = new Oval(content_, -1, 2);
    ovlCurrentColor_->setGeometry(833, 626, 49, 49);
    ovlCurrentColor_->setFillColor(Qt::white);
    ovlCurrentColor_->setEnabled(false);
    ovlCurrentColor_->setVisible(false);
    connect(ovlCurrentColor_, &Oval::mouseUp, this, [this](int, int) { ovlCurrentColor_MouseUp(); });

    auto makeTool = [this](const QString& text, int left) {
        auto* t = new StaticText(content_);
        t->setTextSize(10);
        t->setGeometry(left, 625, 12, 12);
        t->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        t->setText(text);
        t->setEnabled(false);
        t->setVisible(false);
        connect(t, &StaticText::mouseEnter, t, [t] { t->setBold(true); });
        connect(t, &StaticText::mouseExit, t, [t] { t->setBold(false); });
        return t;
    };
    stDarker_ = makeTool(QStringLiteral("D"), 823);
    connect(stDarker_, &StaticText::mouseUp, this, [this](int, int) { stDarker_MouseUp(); });
    stLighter_ = makeTool(QStringLiteral("L"), 879);
    connect(stLighter_, &StaticText::mouseUp, this, [this](int, int) { stLighter_MouseUp(); });

    for (int n = 16; n <= 20; ++n)
        makeSwatch(n);

    notePlayer1_ = platform::services().newNotePlayer();
    notePlayer1_->setInstrument(1);
    timer2_.setInterval(scaledInterval(150, mGlobals.intervalScale));
    connect(&timer2_, &QTimer::timeout, this, &PageWindow::Timer2_Action);

    const QRect bars[4] = {{9, 3, 805, 5}, {9, 608, 805, 5}, {7, 3, 5, 610}, {812, 3, 5, 610}};
    for (int i = 0; i < 4; ++i) {
        auto* r = new FilledRect(content_, 21 + i);
        r->setGeometry(bars[i]);
        r->setFillColor(Qt::black);
        r->setAttribute(Qt::WA_TransparentForMouseEvents);
        rects_[20 + i] = r;
    }
}

bool PageWindow::labelCovers(QPoint canvasPoint) const {
    // Every label lies above the canvas, whether it stands on the canvas or on
    // the window.
    const QPoint at = canvas_->mapTo(content_, canvasPoint);
    auto covers = [&](const StaticText* t) {
        return t && t->isVisible() && QRect(t->mapTo(content_, QPoint(0, 0)), t->size()).contains(at);
    };
    for (const auto& array : labels_)
        if (std::any_of(array.begin(), array.end(), covers))
            return true;
    return std::any_of(extras_.begin(), extras_.end(), covers);
}

StaticText* PageWindow::extraLabel(const QString& name) const {
    for (StaticText* t : extras_)
        if (t && t->objectName() == name)
            return t;
    return nullptr;
}

void PageWindow::setWidth(int w) {
    content_->setFixedSize(w, kHeight);
    // Let the frame follow the content at once, also before the window is shown.
    adjustSize();
    setFixedSize(sizeHint());
}

// ---------------------------------------------------------------- life cycle

void PageWindow::Event_Open() {
    mAppearanceUpdate();
    mSetVariables();
    mInstrument();
    mLoadPicture();
}

void PageWindow::mAppearanceUpdate() {
    const QString font = mGlobals.sTheFont;
    const int base = mGlobals.iTheFontSize;
    stPageNumber_->setFontName(font);
    stPageNumber_->setTextSize(base + 6);
    stPageNumber_->setText(QStringLiteral("Page %1 of 100").arg(mGlobals.iCurrentPageNumber));
    for (QPushButton* b : {bbPageBack_, bbPageForward_, bbRandomPage_}) {
        QFont f = b->font();
        f.setFamily(font);
        f.setPixelSize(std::max(1, base));
        b->setFont(f);
    }
    stillustrationTag_->setFontName(font);
    stillustrationTag_->setTextSize(base + 6);
    stillustrationTag_->setText(mGlobals.mSetCaption(mGlobals.iCurrentPageNumber));
    for (StaticText* t : {stDarker_, stLighter_}) {
        t->setFontName(font);
        t->setTextSize(base - 2);
    }
    for (const Swatch& s : palette())
        rects_[s.number - 1]->setFillColor(s.color);
    for (int a = 0; a < kArrayCount; ++a) {
        if (!puzzle_.arrays[a].present || !puzzle_.arrays[a].shownArray())
            continue;
        for (StaticText* t : labels_[a]) {
            t->setFontName(font);
            t->setTextSize(base + puzzle_.arrays[a].openOffset);
            t->setBold(true);
        }
    }
    setWindowTitle(QStringLiteral("Velk Dottaroo"));
}

void PageWindow::mSetVariables() {
    bDotToDotMode = true;
    bColoringMode = false;
    cClickedColor = QColor(0, 0, 0);
    cSelectedColor = QColor(255, 255, 255);
    canvas_->setBackdrop(nullptr);
    p.reset();
    sFileName.clear();
    imyYPos = 0;
    iClickCount = 1;
    bDotToDotFinished = false;
    iLineCount = 0;
    iTotalLinesForThisPuzzle = puzzle_.target;
    if (!mGlobals.bStaticToneForColor)
        mRandomTone();
    else
        mGlobals.iTone = 50;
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
    canvas_->setBackdrop(picture.get());
    p = std::move(picture);
    return true;
}

void PageWindow::mLoadPicture() {
    sFileName = QStringLiteral("Picture%1").arg(mGlobals.iCurrentPageNumber);
    std::optional<QImage> outline = mGlobals.mDotToDotPicturePicker(sFileName);
    if (!makeWorkingPicture(outline, "New Picture Failed. [104-1]"))
        return;
    canvas_->update();
}

void PageWindow::tmrDotToDotFinished_Action() {
    mDotToDotComplete();
    tmrDotToDotFinished_.stop();
}

void PageWindow::mDotToDotComplete() {
    if (mGlobals.bSoundOn && mGlobals.chime)
        mGlobals.chime->play();
    bColoringMode = true;
    bDotToDotMode = false;
    mMoveDotsToSide();
    mMoveLinesToSide();
    mMoveLabelsToSide();
    mActivateColoringTools();
    mInstrument();
    mSwapForColoringPage();
}

void PageWindow::mMoveDotsToSide() {
    for (Oval* o : dots_) {
        o->setVisible(false);
        o->move(local(o, kDotLinePark));
        o->setEnabled(false);
    }
}

void PageWindow::mMoveLinesToSide() {
    for (LineItem* l : lines_) {
        l->setVisible(false);
        const QPoint at = local(l, kDotLinePark);
        l->moveTo(at.x(), at.y());
        l->setEnabled(false);
    }
}

void PageWindow::mMoveLabelsToSide() {
    for (int a = 0; a < kArrayCount; ++a) {
        const LabelArray& arr = puzzle_.arrays[a];
        for (int i = arr.parkLo; i <= arr.parkHi && i < labels_[a].size(); ++i) {
            StaticText* t = labels_[a][i];
            t->setVisible(false);
            t->move(local(t, QPoint(arr.parkLeft, kLabelParkTop)));
            t->setEnabled(false);
        }
    }
}

void PageWindow::mActivateColoringTools() {
    setWidth(kColouringWidth);
    for (int n = 1; n <= 20; ++n)
        rects_[n - 1]->setEnabled(true);
    for (int n = 1; n <= 20; ++n)
        rects_[n - 1]->setVisible(true);
    ovlCurrentColor_->setEnabled(true);
    ovlCurrentColor_->setVisible(true);
    ovlCurrentColor_->setFillColor(cSelectedColor);
    stDarker_->setEnabled(true);
    stDarker_->setVisible(true);
    stLighter_->setEnabled(true);
    stLighter_->setVisible(true);
    stillustrationTag_->setText(mGlobals.mSetCaption2(mGlobals.iCurrentPageNumber));
}

void PageWindow::mSwapForColoringPage() {
    sFileName = QStringLiteral("Picture%1").arg(mGlobals.iCurrentPageNumber);
    std::optional<QImage> colouring = mGlobals.mColoringPagePicturePicker(sFileName);
    if (!makeWorkingPicture(colouring, "New Picture Failed. [104-2]"))
        return;
    canvas_->repaint();
}

// ---------------------------------------------------------------- dot clicks

void PageWindow::Oval1_MouseUp(int k) {
    if (closed_ || k < 0 || k >= dots_.size())
        return;
    const QColor flash = kFlashColours[clampInt(platform::services().randomInt(1, 6), 1, 6) - 1];
    const int clickCount = iClickCount;
    bool found = false;
    auto toneStep = [this](int newHeight, int reference) {
        if (!mGlobals.bSoundOn)
            return;
        if (!mGlobals.bStaticToneForColor) {
            mRandomTone();
            return;
        }
        if (newHeight < reference)
            mGlobals.iTone = std::min(90, mGlobals.iTone + 1);
        else if (newHeight > reference)
            mGlobals.iTone = std::max(50, mGlobals.iTone - 1);
        mPlayTone();
    };
    auto reveal = [&](int i) {
        // The line rule is tested on the lower index before the line is looked up.
        if (!puzzle_.lineAccepted(i))
            return;
        LineItem* line = Line1(i);
        if (!line || !line->isHidden())
            return;
        ++iLineCount;
        line->setVisible(true);
        found = true;
    };
    Oval* dot = dots_[k];
    const int dotTop = dot->mapTo(content_, QPoint(0, 0)).y();
    if (clickCount == 1) {
        dot->setFillColor(flash);
        iFirstDotIndexValue = k;
        iFirstDotToneY = dotTop;
        toneStep(iFirstDotToneY, iSecondDotToneY);
    } else {
        dot->setFillColor(flash);
        iSecondDotIndexValue = k;
        iSecondDotToneY = dotTop;
        if (k == iFirstDotIndexValue + 1)
            reveal(iFirstDotIndexValue);
        if (!found && k == iFirstDotIndexValue - 1)
            reveal(k);
        toneStep(iSecondDotToneY, iFirstDotToneY);
    }
    if (found && mGlobals.bSoundOn)
        playSignalNote();
    if (clickCount == 1)
        iClickCount = 2;
    else if (found)
        iClickCount = 1;
    else
        iFirstDotIndexValue = k;
    tmrOvalReset_.start();
    if (iLineCount == iTotalLinesForThisPuzzle)
        bDotToDotFinished = true;
    if (bDotToDotFinished) {
        bDotToDotMode = false;
        tmrDotToDotFinished_.start();
    }
}

void PageWindow::tmrOvalReset_Action() {
    for (Oval* o : dots_)
        o->setFillColor(Qt::black);
    tmrOvalReset_.stop();
}

// ---------------------------------------------------------------- tones

void PageWindow::mPlayTone() {
    if (!mGlobals.bSoundOn)
        return;
    mGlobals.bPlay = true;
    notePlayer1_->setInstrument(mGlobals.iInstrument);
    timer2_.start();
}

void PageWindow::Timer2_Action() {
    if (mGlobals.bPlay) {
        if (mGlobals.bSoundOn)
            notePlayer1_->playNote(mGlobals.iTone, 127);
        mGlobals.bPlay = false;
        return;
    }
    for (int note = 50; note <= 90; ++note)
        notePlayer1_->playNote(note, 0);
    timer2_.stop();
}

void PageWindow::mRandomTone() {
    if (mGlobals.bUseRandomTone) {
        int note;
        do {
            note = platform::services().randomInt(50, 90);
        } while (note < 50 || note > 70);
        mGlobals.iTone = note;
    } else {
        int t = mGlobals.iTone;
        if (t >= 50 && t <= 90)
            ++t;
        if (t < 50 || t > 90)
            t = 50;
        mGlobals.iTone = t;
    }
    mPlayTone();
}

void PageWindow::mInstrument() {
    if (mGlobals.bUseRandomInstrument) {
        int n;
        do {
            n = platform::services().randomInt(1, 64);
        } while (n < 1 || n > 64 || n == mGlobals.iInstrument);
        mGlobals.iInstrument = n;
        return;
    }
    if (bDotToDotMode)
        mGlobals.iInstrument = 122;
    if (bColoringMode)
        mGlobals.iInstrument = 9;
}

void PageWindow::playSignalNote() {
    notePlayer2_->setInstrument(113);
    notePlayer2_->playNote(120, 90);
}

void PageWindow::stillustrationTag_MouseUp() {
    if (mGlobals.bSoundOn && platform::services().speech)
        platform::services().speech->speak(stillustrationTag_->text(), false);
}

// ---------------------------------------------------------------- colouring

void PageWindow::Rectangle_MouseUp(int n) {
    const Swatch* swatch = nullptr;
    for (const Swatch& s : palette())
        if (s.number == n)
            swatch = &s;
    if (!swatch)
        return;
    cSelectedColor = rects_[n - 1]->fillColor();
    ovlCurrentColor_->setFillColor(cSelectedColor);
    if (!mGlobals.bStaticToneForColor) {
        mRandomTone();
    } else {
        mGlobals.iTone = swatch->tone;
        mPlayTone();
    }
}

void PageWindow::ovlCurrentColor_MouseUp() { showBox(wCurrentColorMsg(mGlobals)); }
void PageWindow::stDarker_MouseUp() { showBox(wDarkerMsg(mGlobals)); }
void PageWindow::stLighter_MouseUp() { showBox(wLighterMsg(mGlobals)); }

bool PageWindow::Event_KeyDown(const QString& key) {
    if (!bColoringMode)
        return true;
    const bool darker = key == QLatin1String("d") || key == QLatin1String("D");
    const bool lighter = key == QLatin1String("l") || key == QLatin1String("L");
    if (!darker && !lighter)
        return true;
    const QRgb c = ovlCurrentColor_->fillColor().rgb();
    int rgb[3] = {int((c >> 16) & 0xff), int((c >> 8) & 0xff), int(c & 0xff)};
    for (int& v : rgb)
        v = darker ? std::max(10, v - 5) : std::min(255, v + 5);
    if (mGlobals.bSoundOn)
        mRandomTone();
    const QColor next(rgb[0], rgb[1], rgb[2]);
    ovlCurrentColor_->setFillColor(next);
    cSelectedColor = next;
    return true;
}

void PageWindow::keyPressEvent(QKeyEvent* e) {
    const QString text = e->text();
    Event_KeyDown(text.left(1));
    e->accept();
}

void PageWindow::Canvas1_MouseUp(int x, int y) {
    if (!bColoringMode || !p)
        return;
    const bool inside = x >= 0 && x < kCanvasWidth && y >= 0 && y < kCanvasHeight;
    cClickedColor = inside ? QColor(p->pixel(x, y)) : QColor(0, 0, 0);
    if (mGlobals.bSoundOn) {
        if (!mGlobals.bStaticToneForColor) {
            mRandomTone();
        } else {
            if (y < imyYPos) {
                mGlobals.iTone = std::min(90, mGlobals.iTone + 1);
                imyYPos = y;
            } else if (y > imyYPos) {
                mGlobals.iTone = std::max(50, mGlobals.iTone - 1);
                imyYPos = y;
            }
            mPlayTone();
        }
    }
    if (!inside)
        return;
    if (cClickedColor == QColor(0, 0, 0) || cClickedColor == cSelectedColor)
        return;
    floodFill(*p, x, y, cSelectedColor.rgb());
    canvas_->repaint();
    // Labels laid over the picture stay on top of the new colours.
    for (const RepaintRef& r : puzzle_.repaintAfterFill) {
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
    tmrDotToDotFinished_.stop();
}

void PageWindow::turnPage(int newPage, const std::shared_ptr<platform::SoundClip>& sound) {
    if (refuseMissingPage(newPage))
        return;
    beginTurn();
    mGlobals.iCurrentPageNumber = newPage;
    if (mGlobals.bSoundOn && sound)
        sound->play();
    closePage();
    emit openPageRequested(newPage);
}

void PageWindow::bbPageBack_Action() {
    if (closed_ || randomWait_)
        return;
    int n = mGlobals.iCurrentPageNumber - 1;
    if (n < 1)
        n = 100;
    turnPage(n, mGlobals.sndPageBack);
}

void PageWindow::bbPageForward_Action() {
    if (closed_ || randomWait_)
        return;
    int n = mGlobals.iCurrentPageNumber + 1;
    if (n > 100)
        n = 1;
    turnPage(n, mGlobals.sndPageForward);
}

void PageWindow::bbRandomPage_Action() {
    if (closed_ || randomWait_)
        return;
    const int oldPage = mGlobals.iCurrentPageNumber;
    int n = clampInt(platform::services().randomInt(1, 100), 1, 100);
    if (n == mGlobals.iCurrentPageNumber)
        n = n == 100 ? 1 : n + 1;
    if (refuseMissingPage(n))
        return;
    beginTurn();
    mGlobals.iCurrentPageNumber = n;
    if (mGlobals.bSoundOn && mGlobals.sndRandom) {
        mGlobals.sndRandom->play();
        randomWait_ = new RandomWait(this, mGlobals.sndRandom, [this, oldPage, n] { finishRandomTurn(oldPage, n); });
        return;
    }
    finishRandomTurn(oldPage, n);
}

void PageWindow::finishRandomTurn(int oldPage, int newPage) {
    if (randomWait_) {
        randomWait_->deleteLater();
        randomWait_ = nullptr;
    }
    if (closed_)
        return;
    if (mGlobals.bSoundOn) {
        const auto& sound = oldPage < newPage ? mGlobals.sndPageForward : mGlobals.sndPageBack;
        if (sound)
            sound->play();
    }
    closePage();
    emit openPageRequested(newPage);
}

void PageWindow::closePage() {
    if (closed_)
        return;
    closed_ = true;
    for (QTimer* t : {&timer2_, &tmrOvalReset_, &tmrDotToDotFinished_})
        t->stop();
    // A tone or signal note still sounding would otherwise never end.
    for (auto* player : {notePlayer1_.get(), notePlayer2_.get()})
        if (player)
            player->silence();
    if (randomWait_) {
        static_cast<RandomWait*>(randomWait_)->cancel();
        randomWait_->deleteLater();
        randomWait_ = nullptr;
    }
    emit pageClosed();
    hide();
    deleteLater();
}

void PageWindow::closeEvent(QCloseEvent* e) {
    if (closed_) {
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
    if (p)
        painter.drawImage(QRect(35, 35, 480, 360), *p, QRect(0, 0, kCanvasWidth, kCanvasHeight));
    painter.drawText(QPoint(35, 750), QStringLiteral(VELK_HOME_PAGE));
}

bool PageWindow::_FilePrint_Action() {
    if (bDotToDotMode)
        showBox(wPrintMsg2(mGlobals));
    if (bColoringMode) {
        if (mGlobals.bPrintOK) {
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
            showBox(wPrintMsg(mGlobals));
        }
    }
    return false;
}

} // namespace page
