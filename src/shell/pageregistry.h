// The live page windows: at most one per page.
#pragma once

#include <functional>

class QMainWindow;

namespace page {
class PageWindow;
}

namespace shell {

// How each page window built from now on gets its menu bar: the application
// sets it for as long as it lives. Without it a page window has no menu bar.
void setMenuBarMaker(std::function<void(QMainWindow*)> addMenuBar);

// The live window of page n, or null.
page::PageWindow* liveWindow(int page);
// The window of page n: the live window, or a newly built one (null when
// the program has no data for the page).
page::PageWindow* pageWindow(int page);
// True while a page waits for its random sound before it turns.
bool pageTurnPending();
// Number of live page windows.
int liveWindowCount();
// Forgets a page window once it has closed (on its pageClosed signal).
void forgetWindow(page::PageWindow* w);
// Closes every live page window (end of a test run).
void closeAllPages();

} // namespace shell
