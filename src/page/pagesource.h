// Where the pages' puzzles come from: the data compiled into the program, each
// page parsed on first use and held for as long as the source lives.
#pragma once

#include "page/pagepuzzle.h"

#include <map>
#include <memory>
#include <set>

namespace page {

class PageSource {
public:
    // The book's pages as the program holds them.
    PageSource() = default;
    // The same, less the given pages: a build that lacks their data.
    explicit PageSource(std::set<int> missing) : m_missing(std::move(missing)) {}

    // The puzzle of a page, or null when the program has no data for it.
    const PagePuzzle* puzzle(int page) const;
    // Whether the program holds the puzzle data of a page.
    bool has(int page) const { return puzzle(page) != nullptr; }
    // What the user is told when a page the program has no data for is asked for.
    static QString missingPageMessage(int page);

private:
    std::set<int> m_missing;
    // Parsed on demand: a lookup is a read as far as the caller can tell.
    mutable std::map<int, std::unique_ptr<PagePuzzle>> m_parsed;
};

} // namespace page
