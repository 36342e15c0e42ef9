#include "shell/aboutwindow.h"

#include "page/controls.h"
#include "shell/globals.h"
#include "shell/infowindowsupport.h"
#include "shell/resources.h"

namespace shell {

namespace {

detail::LiveWindow<AboutWindow>& liveAbout() {
    static detail::LiveWindow<AboutWindow> w;
    return w;
}

page::StaticText* makeLabel(QWidget* parent, const char* name, const QRect& geometry, int size, bool bold,
                            const QString& text) {
    auto* label = new page::StaticText(parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(detail::designFont(label->font(), size, bold));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(geometry);
    label->setText(text);
    return label;
}

page::Canvas* makeCanvas(QWidget* parent, const char* name, const QImage* backdrop, const QRect& geometry) {
    auto* canvas = new page::Canvas(parent);
    canvas->setObjectName(QLatin1String(name));
    // A missing picture leaves the canvas as a blank area of the window's white.
    canvas->setBackdrop(backdrop);
    canvas->setGeometry(geometry);
    return canvas;
}

} // namespace

AboutWindow* AboutWindow::live() { return liveAbout().get(); }

AboutWindow* AboutWindow::wAbout() {
    if (AboutWindow* w = live())
        return w;
    auto* w = new AboutWindow;
    w->Event_Open();
    return w;
}

AboutWindow::AboutWindow() : QWidget(nullptr, detail::kInfoWindowFlags) {
    liveAbout().set(this);
    detail::setUpInfoWindow(this, QStringLiteral("About"), 536, 217);
    detail::centreOnMainScreen(this);
    detail::setWhiteBackground(this);

    m_stIllustratedBy = makeLabel(this, "stIllustratedBy", QRect(20, 166, 496, 20), 12, false,
                                 QStringLiteral("Illustrated by"));
    m_stCopyright = makeLabel(this, "stCopyright", QRect(20, 190, 510, 20), 12, false, QStringLiteral("Copyright"));

    // The pictures are looked for again for every new window while they are missing.
    if (auto icon = resources::ddicon())
        m_icon = *icon;
    m_iconCanvas = makeCanvas(this, "Canvas1", m_icon.isNull() ? nullptr : &m_icon, QRect(10, 5, 128, 128));
    if (auto title = resources::TarrowbyTitle())
        m_title = *title;
    m_titleCanvas = makeCanvas(this, "Canvas2", m_title.isNull() ? nullptr : &m_title, QRect(142, 6, 374, 58));

    m_stTitle = makeLabel(this, "stTitle", QRect(157, 69, 379, 40), 16, true, QStringLiteral("Velk Dottaroo vX.X"));
    m_stDevelopedBy = makeLabel(this, "stDevelopedBy", QRect(19, 142, 511, 20), 12, false,
                               QStringLiteral("Developed by"));
}

void AboutWindow::closeEvent(QCloseEvent* e) {
    QWidget::closeEvent(e);
    liveAbout().closed(e, this);
}

void AboutWindow::Event_Open() {
    mAppearanceUpdate();
    m_stDevelopedBy->setText(QStringLiteral("Developed by the Velk Dottaroo project"));
    m_stIllustratedBy->setText(QStringLiteral("Pictures drawn by the Velk Dottaroo project"));
    m_stCopyright->setText(QStringLiteral("Copyright \u00A9 2026 the Velk Dottaroo project. Free to use and to share."));
    m_stTitle->setText(QStringLiteral("Velk Dottaroo v1.5"));
}

void AboutWindow::mAppearanceUpdate() {
    const QString font = mGlobals.sTheFont;
    const int base = mGlobals.iTheFontSize;
    for (page::StaticText* label : {m_stDevelopedBy, m_stIllustratedBy, m_stCopyright}) {
        label->setFontName(font);
        label->setTextSize(base);
    }
    m_stTitle->setFontName(font);
    m_stTitle->setTextSize(base + 4);
}

} // namespace shell
