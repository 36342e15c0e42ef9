// The windows opened from the Help menu: Help, About, Preferences and the Index
// of puzzles, at most one live window of each. The application holds the one
// set. Each getter returns the live window of its kind, building it when there
// is none; the caller shows it. The window classes themselves are in
// helpwindow.h, aboutwindow.h, preferenceswindow.h and indexwindow.h.
#pragma once

#include "shell/infowindowsupport.h"

#include <functional>

class QMenuBar;
class QWidget;

namespace platform {
struct Services;
}
namespace state {
struct SharedState;
}

namespace shell {

class AboutWindow;
class HelpWindow;
class IndexWindow;
class PreferencesWindow;

class InfoWindows {
public:
    // The windows show and set state; the Help window opens its link with
    // services. Both outlive the windows. newMenuBar makes each window the
    // bar of the program's menus that it shows above its content.
    InfoWindows(state::SharedState& state, const platform::Services& services,
                std::function<QMenuBar*(QWidget* window)> newMenuBar)
        : m_state(state), m_services(services), m_newMenuBar(std::move(newMenuBar)) {}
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
    state::SharedState& m_state;
    const platform::Services& m_services;
    std::function<QMenuBar*(QWidget*)> m_newMenuBar;
    detail::LiveWindow<HelpWindow> m_help;
    detail::LiveWindow<AboutWindow> m_about;
    detail::LiveWindow<PreferencesWindow> m_preferences;
    detail::LiveWindow<IndexWindow> m_index;
};

} // namespace shell
