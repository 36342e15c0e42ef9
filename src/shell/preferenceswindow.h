// The Preferences window: two check boxes, "Sound" and "Enable Printing", that
// switch the shared flags the moment they are clicked.
#pragma once

#include <QWidget>

class QCheckBox;

namespace widgets {
class FilledRect;
}

namespace state {
struct SharedState;
}

namespace shell {

namespace detail {
template <class W>
class LiveWindow;
}

class PreferencesWindow : public QWidget {
    Q_OBJECT
public:
    // The one live Preferences window; builds one (size, controls and
    // contents) when there is none. It does not show it.
    // The switches show and set those of state, which outlives the window.
    static PreferencesWindow* instance(detail::LiveWindow<PreferencesWindow>& live, state::SharedState& state);

    // The window's content area, under the menu bar: the controls stand on it.
    QWidget* content() const { return m_content; }
    widgets::FilledRect* redStrip() const { return m_redStrip; }
    QCheckBox* soundBox() const { return m_soundBox; }
    QCheckBox* printingBox() const { return m_printingBox; }

    // The shared font and base size on both boxes.
    void applyAppearance();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    PreferencesWindow(detail::LiveWindow<PreferencesWindow>& live, state::SharedState& state);
    void loadContents();
    void applySound();
    void applyPrinting();

    QWidget* m_content = nullptr;
    widgets::FilledRect* m_redStrip = nullptr;
    QCheckBox* m_soundBox = nullptr;
    QCheckBox* m_printingBox = nullptr;
    detail::LiveWindow<PreferencesWindow>& m_live;
    state::SharedState& m_state;
};

} // namespace shell
