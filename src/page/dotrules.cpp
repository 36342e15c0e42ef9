#include "page/dotrules.h"

namespace page {

DotRules::DotRules(const PagePuzzle& puzzle) : m_puzzle(puzzle) { reset(); }

void DotRules::reset() {
    m_revealed.fill(false, m_puzzle.lines.size());
    m_clickInPair = 1;
    m_complete = false;
    m_revealedCount = 0;
}

bool DotRules::reveal(int line) {
    // The pair rule is asked about the lower index before the line is looked up.
    if (!m_puzzle.lineAccepted(line))
        return false;
    if (line < 0 || line >= m_revealed.size() || m_revealed[line])
        return false;
    m_revealed[line] = true;
    ++m_revealedCount;
    return true;
}

DotRules::Click DotRules::click(int dot) {
    Click result;
    if (m_clickInPair == 1) {
        result.startedPair = true;
        m_firstDot = dot;
        m_clickInPair = 2;
    } else {
        m_secondDot = dot;
        if (dot == m_firstDot + 1 && reveal(m_firstDot))
            result.revealedLine = m_firstDot;
        else if (dot == m_firstDot - 1 && reveal(dot))
            result.revealedLine = dot;
        // A pair that revealed nothing is not finished: its second dot starts
        // the pair again, and the next click ends it.
        if (result.revealedLine >= 0)
            m_clickInPair = 1;
        else
            m_firstDot = dot;
    }
    if (m_revealedCount == linesToFinish())
        m_complete = true;
    return result;
}

} // namespace page
