/*
 * Builds, speaks and tracks small frameless message boxes. The window accessors go through
 * accessor(), which returns the box registered for a kind or constructs one; the constructor
 * registers the box in live(), lays it out from design() and speaks its text. Showing it is a
 * separate step, showBox. A box deletes itself when closed, and the OK action, the destructor and
 * closeAllBoxes each take its entry out of the map.
 */
#include "page/messageboxes.h"
#include "page/controls.h"
#include "platform/services.h"
#include "platform/windowtitle.h"
#include "state/resources.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <map>

namespace page {

namespace {

// Pixels inside the box. The canvas needs only its left edge here, because its top (7) and size
// (128 by 128) are the same for all kinds.
struct BoxDesign {
    int width, height, canvasLeft;
    QRect text;
    Qt::Alignment align;
    QRect button;
    const char* label;
    const char* spoken; // null: the label's own text
};

// A new kind needs a row here: at() throws std::out_of_range for a kind without one.
const BoxDesign& design(BoxKind k) {
    static const std::map<BoxKind, BoxDesign> table = {
        {BoxKind::CurrentColor, {390, 142, 10, {151, 37, 214, 40}, Qt::AlignHCenter, {217, 89, 80, 27},
                                 "This circle displays the currently selected color.", nullptr}},
        {BoxKind::Lighter, {430, 141, 7, {148, 32, 276, 44}, Qt::AlignLeft, {235, 85, 80, 25},
                            "Tap the L key on your keyboard to LIGHTEN the currently selected color.", nullptr}},
        {BoxKind::Darker, {420, 142, 8, {149, 28, 264, 51}, Qt::AlignLeft, {226, 91, 80, 25},
                           "Tap the D key on your keyboard to DARKEN the currently selected color.", nullptr}},
        {BoxKind::Print, {390, 142, 7, {149, 32, 220, 44}, Qt::AlignHCenter, {216, 88, 80, 26},
                          "Printing has not been enabled.  Cmd+H for more info.",
                          "Printing has not been enabled.  Press command plus H for more info."}},
        {BoxKind::Print2, {390, 142, 7, {149, 18, 220, 73}, Qt::AlignHCenter, {216, 101, 80, 26},
                           "Printing is only available in coloring book mode.  Complete the dot to dot to start coloring.",
                           "Printing is only available in coloring book mode."}},
    };
    return table.at(k);
}

std::map<BoxKind, MessageBox*>& live() {
    static std::map<BoxKind, MessageBox*> m;
    return m;
}

// The settings count only when a box is built. One that is already live comes back as it is, with
// its old font and without being spoken again.
MessageBox* accessor(BoxKind k, const state::SharedState& globals) {
    if (auto* b = liveMessageBox(k))
        return b;
    return new MessageBox(k, globals);
}

} // namespace

MessageBox::MessageBox(BoxKind kind, const state::SharedState& globals)
    : QWidget(nullptr, Qt::Dialog | Qt::FramelessWindowHint), kind_(kind) {
    live()[kind] = this; // live from the moment it exists
    setAttribute(Qt::WA_DeleteOnClose);
    // No title bar, and no title in task bars and window lists either.
    platform::setBlankTitle(this);
    const BoxDesign& d = design(kind);
    setFixedSize(d.width, d.height);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    canvas_ = new Canvas(this);
    if (auto icon = state::resources::ddicon()) {
        // The box owns this copy and frees it in the destructor. Without an icon the pointer stays
        // null and the canvas gets no backdrop.
        icon_ = new QImage(*icon);
        canvas_->setBackdrop(icon_);
    }
    canvas_->setGeometry(d.canvasLeft, 7, 128, 128);

    text_ = new QLabel(this);
    QFont f = text_->font();
    f.setPixelSize(14);
    // Only a starting value: Event_Open puts the shared font family on the text. The button keeps
    // its own.
    f.setFamily(QStringLiteral("Geneva"));
    f.setBold(false);
    text_->setFont(f);
    text_->setGeometry(d.text);
    text_->setAlignment(d.align | Qt::AlignTop);
    text_->setWordWrap(true);
    text_->setText(QString::fromLatin1(d.label));
    QPalette tp = text_->palette();
    tp.setColor(QPalette::WindowText, Qt::black);
    text_->setPalette(tp);

    button_ = new QPushButton(QStringLiteral("OK"), this);
    QFont bf = button_->font();
    bf.setFamily(QStringLiteral("Geneva"));
    bf.setPixelSize(14);
    button_->setFont(bf);
    button_->setGeometry(d.button);
    button_->setDefault(true);
    button_->setAutoDefault(true);
    connect(button_, &QPushButton::clicked, this, &MessageBox::PushButton1_Action);

    // Centres the box in the area free of task bars. A 390 by 142 box has its centre at (194, 70),
    // so on a free area of 1920 by 1080 at the origin it goes to (765, 469).
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    // Comes last because it works on text_, which must exist and hold its label by now.
    Event_Open(globals);
}

MessageBox::~MessageBox() {
    auto it = live().find(kind_);
    // The entry may already belong to a newer box of the same kind, built after this one was
    // dismissed but before it was deleted; that entry must stay.
    if (it != live().end() && it->second == this)
        live().erase(it);
    delete icon_;
}

void MessageBox::Event_Open(const state::SharedState& mGlobals) {
    QFont f = text_->font();
    f.setFamily(mGlobals.sTheFont);
    text_->setFont(f);
    // Needs both switches on and a speech service present. The Print box speaks "Press command
    // plus H" where its label shows "Cmd+H"; a box without a spoken text reads out its label.
    if (mGlobals.bSpeechAvailable && mGlobals.bSoundOn) {
        const BoxDesign& d = design(kind_);
        QString spoken = d.spoken ? QString::fromLatin1(d.spoken) : text_->text();
        if (auto& speech = platform::services().speech)
            speech->speak(spoken, true);
    }
}

// The entry goes first, since close() only schedules the deletion: a request for the same kind in
// between then builds a new box instead of returning the dying one.
void MessageBox::PushButton1_Action() {
    live().erase(kind_);
    close();
}

void MessageBox::paintEvent(QPaintEvent*) {
    // The box has no frame from the desktop, so it draws the thin edge of a
    // plain box itself, on its own outermost pixels: on a white page its icon,
    // text and button would otherwise float with nothing round them.
    QPainter p(this);
    p.setPen(QPen(kEdge, 0));
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so without the
    // -1 the right and bottom edges would fall outside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void MessageBox::keyPressEvent(QKeyEvent* e) {
    // Default buttons react to Return only inside a QDialog. This is a plain QWidget, so it
    // handles both Enter keys itself when the button has not taken them.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        PushButton1_Action();
        return;
    }
    QWidget::keyPressEvent(e);
}

MessageBox* wCurrentColorMsg(const state::SharedState& globals) { return accessor(BoxKind::CurrentColor, globals); }
MessageBox* wLighterMsg(const state::SharedState& globals) { return accessor(BoxKind::Lighter, globals); }
MessageBox* wDarkerMsg(const state::SharedState& globals) { return accessor(BoxKind::Darker, globals); }
MessageBox* wPrintMsg(const state::SharedState& globals) { return accessor(BoxKind::Print, globals); }
MessageBox* wPrintMsg2(const state::SharedState& globals) { return accessor(BoxKind::Print2, globals); }

MessageBox* liveMessageBox(BoxKind kind) {
    auto it = live().find(kind);
    return it == live().end() ? nullptr : it->second;
}

void showBox(MessageBox* box) {
    box->show();
    box->raise();
    box->activateWindow();
}

// Starts again from begin() each time because the destructor works on the same map. The entry is
// erased before the delete, so the destructor finds nothing to remove. The deletion is immediate:
// pointers to these boxes are invalid afterwards.
void closeAllBoxes() {
    while (!live().empty()) {
        MessageBox* b = live().begin()->second;
        live().erase(live().begin());
        delete b;
    }
}

} // namespace page
