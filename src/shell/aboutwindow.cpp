#include "shell/aboutwindow.h"

#include "page/controls.h"
#include "shell/globals.h"
#include "shell/infowindowsupport.h"
#include "state/resources.h"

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

    stIllustratedBy_ = makeLabel(this, "stIllustratedBy", QRect(20, 166, 496, 20), 12, false,
                                 QStringLiteral("Illustrated by"));
    stCopyright_ = makeLabel(this, "stCopyright", QRect(20, 190, 510, 20), 12, false, QStringLiteral("Copyright"));

    // The pictures are looked for again for every new window while they are missing.
    if (auto icon = state::resources::ddicon())
        icon_ = *icon;
    canvas1_ = makeCanvas(this, "Canvas1", icon_.isNull() ? nullptr : &icon_, QRect(10, 5, 128, 128));
    if (auto title = state::resources::TarrowbyTitle())
        title_ = *title;
    canvas2_ = makeCanvas(this, "Canvas2", title_.isNull() ? nullptr : &title_, QRect(142, 6, 374, 58));

    stTitle_ = makeLabel(this, "stTitle", QRect(157, 69, 379, 40), 16, true, QStringLiteral("Velk Dottaroo vX.X"));
    stDevelopedBy_ = makeLabel(this, "stDevelopedBy", QRect(19, 142, 511, 20), 12, false,
                               QStringLiteral("Developed by"));
}

void AboutWindow::closeEvent(QCloseEvent* e) {
    QWidget::closeEvent(e);
    liveAbout().closed(e, this);
}

void AboutWindow::Event_Open() {
    mAppearanceUpdate();
    stDevelopedBy_->setText(QStringLiteral("Developed by the Velk Dottaroo project"));
    stIllustratedBy_->setText(QStringLiteral("Pictures drawn by the Velk Dottaroo project"));
    stCopyright_->setText(QStringLiteral("Copyright \u00A9 2026 the Velk Dottaroo project. Free to use and to share."));
    stTitle_->setText(QStringLiteral("Velk Dottaroo v1.5"));
}

void AboutWindow::mAppearanceUpdate() {
    const QString font = mGlobals.sTheFont;
    const int base = mGlobals.iTheFontSize;
    for (page::StaticText* label : {stDevelopedBy_, stIllustratedBy_, stCopyright_}) {
        label->setFontName(font);
        label->setTextSize(base);
    }
    stTitle_->setFontName(font);
    stTitle_->setTextSize(base + 4);
}

} // namespace shell
