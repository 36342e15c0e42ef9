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

class PreferencesWindow : public QWidget {
    Q_OBJECT
public:
    // The window, its controls and their contents, not yet shown. The
    // switches show and set those of state, which outlives the window.
    explicit PreferencesWindow(state::SharedState& state);

    // The window's content area, under the menu bar: the controls stand on it.
    QWidget* content() const { return m_content; }
    widgets::FilledRect* redStrip() const { return m_redStrip; }
    QCheckBox* soundBox() const { return m_soundBox; }
    QCheckBox* printingBox() const { return m_printingBox; }

    // The shared font and base size on both boxes.
    void applyAppearance();

private:
    void loadContents();
    void applySound();
    void applyPrinting();

    QWidget* m_content = nullptr;
    widgets::FilledRect* m_redStrip = nullptr;
    QCheckBox* m_soundBox = nullptr;
    QCheckBox* m_printingBox = nullptr;
    state::SharedState& m_state;
};

} // namespace shell
