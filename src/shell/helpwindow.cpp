#include "shell/helpwindow.h"

#include "page/controls.h"
#include "platform/services.h"
#include "shell/globals.h"
#include "shell/infowindowsupport.h"
#include "shell/resources.h"

#include <QTextEdit>
#include <QUrl>

namespace shell {

namespace {

detail::LiveWindow<HelpWindow>& liveHelp() {
    static detail::LiveWindow<HelpWindow> w;
    return w;
}

struct Topic {
    const char* name;
    int top;
    const char* caption;
    QString (*text)();
};

// The topics from top to bottom. There is no topic between "Frequently Asked
// Questions" and "Support": the gap in the column is meant.
const std::array<Topic, 7> kTopics = {{
    {"StaticText2", 32, "General Information", &resources::ReadMeFirstMac1},
    {"StaticText3", 62, "System Requirements", &resources::ReadMeFirstMac2},
    {"StaticText4", 92, "What's new in this version?", &resources::ReadMeFirstMac3},
    {"StaticText5", 122, "Frequently Asked Questions", &resources::ReadMeFirstMac4},
    {"StaticText7", 207, "Support", &resources::ReadMeFirstMac6},
    {"StaticText8", 237, "Use and Distribution", &resources::ReadMeFirst7},
    {"StaticText9", 267, "Other Titles", &resources::ReadMeFirstMac8},
}};

page::StaticText* makeLabel(QWidget* parent, const char* name, const QRect& geometry, const QString& text,
                            const QColor& colour, Qt::Alignment align) {
    auto* label = new page::StaticText(parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(detail::designFont(label->font(), 12, false, true));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
    label->setAlignment(align | Qt::AlignTop);
    label->setGeometry(geometry);
    label->setText(text);
    // The labels are links: the pointing hand while the mouse is over one.
    QObject::connect(label, &page::StaticText::hoverEntered, label,
                     [label] { label->setCursor(Qt::PointingHandCursor); });
    QObject::connect(label, &page::StaticText::hoverLeft, label, [label] { label->setCursor(Qt::ArrowCursor); });
    return label;
}

} // namespace

HelpWindow* HelpWindow::live() { return liveHelp().get(); }

HelpWindow* HelpWindow::wHelp() {
    if (HelpWindow* w = live())
        return w;
    auto* w = new HelpWindow;
    w->Event_Open();
    return w;
}

HelpWindow::HelpWindow() : QWidget(nullptr, detail::kInfoWindowFlags) {
    liveHelp().set(this); // live before the open step runs
    detail::setUpInfoWindow(this, QStringLiteral("Help"), 700, 500);
    detail::setWhiteBackground(this);

    m_editField1 = new QTextEdit(this);
    m_editField1->setObjectName(QStringLiteral("EditField1"));
    m_editField1->setFont(detail::designFont(m_editField1->font(), 12));
    m_editField1->setReadOnly(true);
    m_editField1->setFrameShape(QFrame::StyledPanel);
    m_editField1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_editField1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editField1->setAcceptRichText(true);
    m_editField1->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_editField1->setTabChangesFocus(true);
    QPalette pal = m_editField1->palette();
    pal.setColor(QPalette::Text, Qt::black);
    pal.setColor(QPalette::Base, Qt::white);
    m_editField1->setPalette(pal);
    m_editField1->setGeometry(201, 8, 493, 461);
    m_editField1->clear();

    m_staticText1 = makeLabel(this, "StaticText1", QRect(201, 473, 493, 20), QStringLiteral("-"), QColor(255, 0, 0),
                             Qt::AlignHCenter);
    connect(m_staticText1, &page::StaticText::released, this, [this](int, int) { linkUp(); });

    for (size_t i = 0; i < kTopics.size(); ++i) {
        const Topic& t = kTopics[i];
        m_topics[i] = makeLabel(this, t.name, QRect(20, t.top, 175, 20), QLatin1String(t.caption), QColor(0, 0, 255),
                               Qt::AlignLeft);
        connect(m_topics[i], &page::StaticText::released, this, [this, i](int, int) { topicUp(int(i)); });
    }
}

void HelpWindow::closeEvent(QCloseEvent* e) {
    QWidget::closeEvent(e);
    liveHelp().closed(e, this);
}

void HelpWindow::Event_Open() {
    mAppearanceUpdate();
    m_editField1->setPlainText(resources::ReadMeFirst0());
    m_editField1->update();
}

void HelpWindow::mAppearanceUpdate() {
    const QString font = mGlobals.sTheFont;
    const int base = mGlobals.iTheFontSize;
    QFont f = m_editField1->font();
    f.setFamily(font);
    f.setPixelSize(std::max(1, base + 2));
    m_editField1->setFont(f);
    m_staticText1->setFontName(font);
    m_staticText1->setTextSize(base + 2);
    for (page::StaticText* label : m_topics) {
        label->setFontName(font);
        label->setTextSize(base);
    }
    m_staticText1->setText(QStringLiteral(VELK_HOME_PAGE));
}

void HelpWindow::topicUp(int topic) {
    m_editField1->setPlainText(kTopics[size_t(topic)].text());
    m_editField1->update();
}

void HelpWindow::linkUp() {
    // Fire and forget: the browser's outcome is not ours to wait for.
    if (const auto& open = platform::services().openUrl)
        open(QUrl(QStringLiteral(VELK_HOME_PAGE)));
}

} // namespace shell
