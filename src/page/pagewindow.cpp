/*
 * Runs one page from dot-to-dot puzzle to colouring picture and on to the next page. build creates
 * the controls, connects them to the handlers and loads the outline picture; dot clicks go through
 * m_dotRules until it reports completion, and a timer then turns the window into a colouring page,
 * where canvas clicks fill the working picture. The mode flag, the working picture and the shared
 * current page steer the handlers. A page turn closes this window and asks by signal for the next
 * one, and m_closed keeps later clicks from turning or playing a closed page.
 */
#include "page/pagewindow.h"
#include "audio/soundclip.h"
#include "page/infobox.h"
#include "page/inputhold.h"
#include "page/lineitem.h"
#include "page/pagecontrols.h"
#include "page/pageprinter.h"
#include "page/pagesource.h"
#include "page/tones.h"
#include "platform/screenplacement.h"
#include "state/pagetexts.h"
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

const QColor kFlashColours[6] = {QColor(255, 0, 0),   QColor(0, 255, 0),   QColor(0, 0, 255),
                                 QColor(0, 100, 255), QColor(100, 255, 0), QColor(255, 0, 100)};

// Rounds rather than truncates: 250 ms at a scale of 0.25 is 62.5 and becomes 63.
int scaledInterval(int designMs, double scale) {
    return int(std::lround(designMs * scale));
}

} // namespace

PageWindow::PageWindow(const PagePuzzle& puzzle, state::SharedState& sharedState, const PageSource& pages,
                       InfoBoxes& boxes, const Devices& devices)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowMinimizeButtonHint),
      m_puzzle(puzzle), m_state(sharedState), m_pages(pages), m_boxes(boxes), m_devices(devices), m_dotRules(puzzle) {
    for (QTimer* t : {&m_flashTimer, &m_completionTimer})
        t->setParent(this);
}

