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

    page::StaticText* stIllustratedBy() const { return m_stIllustratedBy; }
    page::StaticText* stCopyright() const { return m_stCopyright; }
    page::Canvas* iconCanvas() const { return m_iconCanvas; }
    page::Canvas* titleCanvas() const { return m_titleCanvas; }
    page::StaticText* stTitle() const { return m_stTitle; }
    page::StaticText* stDevelopedBy() const { return m_stDevelopedBy; }

protected:
    void closeEvent(QCloseEvent* e) override;
    // The shared font; base size for the credits, base + 4 for the title.
    void mAppearanceUpdate();

private:
    AboutWindow();
    void Event_Open();

    page::StaticText* m_stIllustratedBy = nullptr;
    page::StaticText* m_stCopyright = nullptr;
    page::Canvas* m_iconCanvas = nullptr;
    page::Canvas* m_titleCanvas = nullptr;
    page::StaticText* m_stTitle = nullptr;
    page::StaticText* m_stDevelopedBy = nullptr;
    // The canvases show these; they share the pixels of the held resources.
    QImage m_icon, m_title;
};

} // namespace shell
