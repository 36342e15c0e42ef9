// The live page windows: at most one per page. The application holds the one
// registry; it opens and closes pages by number.
#pragma once

#include <QObject>
#include <functional>
#include <map>

class QMainWindow;

namespace page {
struct Devices;
class InfoBoxes;
class PageSource;
class PageWindow;
} // namespace page
namespace state {
struct SharedState;
}

namespace shell {

class PageRegistry : public QObject {
    Q_OBJECT
public:
    // The pages are built from book and share state; addMenuBar gives each
    // page window built from now on its menu bar; boxes are the small boxes
    // the pages open. All of them outlive the registry.
    PageRegistry(state::SharedState& state, const page::PageSource& book, const page::Devices& devices,
                 page::InfoBoxes& boxes, std::function<void(QMainWindow*)> addMenuBar);
    ~PageRegistry() override;

    // Shows page n, building its window when it has none.
    void openPage(int page);
    // Closes page n if it is open.
    void closePage(int page);

    // The live window of page n, or null.
    page::PageWindow* liveWindow(int page) const;
    // The window of page n: the live window, or a newly built one (null when
    // the program has no data for the page).
    page::PageWindow* pageWindow(int page);
    // True while a page waits for its random sound before it turns.
    bool pageTurnPending() const;
    int liveWindowCount() const { return int(m_windows.size()); }
    // Closes every live page window.
    void closeAll();

signals:
    // A page cannot go on: the run is to end after this message.
    void fatalError(const QString& message);

private:
    // Forgets a page window once it has closed (on its pageClosed signal).
    void forget(page::PageWindow* w);

    state::SharedState& m_state;
    const page::PageSource& m_book;
    const page::Devices& m_devices;
    page::InfoBoxes& m_boxes;
    std::function<void(QMainWindow*)> m_addMenuBar;
    std::map<int, page::PageWindow*> m_windows;
};

} // namespace shell