// closePage has already sent the signal when m_closed is set; a window deleted without it sends it
// here, so listeners hear it once either way.
PageWindow::~PageWindow() {
    if (!m_closed)
        emit pageClosed();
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
    // 3. The controls, in creation order, and what they do.
    m_controls = std::make_unique<PageControls>(m_puzzle, m_content);
    m_tones = new Tones(m_state, m_devices, this);
    connectControls();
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

void PageWindow::connectControls() {
    const PageControls& c = *m_controls;
    // A press on a label over the picture fills nothing, wherever it is let go.
    connect(c.canvas(), &Canvas::pressed, this,
            [this](int x, int y) { m_pressOnLabel = m_controls->labelCovers(QPoint(x, y)); });
    connect(c.canvas(), &Canvas::released, this, [this](int x, int y) {
        if (!std::exchange(m_pressOnLabel, false))
            onCanvasClicked(x, y);
    });
    for (int i = 0; i < c.dotCount(); ++i)
        connect(c.dot(i), &Oval::released, this, [this, i] { onDotClicked(i); });
    connect(c.backButton(), &QPushButton::clicked, this, &PageWindow::turnBack);
    connect(c.forwardButton(), &QPushButton::clicked, this, &PageWindow::turnForward);
    connect(c.randomButton(), &QPushButton::clicked, this, &PageWindow::turnToRandomPage);
    connect(c.captionLabel(), &StaticText::released, this, &PageWindow::speakCaption);
    for (int n = 1; n <= 20; ++n)
        connect(c.swatch(n), &FilledRect::released, this, [this, n] { onSwatchClicked(n); });
    connect(c.currentColourOval(), &Oval::released, this, [this] { showBox(m_boxes.box(BoxKind::CurrentColour, m_state)); });
    connect(c.darkerLabel(), &StaticText::released, this, [this] { showBox(m_boxes.box(BoxKind::Darker, m_state)); });
    connect(c.lighterLabel(), &StaticText::released, this, [this] { showBox(m_boxes.box(BoxKind::Lighter, m_state)); });
}

// Fixes the content at the new width and then the window at the size this needs, so the window
// cannot be resized by hand. The content widget must exist first.
void PageWindow::setWidth(int w) {
    m_content->setFixedSize(w, kHeight);
    // Let the frame follow the content at once, also before the window is shown.
    adjustSize();
    setFixedSize(sizeHint());
}

// ---------------------------------------------------------------- life cycle

void PageWindow::startPuzzle() {
    m_controls->applyAppearance(m_state.fontFamily, m_state.fontSize,
                                QStringLiteral("Page %1 of 100").arg(m_state.currentPage),
                                state::instructionText(m_state.currentPage, messageBox()));
    setWindowTitle(QStringLiteral("Velk Dottaroo"));
    m_colouringMode = false;
    m_colouring.reset();
    // The canvas has to let go of the picture before the next line frees it.
    m_controls->canvas()->setBackdrop(nullptr);
    m_picture.reset();
    m_dotRules.reset();
    m_tones->start();
    m_tones->chooseInstrument(isDotToDotMode(), m_colouringMode);
    loadOutlinePicture();
}

// Makes a new white picture with the source drawn on it, so filling changes this copy and not the
// picture the shared state supplied. False means that fatalError was emitted and the old picture
// stays; a source with neither image nor error gives a blank white canvas.
bool PageWindow::makeWorkingPicture(const state::PagePicture& source, const char* failMessage) {
    if (!source.fatalError.isEmpty()) {
        emit fatalError(source.fatalError);
        return false;
    }
    // The new picture is made before the old one goes, and the old one goes only
    // once the canvas shows the new one: the canvas never shows a freed picture,
    // not even while the failure message is up.
    auto picture = std::make_unique<QImage>(m_devices.newPicture(kCanvasWidth, kCanvasHeight));
    if (picture->isNull()) {
        emit fatalError(QString::fromLatin1(failMessage));
        return false;
    }
    picture->fill(Qt::white);
    if (source.image) {
        QPainter painter(picture.get());
        painter.drawImage(0, 0, *source.image);
    }
    m_controls->canvas()->setBackdrop(picture.get());
    m_picture = std::move(picture);
    return true;
}

QString PageWindow::pictureKey() const {
    return QStringLiteral("Picture%1").arg(m_state.currentPage);
}

void PageWindow::loadOutlinePicture() {
    if (makeWorkingPicture(m_state.outlinePicture(pictureKey()), "New Picture Failed. [104-1]"))
        m_controls->canvas()->update();
}

void PageWindow::finishDotToDot() {
    becomeColouringPage();
    m_completionTimer.stop();
}

// The mode flag must be set before chooseInstrument, which is told the mode. From here on the
// caption is the page's title, and speakCaption and print read it back from the label.
void PageWindow::becomeColouringPage() {
    play(m_state.chime);
    m_colouringMode = true;
    m_controls->parkElements();
    setWidth(kColouringWidth);
    m_controls->showColouringTools(m_colouring.selectedColour());
    m_controls->captionLabel()->setText(state::titleText(m_state.currentPage, messageBox()));
    m_tones->chooseInstrument(isDotToDotMode(), m_colouringMode);
    loadColouringPicture();
}

void PageWindow::loadColouringPicture() {
    if (makeWorkingPicture(m_state.colouringPicture(pictureKey()), "New Picture Failed. [104-2]"))
        m_controls->canvas()->repaint();
}

// ---------------------------------------------------------------- the child's input

void PageWindow::onDotClicked(int k) {
    if (m_closed || k < 0 || k >= m_controls->dotCount())
        return;
    Oval* dot = m_controls->dot(k);
    // The random number is held to 1 to 6 before 1 is taken off, so a 6 picks the last colour,
    // index 5, and no result can run past the table.
    dot->setFillColor(kFlashColours[std::clamp(m_devices.randomInt(1, 6), 1, 6) - 1]);
    const DotRules::Click click = m_dotRules.click(k);
    if (click.revealedLine >= 0)
        m_controls->line(click.revealedLine)->setVisible(true);
    // A dot's parent may be the canvas or the window, so its height for the tone is measured in
    // the content's coordinates, which are common to both.
    m_tones->dotClicked(click.startedPair, dot->mapTo(m_content, QPoint(0, 0)).y());
    if (click.revealedLine >= 0 && m_state.soundOn)
        m_tones->playSignalNote();
    // Each click starts the interval anew, so quick clicks keep their colours until the last one's
    // time is up; endDotFlash then blackens all dots together.
    m_flashTimer.start();
    if (m_dotRules.isComplete())
        m_completionTimer.start();
}

void PageWindow::endDotFlash() {
    for (Oval* o : m_controls->dots())
        o->setFillColor(Qt::black);
    m_flashTimer.stop();
}

void PageWindow::speakCaption() {
    if (m_state.soundOn && m_devices.speech)
        m_devices.speech->speak(m_controls->captionLabel()->text(), false);
}

void PageWindow::onSwatchClicked(int n) {
    const Colouring::Swatch* swatch = Colouring::swatch(n);
    if (!swatch)
        return;
    m_colouring.select(m_controls->swatch(n)->fillColor());
    m_controls->currentColourOval()->setFillColor(m_colouring.selectedColour());
    m_tones->swatchChosen(swatch->tone);
}

// Works only while colouring. Each press steps from the colour now shown, so repeated presses add
// up, and the result becomes the selected colour.
void PageWindow::onKey(const QString& key) {
    if (!m_colouringMode)
        return;
    const bool darker = key == QLatin1String("d") || key == QLatin1String("D");
    const bool lighter = key == QLatin1String("l") || key == QLatin1String("L");
    if (!darker && !lighter)
        return;
    Oval* oval = m_controls->currentColourOval();
    const QColor current = oval->fillColor();
    if (m_state.soundOn)
        m_tones->playNextTone();
    const QColor next = darker ? Colouring::darker(current) : Colouring::lighter(current);
    oval->setFillColor(next);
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
    // repaint paints before it returns, so the labels are drawn again over the new picture; update
    // would paint later and could cover them.
    m_controls->canvas()->repaint();
    m_controls->repaintLabelsOverPicture();
}

// ---------------------------------------------------------------- page turning

state::MessageBox PageWindow::messageBox() {
    return [this](const QString& text) { m_devices.messageBox(this, text); };
}

bool PageWindow::refuseMissing(int page) {
    if (m_pages.has(page))
        return false;
    m_devices.messageBox(this, PageSource::missingPageMessage(page));
    return true;
}

// Gives 0 when nothing is played because sound is off, the clip is empty or there is no output;
// turnToRandomPage takes 0 as nothing to wait for.
audio::SoundOutput::Voice PageWindow::play(const state::Sound& sound) {
    if (!m_state.soundOn || !sound || !m_devices.sounds)
        return 0;
    return m_devices.sounds->play(sound);
}

// The page is checked before anything changes, so a refusal leaves this one open and its
// completion timer running.
void PageWindow::turnPage(int newPage, const state::Sound& sound) {
    if (refuseMissing(newPage))
        return;
    // A page that is being left never becomes a colouring page.
    m_completionTimer.stop();
    m_state.currentPage = newPage;
    play(sound);
    closePage();
    // Emitting after closePage works because deleteLater frees the window only once control is
    // back in the event loop.
    emit openPageRequested(newPage);
}

void PageWindow::turnBack() {
    // A closed window lives until the event loop deletes it and may still get clicks, and
    // m_inputHold marks a random turn under way; neither may start another turn.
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
    int n = std::clamp(m_devices.randomInt(1, 100), 1, 100);
    // Drawing the current page moves on by one, wrapping from 100 to 1, so the turn always leads
    // elsewhere.
    if (n == m_state.currentPage)
        n = n == 100 ? 1 : n + 1;
    if (refuseMissing(n))
        return;
    // A page that is being left never becomes a colouring page, also while the
    // random sound still plays.
    m_completionTimer.stop();
    m_state.currentPage = n;
    // If the random sound plays, the hold's callback finishes the turn and this method returns at
    // once; without a sound the turn is finished directly.
    if (const audio::SoundOutput::Voice voice = play(m_state.randomPageSound)) {
        m_inputHold = new InputHold(this, *m_devices.sounds, voice, [this, oldPage, n] { finishRandomTurn(oldPage, n); });
        return;
    }
    finishRandomTurn(oldPage, n);
}

void PageWindow::finishRandomTurn(int oldPage, int newPage) {
    // This may be running inside the hold's own callback, so the hold is deleted later and not
    // while its code is still on the call stack.
    if (m_inputHold) {
        m_inputHold->deleteLater();
        m_inputHold = nullptr;
    }
    if (m_closed)
        return;
    // Goes by the page numbers alone, so a wrap from 100 to 1 sounds like turning back.
    play(oldPage < newPage ? m_state.pageForwardSound : m_state.pageBackSound);
    closePage();
    emit openPageRequested(newPage);
}

void PageWindow::closePage() {
    if (m_closed)
        return;
    // Set first, so that a second call, or a handler reached while the steps below run, returns
    // without doing them again.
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
    // The call may come from a click on one of this window's own buttons, so deleting at once
    // would destroy the sender during its signal.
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

// What gets printed is the working picture, with the fills made so far, and the job is named after
// the page number and the caption.
bool PageWindow::print() {
    if (isDotToDotMode())
        showBox(m_boxes.box(BoxKind::PrintingUnavailable, m_state));
    if (m_colouringMode) {
        if (m_state.printingEnabled)
            PagePrinter::print(m_picture.get(),
                               PagePrinter::documentName(m_state.currentPage, m_controls->captionLabel()->text()),
                               m_devices, this);
        else
            showBox(m_boxes.box(BoxKind::PrintingDisabled, m_state));
    }
    return false;
}

} // namespace page
