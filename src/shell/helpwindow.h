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

    QTextEdit* EditField1() const { return editField1_; }
    page::StaticText* StaticText1() const { return staticText1_; }
    page::StaticText* StaticText2() const { return topics_[0]; }
    page::StaticText* StaticText3() const { return topics_[1]; }
    page::StaticText* StaticText4() const { return topics_[2]; }
    page::StaticText* StaticText5() const { return topics_[3]; }
    page::StaticText* StaticText7() const { return topics_[4]; }
    page::StaticText* StaticText8() const { return topics_[5]; }
    page::StaticText* StaticText9() const { return topics_[6]; }

    // The shared font and the text sizes (base + 2 for the text and the link,
    // base for the topics), and the link's address.
    void mAppearanceUpdate();

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    HelpWindow();
    void Event_Open();
    void topicUp(int topic);
    void linkUp();

    QTextEdit* editField1_ = nullptr;
    page::StaticText* staticText1_ = nullptr;
    std::array<page::StaticText*, 7> topics_{};
};

} // namespace shell
