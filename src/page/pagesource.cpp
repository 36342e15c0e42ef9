/*
 * Looks up a page's puzzle in the embedded resources, treating pages listed as missing as if they
 * had no data.
 */
#include "page/pagesource.h"

#include <QFile>

namespace page {

const PagePuzzle* PageSource::puzzle(int page) const {
    if (page < 1 || page > 100 || m_missing.count(page))
        return nullptr;
    auto it = m_parsed.find(page);
    if (it != m_parsed.end())
        return it->second.get();
    std::unique_ptr<PagePuzzle> result;
    // Page 7 is read from page-007.json; an absent or malformed file leaves the result null, and
    // that null is remembered too.
    QFile f(QStringLiteral(":/pages/page-%1.json").arg(page, 3, 10, QLatin1Char('0')));
    if (f.open(QIODevice::ReadOnly)) {
        if (auto p = parsePuzzle(f.readAll()); p && p->page == page)
            result = std::make_unique<PagePuzzle>(std::move(*p));
    }
    const PagePuzzle* raw = result.get();
    m_parsed[page] = std::move(result);
    return raw;
}

QString PageSource::missingPageMessage(int page) {
    return QStringLiteral("Page %1 is not in this book yet.").arg(page);
}

} // namespace page
