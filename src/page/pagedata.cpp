/*
 * Hands out page puzzles parsed from the embedded JSON resources and decides whether a page can be
 * opened. Lookups share one cache that lasts until the program ends, so returned pointers stay
 * valid, and pageAvailable asks the set of withheld pages before it.
 */
#include "page/pagepuzzle.h"
#include "platform/services.h"

#include <QFile>
#include <map>
#include <memory>
#include <set>

namespace page {

const PagePuzzle* puzzleForPage(int page) {
    static std::map<int, std::unique_ptr<PagePuzzle>> cache;
    if (page < 1 || page > 100)
        return nullptr;
    auto it = cache.find(page);
    if (it != cache.end())
        return it->second.get();
    std::unique_ptr<PagePuzzle> result;
    QFile f(QStringLiteral(":/pages/page-%1.json").arg(page, 3, 10, QLatin1Char('0')));
    if (f.open(QIODevice::ReadOnly)) {
        if (auto p = parsePuzzle(f.readAll()); p && p->page == page)
            result = std::make_unique<PagePuzzle>(std::move(*p));
    }
    const PagePuzzle* raw = result.get();
    // A page that failed to load is stored as null too, so its file is not read again on the next
    // lookup.
    cache[page] = std::move(result);
    return raw;
}

namespace {
std::set<int>& withheldPages() {
    static std::set<int> pages;
    return pages;
}
} // namespace

void withholdPageForTests(int page, bool withheld) {
    if (withheld)
        withheldPages().insert(page);
    else
        withheldPages().erase(page);
}

bool pageAvailable(int page) {
    return !withheldPages().count(page) && puzzleForPage(page) != nullptr;
}

bool refuseMissingPage(int page) {
    if (pageAvailable(page))
        return false;
    platform::services().messageBox(QStringLiteral("Page %1 is not in this book yet.").arg(page));
    return true;
}

} // namespace page
