/*
 * Lays out the Help window's text view, link and topic labels at fixed places and fills them from
 * the shared state. Each row of a table pairs a label with the resources method that returns its
 * text. A label's released signal passes its row number to showTopic, which replaces the contents
 * of the one text view. Construction ends with the welcome text, and the link goes out through the
 * callback the window was given.
 */
#include "shell/helpwindow.h"

#include "widgets/statictext.h"
#include "platform/screenplacement.h"
#include "shell/infowindowsupport.h"
#include "state/sharedstate.h"
#include "state/resources.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTextEdit>
#include <QUrl>

namespace shell {

namespace {

struct Topic {
    const char* name;
    int top;
    const char* caption;
    // A pointer to a member function, called when the topic is chosen, so the text is fetched at
    // each click and not kept here.
    QString (state::Resources::*text)();
};

// The topics from top to bottom. There is no topic between "Frequently Asked
// Questions" and "Support": the gap in the column is meant.
const std::array<Topic, 7> kTopics = {{
    {"generalInformationTopic", 32, "General Information", &state::Resources::generalInformationText},
    {"systemRequirementsTopic", 62, "System Requirements", &state::Resources::systemRequirementsText},
    {"whatsNewTopic", 92, "What's new in this version?", &state::Resources::whatsNewText},
    {"faqTopic", 122, "Frequently Asked Questions", &state::Resources::frequentlyAskedQuestionsText},
    {"supportTopic", 207, "Support", &state::Resources::supportText},
    {"useAndDistributionTopic", 237, "Use and Distribution", &state::Resources::useAndDistributionText},
    {"otherTitlesTopic", 267, "Other Titles", &state::Resources::otherTitlesText},
}};

// align gives the horizontal part only; the top alignment is added here. The label belongs to
// parent, and as the context of its own connections it ends them when it goes.
widgets::StaticText* makeLabel(QWidget* parent, const char* name, const QRect& geometry, const QString& text,
                            const QColor& colour, Qt::Alignment align) {
    auto* label = new widgets::StaticText(parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(detail::designFont(label->font(), 12, false, true));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
    label->setAlignment(align | Qt::AlignTop);
    label->setGeometry(geometry);
    label->setText(text);
    // The labels are links: the pointing hand while the mouse is over one.
    QObject::connect(label, &widgets::StaticText::hoverEntered, label,
                     [label] { label->setCursor(Qt::PointingHandCursor); });
    QObject::connect(label, &widgets::StaticText::hoverLeft, label, [label] { label->setCursor(Qt::ArrowCursor); });
    return label;
}

} // namespace

HelpWindow::HelpWindow(const state::SharedState& state, std::function<void(const QUrl&)> openUrl)
    : QWidget(nullptr, detail::kInfoWindowFlags), m_state(state), m_openUrl(std::move(openUrl)) {
    // The geometry below is measured in this 700 by 500 area: the text view reaches x = 201 + 493
    // = 694, 6 pixels short of the right edge.
    m_content = detail::setUpInfoWindow(this, QStringLiteral("Help"), 700, 500);
    detail::setWhiteBackground(m_content);

    m_textView = new QTextEdit(m_content);
    m_textView->setObjectName(QStringLiteral("textView"));
    m_textView->setFont(detail::designFont(m_textView->font(), 12));
    m_textView->setReadOnly(true);
    m_textView->setFrameShape(QFrame::StyledPanel);
    m_textView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_textView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textView->setAcceptRichText(true);
    m_textView->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_textView->setTabChangesFocus(true);
    QPalette pal = m_textView->palette();
    pal.setColor(QPalette::Text, Qt::black);
    pal.setColor(QPalette::Base, Qt::white);
    m_textView->setPalette(pal);
    m_textView->setGeometry(201, 8, 493, 461);
    m_textView->clear();

    // The dash stands only until applyAppearance, called through loadContents, sets the address.
    m_homePageLink = makeLabel(m_content, "homePageLink", QRect(201, 473, 493, 20), QStringLiteral("-"),
                               QColor(255, 0, 0), Qt::AlignHCenter);
    connect(m_homePageLink, &widgets::StaticText::released, this, [this](int, int) { openHomePage(); });

    for (size_t i = 0; i < kTopics.size(); ++i) {
        const Topic& t = kTopics[i];
        m_topics[i] = makeLabel(m_content, t.name, QRect(20, t.top, 175, 20), QLatin1String(t.caption),
                                QColor(0, 0, 255), Qt::AlignLeft);
        // i is captured by value, since the loop variable is gone by the time a label is released.
        connect(m_topics[i], &widgets::StaticText::released, this, [this, i](int, int) { showTopic(int(i)); });
    }
    // Last, because applyAppearance goes through the view, the link and every topic label, which
    // are null until made.
    loadContents();
}

void HelpWindow::loadContents() {
    applyAppearance();
    m_textView->setPlainText(m_state.resources->welcomeText());
    m_textView->update();
}

void HelpWindow::applyAppearance() {
    const QString font = m_state.fontFamily;
    const int base = m_state.fontSize;
    QFont f = m_textView->font();
    f.setFamily(font);
    // QFont takes only pixel sizes above zero: a base of 12 gives 14, and a base of -2 or less is
    // held at 1.
    f.setPixelSize(std::max(1, base + 2));
    m_textView->setFont(f);
    m_homePageLink->setFontName(font);
    m_homePageLink->setTextSize(base + 2);
    for (widgets::StaticText* label : m_topics) {
        label->setFontName(font);
        label->setTextSize(base);
    }
    m_homePageLink->setText(QStringLiteral(VELK_HOME_PAGE));
}

void HelpWindow::showTopic(int topic) {
    // The unary star binds tighter than .*, so resources is dereferenced first and the row's
    // method is called on it. topic indexes the table unchecked; the connections pass 0 to 6.
    m_textView->setPlainText((*m_state.resources.*kTopics[size_t(topic)].text)());
    m_textView->update();
}

// An empty std::function would throw when called, so without a callback the click does nothing.
void HelpWindow::openHomePage() {
    // Fire and forget: the browser's outcome is not ours to wait for.
    if (m_openUrl)
        m_openUrl(QUrl(QStringLiteral(VELK_HOME_PAGE)));
}

void HelpWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Where the platform puts it, unless that leaves part of it off the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // frameGeometry counts the title bar and borders too, so they must also lie inside the
        // area for the window to stay put.
        if (!area.contains(frameGeometry()))
            move(platform::fitIntoArea(frameGeometry(), area));
    }
}

} // namespace shell
