// Feeds arbitrary bytes to the page data reader, and checks what it accepts
// against the promises the page window relies on when it builds a page: among
// them, no kind of element beyond the reader's limit, whatever the file asks.
#include "page/pagepuzzle.h"

#include "fuzzsupport.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <set>

namespace {


void check(const page::PagePuzzle& p) {
    require(p.dots.size() <= page::kMaxElements && p.lines.size() <= page::kMaxElements);
    for (const page::LabelArray& a : p.arrays)
        require(a.items.size() <= page::kMaxElements);
    require(p.usedDots >= 0 && p.usedDots <= p.dots.size());
    for (int i = 0; i < p.usedDots; ++i)
        require(p.dots[i].shown);
    // Every accepted pair of shown dots has its line element.
    for (int i = 0; i + 1 < p.usedDots; ++i)
        if (p.lineAccepted(i))
            require(i < p.lines.size());
    // The stack names every element exactly once, with one fixed marker.
    std::set<std::tuple<int, int, int>> seen;
    int fixed = 0;
    for (const page::ElementRef& r : p.stack) {
        switch (r.kind) {
        case page::ElementRef::Fixed:
            ++fixed;
            continue;
        case page::ElementRef::Dot:
            require(r.index >= 0 && r.index < p.dots.size());
            break;
        case page::ElementRef::Line:
            require(r.index >= 0 && r.index < p.lines.size());
            break;
        case page::ElementRef::Label:
            require(r.array >= 0 && r.array < page::kArrayCount);
            require(r.index >= 0 && r.index < p.arrays[r.array].items.size());
            break;
        case page::ElementRef::Extra:
            require(r.index >= 0 && r.index < p.extras.size());
            break;
        }
        require(seen.insert({int(r.kind), r.array, r.index}).second);
    }
    require(fixed == 1);
    qsizetype elements = p.dots.size() + p.lines.size() + p.extras.size();
    for (const page::LabelArray& a : p.arrays)
        elements += a.items.size();
    require(qsizetype(seen.size()) == elements);
    for (const page::LabelArray& a : p.arrays)
        require(a.parkLo >= 0 && (a.parkHi < a.items.size() || a.parkHi < a.parkLo));
    for (const page::RepaintRef& r : p.repaintAfterFill)
        require(r.extra || (r.array >= 0 && r.array < page::kArrayCount));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    if (auto puzzle = page::parsePuzzle(bytes, &error))
        check(*puzzle);
    else
        require(!error.isEmpty());
    return 0;
}
