// The rules of a page's dot-to-dot, without its widgets: clicks come in pairs,
// and a pair of neighbouring dots reveals the line between them, unless the
// page's data refuses that pair. The figure is complete once as many lines as
// the page asks for are revealed.
#pragma once

#include "page/pagepuzzle.h"

#include <QVector>

namespace page {

class DotRules {
public:
    explicit DotRules(const PagePuzzle& puzzle);

    // What one dot click did.
    struct Click {
        bool startedPair = false; // the click was the first of a pair
        int revealedLine = -1;    // the line it revealed, -1 for none
    };

    // Back to the page's start: no line revealed, the next click starts a pair.
    void reset();
    Click click(int dot);

    // 1 while the next dot click starts a pair, 2 while it ends one.
    int clickInPair() const { return m_clickInPair; }
    int firstDot() const { return m_firstDot; }
    int secondDot() const { return m_secondDot; }
    int revealedLineCount() const { return m_revealedCount; }
    int linesToFinish() const { return m_puzzle.target; }
    bool isLineRevealed(int line) const { return m_revealed.value(line, false); }
    // Once complete, the figure stays complete, whatever is clicked after.
    bool isComplete() const { return m_complete; }

private:
    bool reveal(int line);

    const PagePuzzle& m_puzzle;
    QVector<bool> m_revealed;
    int m_clickInPair = 1;
    int m_firstDot = 0;
    int m_secondDot = 0;
    int m_revealedCount = 0;
    bool m_complete = false;
};

} // namespace page
