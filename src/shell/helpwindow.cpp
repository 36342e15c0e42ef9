#include "shell/helpwindow.h"

#include "page/controls.h"
#include "platform/screenplacement.h"
#include "platform/services.h"
#include "shell/globals.h"
#include "shell/infowindowsupport.h"
#include "state/resources.h"

#include <QGuiApplication>
#include <QScreen>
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
    {"StaticText2", 32, "General Information", &state::resources::ReadMeFirstMac1},
    {"StaticText3", 62, "System Requirements", &state::resources::ReadMeFirstMac2},
    {"StaticText4", 92, "What's new in this version?", &state::resources::ReadMeFirstMac3},
    {"StaticText5", 122, "Frequently Asked Questions", &state::resources::ReadMeFirstMac4},
    {"StaticText7", 207, "Support", &state::resources::ReadMeFirstMac6},
    {"StaticText8", 237, "Use and Distribution", &state::resources::ReadMeFirst7},
    {"StaticText9", 267, "Other Titles", &state::resources::ReadMeFirstMac8},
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
    QObject::connect(label, &page::StaticText::mouseEnter, label,
                     [label] { label->setCursor(Qt::PointingHandCursor); });
    QObject::connect(label, &page::StaticText::mouseExit, label, [label] { label->setCursor(Qt::ArrowCursor); });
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

    editField1_ = new QTextEdit(this);
    editField1_->setObjectName(QStringLiteral("EditField1"));
    editField1_->setFont(detail::designFont(editField1_->font(), 12));
    editField1_->setReadOnly(true);
    editField1_->setFrameShape(QFrame::StyledPanel);
    editField1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    editField1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editField1_->setAcceptRichText(true);
    editField1_->setAttribute(Qt::WA_MacShowFocusRect, false);
    editField1_->setTabChangesFocus(true);
    QPalette pal = editField1_->palette();
    pal.setColor(QPalette::Text, Qt::black);
    pal.setColor(QPalette::Base, Qt::white);
    editField1_->setPalette(pal);
    editField1_->setGeometry(201, 8, 493, 461);
    editField1_->clear();

    staticText1_ = makeLabel(this, "StaticText1", QRect(201, 473, 493, 20), QStringLiteral("-"), QColor(255, 0, 0),
                             Qt::AlignHCenter);
    connect(staticText1_, &page::StaticText::mouseUp, this, [this](int, int) { linkUp(); });

    for (size_t i = 0; i < kTopics.size(); ++i) {
        const Topic& t = kTopics[i];
        topics_[i] = makeLabel(this, t.name, QRect(20, t.top, 175, 20), QLatin1String(t.caption), QColor(0, 0, 255),
                               Qt::AlignLeft);
        connect(topics_[i], &page::StaticText::mouseUp, this, [this, i](int, int) { topicUp(int(i)); });
    }
}

void HelpWindow::closeEvent(QCloseEvent* e) {
    QWidget::closeEvent(e);
    liveHelp().closed(e, this);
}

void HelpWindow::Event_Open() {
    mAppearanceUpdate();
    editField1_->setPlainText(state::resources::ReadMeFirst0());
    editField1_->update();
}

void HelpWindow::mAppearanceUpdate() {
    const QString font = mGlobals.sTheFont;
    const int base = mGlobals.iTheFontSize;
    QFont f = editField1_->font();
    f.setFamily(font);
    f.setPixelSize(std::max(1, base + 2));
    editField1_->setFont(f);
    staticText1_->setFontName(font);
    staticText1_->setTextSize(base + 2);
    for (page::StaticText* label : topics_) {
        label->setFontName(font);
        label->setTextSize(base);
    }
    staticText1_->setText(QStringLiteral(VELK_HOME_PAGE));
}

void HelpWindow::topicUp(int topic) {
    editField1_->setPlainText(kTopics[size_t(topic)].text());
    editField1_->update();
}

void HelpWindow::linkUp() {
    // Fire and forget: the browser's outcome is not ours to wait for.
    if (const auto& open = platform::services().openUrl)
        open(QUrl(QStringLiteral(VELK_HOME_PAGE)));
}

void HelpWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Where the platform puts it, unless that leaves part of it off the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        if (!area.contains(frameGeometry()))
            move(platform::fitIntoArea(frameGeometry(), area));
    }
}

} // namespace shell
