// The About window: the program icon, the title picture, the product title with
// its version and three lines of credits.
#pragma once

#include <QImage>
#include <QWidget>

namespace widgets {
class Canvas;
class StaticText;
} // namespace widgets

namespace state {
struct SharedState;
}

namespace shell {

class AboutWindow : public QWidget {
    Q_OBJECT
public:
    // The window, its controls and their contents, not yet shown. Its
    // pictures and font come from state, which outlives the window.
    explicit AboutWindow(const state::SharedState& state);

    // The window's content area, under the menu bar: the controls stand on it.
    QWidget* content() const { return m_content; }
    widgets::StaticText* illustratedByLabel() const { return m_illustratedByLabel; }
    widgets::StaticText* copyrightLabel() const { return m_copyrightLabel; }
    widgets::Canvas* iconCanvas() const { return m_iconCanvas; }
    widgets::Canvas* titleCanvas() const { return m_titleCanvas; }
    widgets::StaticText* titleLabel() const { return m_titleLabel; }
    widgets::StaticText* developedByLabel() const { return m_developedByLabel; }

protected:
    // The shared font; base size for the credits, base + 4 for the title.
    void applyAppearance();

private:
    void loadContents();

    QWidget* m_content = nullptr;
    widgets::StaticText* m_illustratedByLabel = nullptr;
    widgets::StaticText* m_copyrightLabel = nullptr;
    widgets::Canvas* m_iconCanvas = nullptr;
    widgets::Canvas* m_titleCanvas = nullptr;
    widgets::StaticText* m_titleLabel = nullptr;
    widgets::StaticText* m_developedByLabel = nullptr;
    // The canvases show these; they share the pixels of the held resources.
    QImage m_icon, m_title;
    const state::SharedState& m_state;
};

} // namespace shell
