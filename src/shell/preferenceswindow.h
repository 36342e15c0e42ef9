// The Preferences window: two check boxes, "Sound" and "Enable Printing", that
// switch the shared flags the moment they are clicked.
#pragma once

#include <QColor>
#include <QWidget>

class QCheckBox;

namespace page {
class FilledRect;
}

namespace shell {

class PreferencesWindow : public QWidget {
    Q_OBJECT
public:
    // The one live Preferences window; builds one (design values, controls,
    // open step) when there is none. It does not show it.
    static PreferencesWindow* wPreferences();
    static PreferencesWindow* live();

    page::FilledRect* Rectangle1() const { return m_rectangle1; }
    QCheckBox* CheckBox1() const { return m_checkBox1; }
    QCheckBox* CheckBox2() const { return m_checkBox2; }

    // The shared font and base size on both boxes.
    void mAppearanceUpdate();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    PreferencesWindow();
    void Event_Open();
    void CheckBox1_Action();
    void CheckBox2_Action();

    page::FilledRect* m_rectangle1 = nullptr;
    QCheckBox* m_checkBox1 = nullptr;
    QCheckBox* m_checkBox2 = nullptr;
};

} // namespace shell
