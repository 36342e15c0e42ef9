#include "shell/pageregistry.h"
#include "page/devices.h"
#include "page/pagepuzzle.h"
#include "page/pagesource.h"
#include "page/pagewindow.h"
#include "state/sharedstate.h"

#include <QApplication>

namespace shell {

PageRegistry::PageRegistry(state::SharedState& state, const page::PageSource& book,
                           const page::Devices& devices, page::InfoBoxes& boxes,
                           std::function<void(QMainWindow*)> addMenuBar)
    : m_state(state), m_book(book), m_devices(devices), m_boxes(boxes), m_addMenuBar(std::move(addMenuBar)) {}

// The windows may outlive the registry (their deletes are deferred); the
// registry is the context of every connection it makes to them, so they no
// longer report to it once it is gone.
PageRegistry::~PageRegistry() = default;

void PageRegistry::openPage(int n) {
    if (n < 1 || n > 100) {
        m_devices.messageBox(QApplication::activeWindow(), QStringLiteral("Error OnOpen") + QString::number(n));
        return;
    }
    if (!m_book.has(n)) {
        m_devices.messageBox(QApplication::activeWindow(), page::PageSource::missingPageMessage(n));
        return;
    }
    page::PageWindow* w = pageWindow(n);
    // A page that could not open (its pictures are missing) has closed with the run.
    if (!w || w->isClosed())
        return;
    w->show();
    w->raise();
    w->activateWindow();
}

void PageRegistry::closePage(int n) {
    if (n < 1 || n > 100) {
        m_devices.messageBox(QApplication::activeWindow(), QStringLiteral("Error OnClose") + QString::number(n));
        return;
    }
    if (page::PageWindow* w = liveWindow(n))
        w->closePage();
}

page::PageWindow* PageRegistry::liveWindow(int n) const {
    auto it = m_windows.find(n);
    return it == m_windows.end() ? nullptr : it->second;
}

page::PageWindow* PageRegistry::pageWindow(int n) {
    if (auto* w = liveWindow(n))
        return w;
    const page::PagePuzzle* puzzle = m_book.puzzle(n);
    if (!puzzle)
        return nullptr;
    // The window counts as live from the moment it exists, before its open steps.
    auto* w = new page::PageWindow(*puzzle, m_state, m_book, m_boxes, m_devices);
    m_windows[n] = w;
    connect(w, &page::PageWindow::pageClosed, this, [this, w] { forget(w); });
    // A page turns by closing itself and asking for the new page by number.
    connect(w, &page::PageWindow::openPageRequested, this, &PageRegistry::openPage);
    // The run cannot go on without the page's pictures.
    connect(w, &page::PageWindow::fatalError, this, &PageRegistry::fatalError);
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
