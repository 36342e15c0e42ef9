#include "shell/pageregistry.h"
#include "page/pagepuzzle.h"
#include "page/pagewindow.h"
#include "platform/services.h"
#include "shell/shellstate.h"

namespace shell {

PageRegistry::PageRegistry(ShellState& state, page::InfoBoxes& boxes, std::function<void(QMainWindow*)> addMenuBar)
    : m_state(state), m_boxes(boxes), m_addMenuBar(std::move(addMenuBar)) {}

PageRegistry::~PageRegistry() {
    // The windows may outlive the registry (their deletes are deferred); they
    // must no longer report to it.
    for (const auto& [n, w] : m_windows) {
        QObject::disconnect(w, &page::PageWindow::pageClosed, nullptr, nullptr);
        QObject::disconnect(w, &page::PageWindow::openPageRequested, nullptr, nullptr);
    }
}

void PageRegistry::openPage(int n) {
    if (n < 1 || n > 100) {
        platform::services().messageBox(QStringLiteral("Error OnOpen") + QString::number(n));
        return;
    }
    if (m_state.pages->refuseMissing(n))
        return;
    page::PageWindow* w = pageWindow(n);
    w->show();
    w->raise();
    w->activateWindow();
}

void PageRegistry::closePage(int n) {
    if (n < 1 || n > 100) {
        platform::services().messageBox(QStringLiteral("Error OnClose") + QString::number(n));
        return;
    }
    if (page::PageWindow* w = pageWindow(n))
        w->closePage();
}

page::PageWindow* PageRegistry::liveWindow(int n) const {
    auto it = m_windows.find(n);
    return it == m_windows.end() ? nullptr : it->second;
}

page::PageWindow* PageRegistry::pageWindow(int n) {
    if (auto* w = liveWindow(n))
        return w;
    const page::PagePuzzle* puzzle = m_state.pages->puzzle(n);
    if (!puzzle)
        return nullptr;
    // The window counts as live from the moment it exists, before its open steps.
    auto* w = new page::PageWindow(*puzzle, m_state, *m_state.pages, m_boxes);
    m_windows[n] = w;
    QObject::connect(w, &page::PageWindow::pageClosed, [this, w] { forget(w); });
    // A page turns by closing itself and asking for the new page by number.
    QObject::connect(w, &page::PageWindow::openPageRequested, [this](int page) { openPage(page); });
    // The run cannot go on without the page's pictures: the message, then the end.
    QObject::connect(w, &page::PageWindow::fatalError, [](const QString& message) {
        platform::services().messageBox(message);
        platform::services().endRun(1);
    });
    if (m_addMenuBar)
        m_addMenuBar(w);
    w->build();
    return w;
}

bool PageRegistry::pageTurnPending() const {
    for (const auto& [n, w] : m_windows)
        if (w->waitingForRandomSound())
            return true;
    return false;
}

void PageRegistry::forget(page::PageWindow* w) {
    for (auto it = m_windows.begin(); it != m_windows.end(); ++it) {
        if (it->second == w) {
            m_windows.erase(it);
            return;
        }
    }
}

void PageRegistry::closeAll() {
    while (!m_windows.empty())
        m_windows.begin()->second->closePage();
}

} // namespace shell
