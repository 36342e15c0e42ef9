/*
 * Shows small frameless message boxes, laid out from a fixed table with one entry per kind, and
 * speaks their text when sound and speech are on. A box enters itself in the registry's map while
 * it is being built, and a request for a kind already there gets the same box back. Dismissing a
 * box takes it out of the map before it closes, and the registry deletes those still listed when
 * it goes. The boxes keep a reference to the registry, which therefore has to outlive them.
 */
#include "page/infobox.h"
#include "widgets/canvas.h"
#include "platform/designfaces.h"
#include "audio/sound.h"
#include "platform/windowtitle.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <map>

namespace page {

namespace {

struct BoxDesign {
    int width, height, canvasLeft;
    QRect text;
    Qt::Alignment align;
    QRect button;
    const char* label;
    const char* spoken; // null: the label's own text
};

const BoxDesign& design(BoxKind k) {
    static const std::map<BoxKind, BoxDesign> table = {
        {BoxKind::CurrentColour, {390, 142, 10, {151, 37, 214, 40}, Qt::AlignHCenter, {217, 89, 80, 27},
                                  "This circle displays the currently selected color.", nullptr}},
        {BoxKind::Lighter, {430, 141, 7, {148, 32, 276, 44}, Qt::AlignLeft, {235, 85, 80, 25},
                            "Tap the L key on your keyboard to LIGHTEN the currently selected color.", nullptr}},
        {BoxKind::Darker, {420, 142, 8, {149, 28, 264, 51}, Qt::AlignLeft, {226, 91, 80, 25},
                           "Tap the D key on your keyboard to DARKEN the currently selected color.", nullptr}},
        {BoxKind::PrintingDisabled,
         {390, 142, 7, {149, 32, 220, 44}, Qt::AlignHCenter, {216, 88, 80, 26},
          "Printing has not been enabled.  Ctrl+H for more info.",
          "Printing has not been enabled.  Press control plus H for more info."}},
        {BoxKind::PrintingUnavailable,
         {390, 142, 7, {149, 18, 220, 73}, Qt::AlignHCenter, {216, 101, 80, 26},
          "Printing is only available in coloring book mode.  Complete the dot to dot to start coloring.",
          "Printing is only available in coloring book mode."}},
    };
    // A kind without a table entry makes at() throw, so a new kind needs its row here.
    return table.at(k);
}

} // namespace

InfoBox::InfoBox(BoxKind kind, const state::SharedState& settings, InfoBoxes& boxes)
    : QWidget(nullptr, Qt::Dialog | Qt::FramelessWindowHint), m_kind(kind), m_boxes(boxes) {
    m_boxes.m_live[kind] = this; // live from the moment it exists
    setAttribute(Qt::WA_DeleteOnClose);
    // No title bar, and no title in task bars and window lists either.
    platform::setBlankTitle(this);
    const BoxDesign& d = design(kind);
    setFixedSize(d.width, d.height);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    m_canvas = new Canvas(this);
    // The canvas is given a pointer, so the picture is first copied into a member that stays with
    // the box.
    if (auto icon = settings.resources->programIcon()) {
        m_icon = *icon;
        m_canvas->setBackdrop(&m_icon);
    }
    m_canvas->setGeometry(d.canvasLeft, 7, 128, 128);

    m_text = new QLabel(this);
    QFont f = m_text->font();
    f.setPixelSize(14);
    f.setFamily(platform::kDesignFace);
    f.setBold(false);
    m_text->setFont(f);
    m_text->setGeometry(d.text);
    m_text->setAlignment(d.align | Qt::AlignTop);
    m_text->setWordWrap(true);
    m_text->setText(QString::fromLatin1(d.label));
    QPalette tp = m_text->palette();
    tp.setColor(QPalette::WindowText, Qt::black);
    m_text->setPalette(tp);

    m_button = new QPushButton(QStringLiteral("OK"), this);
    QFont bf = m_button->font();
    bf.setFamily(platform::kDesignFace);
    bf.setPixelSize(14);
    m_button->setFont(bf);
    m_button->setGeometry(d.button);
    m_button->setDefault(true);
    m_button->setAutoDefault(true);
    connect(m_button, &QPushButton::clicked, this, &InfoBox::dismiss);

    // The two centres are made to meet: on a free area of 1920 x 1080 at (0, 0), a 390 x 142 box
    // goes to (959, 539) - (194, 70) = (765, 469).
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    // Comes last because it reads the label's font and text; it also means a new box speaks before
    // it is shown.
    applySettings(settings);
}

InfoBox::~InfoBox() {
    auto it = m_boxes.m_live.find(m_kind);
    // After a dismissal a newer box of this kind may already hold the entry, so only an entry that
    // still points here is removed.
    if (it != m_boxes.m_live.end() && it->second == this)
        m_boxes.m_live.erase(it);
}

// Replaces the font family but keeps the 14-pixel size, and speaks the message on each call that
// finds sound on and speech available.
void InfoBox::applySettings(const state::SharedState& settings) {
    QFont f = m_text->font();
    f.setFamily(settings.fontFamily);
    m_text->setFont(f);
    if (settings.speechAvailable && settings.soundOn) {
        const BoxDesign& d = design(m_kind);
        // A separate wording is used where the label reads badly aloud: "Ctrl+H" is spoken as
        // "control plus H".
        QString spoken = d.spoken ? QString::fromLatin1(d.spoken) : m_text->text();
        if (const auto& speech = m_boxes.m_devices.speech)
            speech->speak(spoken, true);
    }
}

void InfoBox::dismiss() {
    // Closing deletes the box only later, from the event loop. With the entry gone first, a
    // request in between makes a new box instead of returning this one.
    m_boxes.m_live.erase(m_kind);
    close();
}

void InfoBox::paintEvent(QPaintEvent*) {
    // The box has no frame from the desktop, so it draws the thin edge of a
    // plain box itself, on its own outermost pixels: on a white page its icon,
    // text and button would otherwise float with nothing round them.
    QPainter p(this);
    p.setPen(QPen(kEdge, 0));
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so a 390-pixel
    // box needs a 389-pixel rectangle to keep its right edge visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void InfoBox::keyPressEvent(QKeyEvent* e) {
    // A plain QWidget does not press its default button on Return as a QDialog would, so both
    // Enter keys are handled here.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(e);
}

InfoBoxes::~InfoBoxes() {
    closeAll();
}

// A box that is already live comes back as it is, without the settings being applied again; a new
// one registers itself in its constructor.
InfoBox* InfoBoxes::box(BoxKind kind, const state::SharedState& settings) {
    if (auto* b = live(kind))
        return b;
    return new InfoBox(kind, settings, *this);
}

InfoBox* InfoBoxes::live(BoxKind kind) const {
    auto it = m_live.find(kind);
    return it == m_live.end() ? nullptr : it->second;
}

void showBox(InfoBox* box) {
    box->show();
    box->raise();
    box->activateWindow();
}

void InfoBoxes::closeAll() {
    // The entry goes before the box, so the box's destructor finds nothing to erase, and begin()
    // is read afresh each round because the map has changed.
    while (!m_live.empty()) {
        InfoBox* b = m_live.begin()->second;
        m_live.erase(m_live.begin());
        delete b;
    }
}

} // namespace page
