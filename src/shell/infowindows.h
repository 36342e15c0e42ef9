// The windows opened from the Help menu: Help, About, Preferences and the Index
// of puzzles. Each function returns the one live window of its kind, building it
// when there is none; the caller shows it. The window classes themselves are in
// helpwindow.h, aboutwindow.h, preferenceswindow.h and indexwindow.h.
#pragma once

class QWidget;

namespace shell {

QWidget* helpWindow();
QWidget* aboutWindow();
QWidget* preferencesWindow();
QWidget* indexWindow();

// Closes every live one of these windows (end of a test run).
void closeInfoWindows();

} // namespace shell
