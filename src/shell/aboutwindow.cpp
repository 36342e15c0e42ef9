/*
 * Builds the About window in one pass: the constructor sets up the frame and content area, then
 * places labels and picture canvases on it at fixed positions. It ends with loadContents(), which
 * applies the shared font through applyAppearance() and puts the final wording over the first
 * texts. Pictures and font are read from the shared state during construction, so a later font
 * change shows only if applyAppearance() runs again.
 */
#include "shell/aboutwindow.h"

#include "widgets/canvas.h"
#include "widgets/statictext.h"
#include "shell/infowindowsupport.h"
#include "state/sharedstate.h"
#include "state/resources.h"

namespace shell {

namespace {

// The label belongs to parent, which deletes it, so the pointer returned must not be deleted by
// the caller. The geometry is relative to parent.
widgets::StaticText* makeLabel(QWidget* parent, const char* name, const QRect& geometry, int size, bool bold,
                            const QString& text) {
    auto* label = new widgets::StaticText(parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(detail::designFont(label->font(), size, bold));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(geometry);
    label->setText(text);
    return label;
}

widgets::Canvas* makeCanvas(QWidget* parent, const char* name, const QImage* backdrop, const QRect& geometry) {
    auto* canvas = new widgets::Canvas(parent);
    canvas->setObjectName(QLatin1String(name));
    // A missing picture leaves the canvas as a blank area of the window's white.
    canvas->setBackdrop(backdrop);
    canvas->setGeometry(geometry);
    return canvas;
}

} // namespace

AboutWindow::AboutWindow(const state::SharedState& state)
    : QWidget(nullptr, detail::kInfoWindowFlags), m_state(state) {
    m_content = detail::setUpInfoWindow(this, QStringLiteral("About"), 536, 217);
    detail::centreOnMainScreen(this);
    detail::setWhiteBackground(m_content);

    m_illustratedByLabel = makeLabel(m_content, "illustratedByLabel", QRect(20, 166, 496, 20), 12, false,
                                     QStringLiteral("Illustrated by"));
    m_copyrightLabel =
        makeLabel(m_content, "copyrightLabel", QRect(20, 190, 510, 20), 12, false, QStringLiteral("Copyright"));

    // The pictures are looked for again for every new window while they are missing.
    if (auto icon = m_state.resources->programIcon())
        m_icon = *icon;
    // The canvas gets the address of the member, not of the local icon, which is gone after the if
    // statement. When no icon was found m_icon is still null, and the canvas gets nullptr instead.
    m_iconCanvas = makeCanvas(m_content, "iconCanvas", m_icon.isNull() ? nullptr : &m_icon, QRect(10, 5, 128, 128));
    if (auto title = m_state.resources->titlePicture())
        m_title = *title;
    m_titleCanvas = makeCanvas(m_content, "titleCanvas", m_title.isNull() ? nullptr : &m_title, QRect(142, 6, 374, 58));

    m_titleLabel =
        makeLabel(m_content, "titleLabel", QRect(157, 69, 379, 40), 16, true, QStringLiteral("Velk Dottaroo vX.X"));
    m_developedByLabel =
        makeLabel(m_content, "developedByLabel", QRect(19, 142, 511, 20), 12, false, QStringLiteral("Developed by"));
    loadContents();
}

// Needs all four labels to exist, so the constructor calls it last.
void AboutWindow::loadContents() {
    applyAppearance();
    m_developedByLabel->setText(QStringLiteral("Developed by the Velk Dottaroo project"));
    m_illustratedByLabel->setText(QStringLiteral("Pictures drawn by the Velk Dottaroo project"));
    m_copyrightLabel->setText(
        QStringLiteral("Copyright \u00A9 2026 the Velk Dottaroo project. Free to use and to share."));
    m_titleLabel->setText(QStringLiteral("Velk Dottaroo v1.5"));
}

void AboutWindow::applyAppearance() {
    const QString font = m_state.fontFamily;
    const int base = m_state.fontSize;
    // The title is left out of this loop because it is set larger: with a base size of 12 the
    // credits get 12 and the title 16, the sizes the constructor starts them with.
    for (widgets::StaticText* label : {m_developedByLabel, m_illustratedByLabel, m_copyrightLabel}) {
        label->setFontName(font);
        label->setTextSize(base);
    }
    m_titleLabel->setFontName(font);
    m_titleLabel->setTextSize(base + 4);
}

} // namespace shell
