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
    // The one live About window; builds one (size, controls and contents)
    // when there is none. It does not show it.
    static AboutWindow* instance();
    static AboutWindow* live();

    page::StaticText* illustratedByLabel() const { return m_illustratedByLabel; }
    page::StaticText* copyrightLabel() const { return m_copyrightLabel; }
    page::Canvas* iconCanvas() const { return m_iconCanvas; }
    page::Canvas* titleCanvas() const { return m_titleCanvas; }
    page::StaticText* titleLabel() const { return m_titleLabel; }
    page::StaticText* developedByLabel() const { return m_developedByLabel; }

protected:
    void closeEvent(QCloseEvent* e) override;
    // The shared font; base size for the credits, base + 4 for the title.
    void applyAppearance();

private:
    AboutWindow();
    void loadContents();

    page::StaticText* m_illustratedByLabel = nullptr;
    page::StaticText* m_copyrightLabel = nullptr;
    page::Canvas* m_iconCanvas = nullptr;
    page::Canvas* m_titleCanvas = nullptr;
    page::StaticText* m_titleLabel = nullptr;
    page::StaticText* m_developedByLabel = nullptr;
    // The canvases show these; they share the pixels of the held resources.
    QImage m_icon, m_title;
};

} // namespace shell
