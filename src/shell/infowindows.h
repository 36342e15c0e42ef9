// The windows opened from the Help menu: Help, About, Preferences and the Index
// of puzzles, at most one live window of each. The application holds the one
// set. Each getter returns the live window of its kind, building it when there
// is none; the caller shows it. The window classes themselves are in
// helpwindow.h, aboutwindow.h, preferenceswindow.h and indexwindow.h, and know
// nothing of this rule.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class QMenuBar;

namespace page {
struct Devices;
}
namespace state {
struct SharedState;
}

namespace shell {

namespace detail {

// The live window of a kind. It is given up as soon as the window closes,
// before its deferred delete has run, so that a request right after a close
// builds a fresh window instead of handing out the dying one.
class LiveWindow : public QObject {
public:
    QWidget* window() const { return m_window.data(); }
    // w is the live window from now until it closes.
    void hold(QWidget* w);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QPointer<QWidget> m_window;
};

} // namespace detail

class AboutWindow;
class HelpWindow;
class IndexWindow;
class PreferencesWindow;

class InfoWindows {
public:
    // The windows show and set state; the Help window opens its link with
    // the devices. Both outlive the windows. newMenuBar makes each window the
    // bar of the program's menus that it shows above its content.
    InfoWindows(state::SharedState& state, const page::Devices& devices,
                std::function<QMenuBar*(QWidget* window)> newMenuBar)
        : m_state(state), m_devices(devices), m_newMenuBar(std::move(newMenuBar)) {}
    ~InfoWindows();
    InfoWindows(const InfoWindows&) = delete;
    InfoWindows& operator=(const InfoWindows&) = delete;

    HelpWindow* help();
    AboutWindow* about();
    PreferencesWindow* preferences();
    IndexWindow* index();

    // Closes every live one of these windows.
    void closeAll();

private:
    // The live window in live, or one built by build, given the program's
    // menu bar and held there.
    template <class W, class Build>
    W* liveOrBuilt(detail::LiveWindow& live, Build build);

    state::SharedState& m_state;
    const page::Devices& m_devices;
    std::function<QMenuBar*(QWidget*)> m_newMenuBar;
    detail::LiveWindow m_help;
    detail::LiveWindow m_about;
    detail::LiveWindow m_preferences;
    detail::LiveWindow m_index;
};

} // namespace shell
