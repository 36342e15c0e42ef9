// The About window: the program icon, the title picture, the product title with
// its version and three lines of credits.
#pragma once

#include <QImage>
#include <QWidget>

namespace page {
class Canvas;
class StaticText;
} // namespace page

namespace shell {

class AboutWindow : public QWidget {
    Q_OBJECT
public:
    // The one live About window; builds one (design values, controls, open step)
    // when there is none. It does not show it.
    static AboutWindow* wAbout();
    static AboutWindow* live();

    page::StaticText* stIllustratedBy() const { return stIllustratedBy_; }
    page::StaticText* stCopyright() const { return stCopyright_; }
    page::Canvas* Canvas1() const { return canvas1_; }
    page::Canvas* Canvas2() const { return canvas2_; }
    page::StaticText* stTitle() const { return stTitle_; }
    page::StaticText* stDevelopedBy() const { return stDevelopedBy_; }

protected:
    void closeEvent(QCloseEvent* e) override;
    // The shared font; base size for the credits, base + 4 for the title.
    void mAppearanceUpdate();

private:
    AboutWindow();
    void Event_Open();

    page::StaticText* stIllustratedBy_ = nullptr;
    page::StaticText* stCopyright_ = nullptr;
    page::Canvas* canvas1_ = nullptr;
    page::Canvas* canvas2_ = nullptr;
    page::StaticText* stTitle_ = nullptr;
    page::StaticText* stDevelopedBy_ = nullptr;
    // The canvases show these; they share the pixels of the held resources.
    QImage icon_, title_;
};

} // namespace shell
