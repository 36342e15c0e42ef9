// The Help window: topic labels on the left, the chosen topic's text on the
// right, and a link to the product web page under it.
#pragma once

#include <QWidget>
#include <functional>
#include <array>

class QTextEdit;
class QUrl;
namespace widgets {
class StaticText;
}

namespace state {
struct SharedState;
}

namespace shell {

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    // The window, its controls and their contents, not yet shown. Its texts
    // and font come from state; openUrl opens the home page. state outlives
    // the window.
    HelpWindow(const state::SharedState& state, std::function<void(const QUrl&)> openUrl);

    // The window's content area, under the menu bar: the controls stand on it.
    QWidget* content() const { return m_content; }
    QTextEdit* textView() const { return m_textView; }
    widgets::StaticText* homePageLink() const { return m_homePageLink; }
    // The topics from top to bottom, 0 .. 6.
    widgets::StaticText* topicLabel(int i) const { return m_topics.at(size_t(i)); }

    // The shared font and the text sizes (base + 2 for the text and the link,
    // base for the topics), and the link's address.
    void applyAppearance();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void loadContents();
    void showTopic(int topic);
    void openHomePage();

    QWidget* m_content = nullptr;
    QTextEdit* m_textView = nullptr;
    widgets::StaticText* m_homePageLink = nullptr;
    std::array<widgets::StaticText*, 7> m_topics{};
    const state::SharedState& m_state;
    std::function<void(const QUrl&)> m_openUrl;
};

} // namespace shell
