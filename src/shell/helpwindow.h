// The Help window: topic labels on the left, the chosen topic's text on the
// right, and a link to the product web page under it.
#pragma once

#include <QWidget>
#include <array>

class QTextEdit;
namespace page {
class StaticText;
}

namespace shell {

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    // The one live Help window; builds one (design values, controls, open step)
    // when there is none. It does not show it.
    static HelpWindow* wHelp();
    // The live window, or null; builds nothing.
    static HelpWindow* live();

    QTextEdit* EditField1() const { return m_editField1; }
    page::StaticText* StaticText1() const { return m_staticText1; }
    page::StaticText* StaticText2() const { return m_topics[0]; }
    page::StaticText* StaticText3() const { return m_topics[1]; }
    page::StaticText* StaticText4() const { return m_topics[2]; }
    page::StaticText* StaticText5() const { return m_topics[3]; }
    page::StaticText* StaticText7() const { return m_topics[4]; }
    page::StaticText* StaticText8() const { return m_topics[5]; }
    page::StaticText* StaticText9() const { return m_topics[6]; }

    // The shared font and the text sizes (base + 2 for the text and the link,
    // base for the topics), and the link's address.
    void mAppearanceUpdate();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    HelpWindow();
    void Event_Open();
    void topicUp(int topic);
    void linkUp();

    QTextEdit* m_editField1 = nullptr;
    page::StaticText* m_staticText1 = nullptr;
    std::array<page::StaticText*, 7> m_topics{};
};

} // namespace shell
