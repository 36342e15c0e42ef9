#include "shell/pageregistry.h"
#include "page/pagepuzzle.h"
#include "page/pagewindow.h"
#include "platform/services.h"
#include "shell/shellstate.h"

#include <map>

namespace shell {

namespace {
std::map<int, page::PageWindow*>& windows() {
    static std::map<int, page::PageWindow*> w;
    return w;
}

std::function<void(QMainWindow*)>& menuBarMaker() {
    static std::function<void(QMainWindow*)> make;
    return make;
}
} // namespace

void setMenuBarMaker(std::function<void(QMainWindow*)> addMenuBar) {
    menuBarMaker() = std::move(addMenuBar);
}

page::PageWindow* liveWindow(int n) {
    auto it = windows().find(n);
    return it == windows().end() ? nullptr : it->second;
}

page::PageWindow* pageWindow(int n) {
    if (auto* w = liveWindow(n))
        return w;
    const page::PagePuzzle* puzzle = sharedState().pages->puzzle(n);
    if (!puzzle)
        return nullptr;
    // The window counts as live from the moment it exists, before its open steps.
    auto* w = new page::PageWindow(*puzzle, sharedState(), *sharedState().pages);
    windows()[n] = w;
    QObject::connect(w, &page::PageWindow::pageClosed, [w] { forgetWindow(w); });
    // A page turns by closing itself and asking for the new page by number.
    QObject::connect(w, &page::PageWindow::openPageRequested, [](int page) { sharedState().openPage(page); });
    // The run cannot go on without the page's pictures: the message, then the end.
    QObject::connect(w, &page::PageWindow::fatalError, [](const QString& message) {
        platform::services().messageBox(message);
        platform::services().endRun(1);
    });
    if (menuBarMaker())
        menuBarMaker()(w);
    w->build();
    return w;
}

bool pageTurnPending() {
    for (const auto& [n, w] : windows())
        if (w->waitingForRandomSound())
            return true;
    return false;
}

int liveWindowCount() {
    return int(windows().size());
}

void forgetWindow(page::PageWindow* w) {
    for (auto it = windows().begin(); it != windows().end(); ++it) {
        if (it->second == w) {
            windows().erase(it);
            return;
        }
    }
}

void closeAllPages() {
    while (!windows().empty())
        windows().begin()->second->closePage();
}

} // namespace shell
