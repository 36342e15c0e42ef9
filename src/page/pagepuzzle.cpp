/*
 * Turns one page's JSON into a checked PagePuzzle, or into a reason why it cannot be used.
 * parsePuzzle reads the document and hands its object to parse, which fills the puzzle section by
 * section; the helpers throw Bad at the first fault and parsePuzzle catches it, so no half-filled
 * puzzle gets out. The order of the sections matters: refused pairs and dots come before lines,
 * and dots, lines, labels and extra labels all come before the stack, which refers to them by
 * index.
 */
#include "page/pagepuzzle.h"

#include <cmath>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRect>
#include <map>
#include <memory>

namespace page {

namespace {

// Carries the reason for rejecting a page from whichever helper found the fault up to parsePuzzle.
struct Bad {
    QString why;
};

// Reads an optional whole number: absent or null gives def, while a wrong type or a fraction such
// as 2.5 rejects the page instead of being rounded.
int num(const QJsonObject& o, const char* key, int def) {
    QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return def;
    if (!v.isDouble())
        throw Bad{QStringLiteral("'%1' is not a number").arg(QLatin1String(key))};
    const double d = v.toDouble();
    // Range first: converting a number beyond int's range is undefined.
    if (!(d >= -100000 && d <= 100000) || d != std::floor(d))
        throw Bad{QStringLiteral("'%1' is not a whole number").arg(QLatin1String(key))};
    return int(d);
}

int need(const QJsonObject& o, const char* key) {
    if (!o.contains(QLatin1String(key)))
        throw Bad{QStringLiteral("'%1' is missing").arg(QLatin1String(key))};
    return num(o, key, 0);
}

// An explicit parent wins; otherwise a box belongs to the canvas only if it lies wholly inside it.
// With the default canvas, which spans x 12 to 811, a dot 13 wide at x 799 ends at 811 and can go
// to the canvas, while one at x 800 goes to the window.
Parent parentOf(const QJsonObject& o, const QRect& box, const QRect& canvas) {
    QString p = o.value(QStringLiteral("parent")).toString();
    if (p == QLatin1String("window"))
        return Parent::Window;
    if (p == QLatin1String("canvas"))
        return Parent::Canvas;
    if (!p.isEmpty())
        throw Bad{QStringLiteral("unknown parent '%1'").arg(p)};
    return canvas.contains(box) ? Parent::Canvas : Parent::Window;
}

// An empty string, which is also what an absent key gives, means the caller's default; a misspelt
// word rejects the page rather than falling back to it.
Qt::Alignment alignOf(const QString& a, Qt::Alignment def) {
    if (a.isEmpty())
        return def;
    if (a == QLatin1String("center"))
        return Qt::AlignHCenter;
    if (a == QLatin1String("left"))
        return Qt::AlignLeft;
    if (a == QLatin1String("right"))
        return Qt::AlignRight;
    throw Bad{QStringLiteral("unknown alignment '%1'").arg(a)};
}

int arrayIdOf(const QString& name) {
    for (int a = 0; a < kArrayCount; ++a)
        if (arrayName(a) == name)
            return a;
    return -1;
}

// "0,1,3,2,4-11" -> {0,1,3,2,4,...,11}
QVector<int> parseIndexList(const QString& s) {
    QVector<int> out;
    for (const QString& part : s.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // With no minus sign lo and hi are the same index. A leading minus splits off an empty
        // first part, so negative numbers fail here, and with both ends at zero or above hi - lo
        // cannot overflow.
        QStringList ends = part.trimmed().split(QLatin1Char('-'));
        bool ok1 = false, ok2 = true;
        int lo = ends.value(0).toInt(&ok1);
        int hi = ends.size() == 2 ? ends[1].toInt(&ok2) : lo;
        if (!ok1 || !ok2 || ends.size() > 2 || hi < lo || hi - lo > kMaxElements)
            throw Bad{QStringLiteral("bad index list '%1'").arg(s)};
        // Counted in 64 bits: a range ending at the largest int must still end.
        for (qint64 i = lo; i <= hi; ++i)
            out << int(i);
    }
    return out;
}

// Works out the creation order of the page's elements, from the given list if there is one and
// from the default rule if not. Either way each dot, line, label and extra label ends up in the
// order exactly once, and so does FIXED: add refuses repeats, and the loops at the end add what
// was left out. On a fault p.stack stays untouched, as it is assigned last.
void buildStack(PagePuzzle& p, const QJsonArray* given) {
    QVector<ElementRef> order;
    std::set<std::tuple<int, int, int>> seen;
    bool fixedSeen = false;
    auto add = [&](ElementRef r) {
        if (r.kind == ElementRef::Fixed) {
            if (fixedSeen)
                throw Bad{QStringLiteral("FIXED appears twice in the stack")};
            fixedSeen = true;
            order << r;
            return;
        }
        auto key = std::make_tuple(int(r.kind), r.array, r.index);
        if (seen.count(key))
            throw Bad{QStringLiteral("an element appears twice in the stack")};
        seen.insert(key);
        order << r;
    };
    auto has = [&](ElementRef r) { return seen.count(std::make_tuple(int(r.kind), r.array, r.index)) > 0; };

    if (given) {
        for (const QJsonValue& v : *given) {
            QString s = v.toString().trimmed();
            if (s == QLatin1String("FIXED")) {
                add({ElementRef::Fixed, 0, 0});
                continue;
            }
            // An entry is a kind, a blank and a list, as in "dots 0,2-4", which adds dots 0, 2, 3
            // and 4. Without a blank, space is -1, left(-1) gives the whole string, and for dots,
            // lines and labels the empty list adds nothing.
            int space = s.indexOf(QLatin1Char(' '));
            QString kind = s.left(space);
            QString rest = space < 0 ? QString() : s.mid(space + 1).trimmed();
            if (kind == QLatin1String("extra")) {
                int idx = -1;
                for (int e = 0; e < p.extras.size(); ++e)
                    if (p.extras[e].name == rest)
                        idx = e;
                if (idx < 0)
                    throw Bad{QStringLiteral("stack names unknown extra label '%1'").arg(rest)};
                add({ElementRef::Extra, 0, idx});
                continue;
            }
            ElementRef::Kind k;
            int array = 0, limit;
            if (kind == QLatin1String("dot") || kind == QLatin1String("dots")) {
                k = ElementRef::Dot;
                limit = p.dots.size();
            } else if (kind == QLatin1String("line") || kind == QLatin1String("lines")) {
                k = ElementRef::Line;
                limit = p.lines.size();
            } else if ((array = arrayIdOf(kind)) >= 0 && p.arrays[array].present) {
                k = ElementRef::Label;
                limit = p.arrays[array].items.size();
            } else {
                throw Bad{QStringLiteral("bad stack entry '%1'").arg(s)};
            }
            for (int i : parseIndexList(rest)) {
                if (i < 0 || i >= limit)
                    throw Bad{QStringLiteral("stack entry '%1' is out of range").arg(s)};
                add({k, array, i});
            }
        }
        if (!fixedSeen)
            throw Bad{QStringLiteral("the stack has no FIXED marker")};
    } else {
        // Lines beneath labels beneath dots; dots 0 and 1 come last so that where
        // the first dot overlaps a later one, the first dot lies on top.
        for (int i = 0; i + 1 < p.usedDots && i < p.lines.size(); ++i)
            if (p.lineAccepted(i))
                add({ElementRef::Line, 0, i});
        for (int a = 0; a < kArrayCount; ++a)
            for (int i = 0; i < p.arrays[a].items.size(); ++i)
                if (p.arrays[a].items[i].shown)
                    add({ElementRef::Label, a, i});
        for (int e = 0; e < p.extras.size(); ++e)
            add({ElementRef::Extra, 0, e});
        for (int i = 2; i < p.usedDots; ++i)
            add({ElementRef::Dot, 0, i});
        for (int i = 0; i < std::min(2, p.usedDots); ++i)
            add({ElementRef::Dot, 0, i});
        for (int i = p.usedDots; i < p.dots.size(); ++i)
            add({ElementRef::Dot, 0, i});
        add({ElementRef::Fixed, 0, 0});
    }
    // Whatever the list leaves out is made last.
    for (int i = 0; i < p.dots.size(); ++i)
        if (!has({ElementRef::Dot, 0, i}))
            add({ElementRef::Dot, 0, i});
    for (int i = 0; i < p.lines.size(); ++i)
        if (!has({ElementRef::Line, 0, i}))
            add({ElementRef::Line, 0, i});
    for (int a = 0; a < kArrayCount; ++a)
        for (int i = 0; i < p.arrays[a].items.size(); ++i)
            if (!has({ElementRef::Label, a, i}))
                add({ElementRef::Label, a, i});
    for (int e = 0; e < p.extras.size(); ++e)
        if (!has({ElementRef::Extra, 0, e}))
            add({ElementRef::Extra, 0, e});
    p.stack = order;
}

// Fills a puzzle from the page's object and throws Bad at the first fault. page and target must be
// there; an absent list, such as dots or extraLabels, simply reads as empty.
PagePuzzle parse(const QJsonObject& o) {
    PagePuzzle p;
    p.page = need(o, "page");
    p.target = need(o, "target");
    if (o.contains(QStringLiteral("canvas"))) {
        QJsonArray c = o.value(QStringLiteral("canvas")).toArray();
        if (c.size() != 2 || !c[0].isDouble() || !c[1].isDouble())
            throw Bad{QStringLiteral("'canvas' must be [left, top]")};
        p.canvas = QPoint(c[0].toInt(), c[1].toInt());
    }
    const QRect canvasRect(p.canvas, QSize(kCanvasWidth, kCanvasHeight));
    for (const QJsonValue& v : o.value(QStringLiteral("refusedPairs")).toArray()) {
        if (!v.isDouble())
            throw Bad{QStringLiteral("'refusedPairs' must hold numbers")};
        p.refusedPairs.insert(v.toInt());
    }

    // Dots: the listed ones are shown, the rest are hidden spares off the window.
    const QJsonArray dots = o.value(QStringLiteral("dots")).toArray();
    int dotCount = num(o, "dotCount", 36);
    if (dotCount < dots.size() || dotCount > kMaxElements)
        throw Bad{QStringLiteral("'dotCount' is smaller than the dots listed")};
    p.usedDots = dots.size();
    for (int i = 0; i < dotCount; ++i) {
        DotData d;
        if (i < dots.size()) {
            QJsonObject od = dots[i].toObject();
            d.x = need(od, "x");
            d.y = need(od, "y");
            d.w = num(od, "w", 13);
            d.h = num(od, "h", 13);
            if (d.w <= 0 || d.h <= 0 || d.w > 100 || d.h > 100)
                throw Bad{QStringLiteral("dot %1 has a bad size").arg(i)};
            d.shown = true;
            d.parent = parentOf(od, QRect(d.x, d.y, d.w, d.h), canvasRect);
        } else {
            // Spares sit in rows of ten to the right of the window: the thirteenth, s = 12, lands
            // at x 1060, y 136.
            int s = i - dots.size();
            d.x = 1000 + (s % 10) * 30;
            d.y = 114 + (s / 10) * 22;
        }
        p.dots << d;
    }

    // Lines.
    int lineCount = num(o, "lineCount", 36);
    if (lineCount < 0 || lineCount > kMaxElements)
        throw Bad{QStringLiteral("bad 'lineCount'")};
    p.lines.resize(lineCount);
    for (const QJsonValue& v : o.value(QStringLiteral("lines")).toArray()) {
        QJsonObject ol = v.toObject();
        int i = need(ol, "i");
        if (i < 0 || i >= lineCount)
            throw Bad{QStringLiteral("line %1 is outside 'lineCount'").arg(i)};
        LineData& l = p.lines[i];
        if (l.given)
            throw Bad{QStringLiteral("line %1 is given twice").arg(i)};
        // Takes the ends from dots i and i + 1, which must both be in use; in a 13 by 13 box the
        // centre lies 6 units right of and below the corner.
        if (ol.value(QStringLiteral("fromDotCentres")).toBool()) {
            if (i + 1 >= p.usedDots)
                throw Bad{QStringLiteral("line %1 joins a dot that is not shown").arg(i)};
            QPoint a = p.dots[i].centre(), b = p.dots[i + 1].centre();
            l.x1 = a.x(); l.y1 = a.y(); l.x2 = b.x(); l.y2 = b.y();
        } else {
            l.x1 = need(ol, "x1"); l.y1 = need(ol, "y1");
            l.x2 = need(ol, "x2"); l.y2 = need(ol, "y2");
        }
        l.given = true;
    }
    for (int i = 0; i < lineCount; ++i) {
        LineData& l = p.lines[i];
        if (!l.given) {
            if (i + 1 < p.usedDots && p.lineAccepted(i))
                throw Bad{QStringLiteral("the line of pair %1 is missing").arg(i)};
            l.x1 = 1200; l.y1 = 20 + i * 12; l.x2 = 1300; l.y2 = 70 + i * 12;
        }
        QRect box = QRect(QPoint(std::min(l.x1, l.x2), std::min(l.y1, l.y2)),
                          QPoint(std::max(l.x1, l.x2), std::max(l.y1, l.y2)));
        l.parent = canvasRect.contains(box) ? Parent::Canvas : Parent::Window;
    }
    // The loop above stops at lineCount, so pairs beyond it are checked here. With 40 dots in use
    // and the default of 36 lines, pairs 36 to 38 must all be refused pairs or the page is
    // rejected.
    for (int i = 0; i + 1 < p.usedDots; ++i)
        if (p.lineAccepted(i) && i >= lineCount)
            throw Bad{QStringLiteral("pair %1 has no line element").arg(i)};

    // Label arrays.
    const QJsonObject labels = o.value(QStringLiteral("labels")).toObject();
    for (auto it = labels.begin(); it != labels.end(); ++it) {
        int a = arrayIdOf(it.key());
        if (a < 0)
            throw Bad{QStringLiteral("unknown label array '%1'").arg(it.key())};
        QJsonObject oa = it.value().toObject();
        LabelArray& arr = p.arrays[a];
        arr.present = true;
        int count = need(oa, "count");
        if (count < 0 || count > kMaxElements)
            throw Bad{QStringLiteral("bad count for '%1'").arg(it.key())};
        arr.createSize = num(oa, "createSize", 18);
        arr.openOffset = num(oa, "openOffset", 6);
        arr.parkLeft = num(oa, "parkLeft", a == kLetterLabels ? 12 : a == kLowerCaseLabels ? 50 : 90);
        arr.items.resize(count);
        // Every label first gets a place outside the window, hidden and tied to no dot; the items
        // below overwrite the ones they name, so unlisted labels stay as spares.
        for (int i = 0; i < count; ++i) {
            LabelData& l = arr.items[i];
            l.createSize = arr.createSize;
            l.x = 1000 + a * 100;
            l.y = 760 + (i % 10) * 22;
            l.dot = -1;
        }
        int next = 0;
        std::set<int> listed;
        for (const QJsonValue& v : oa.value(QStringLiteral("items")).toArray()) {
            QJsonObject oi = v.toObject();
            // An item without "i" follows the one before it: after an item with i = 4 the next is
            // label 5. A repeat would overwrite a label already read, so it is an error.
            int i = num(oi, "i", next);
            if (i < 0 || i >= count || listed.count(i))
                throw Bad{QStringLiteral("label %1 of '%2' is out of range or listed twice").arg(i).arg(it.key())};
            listed.insert(i);
            next = i + 1;
            LabelData& l = arr.items[i];
            l.text = oi.value(QStringLiteral("text")).toString();
            l.x = need(oi, "x");
            l.y = need(oi, "y");
            l.w = num(oi, "w", 22);
            l.h = num(oi, "h", 20);
            l.align = alignOf(oi.value(QStringLiteral("align")).toString(), Qt::AlignHCenter);
            l.shown = oi.value(QStringLiteral("shown")).toBool(true);
            l.parent = parentOf(oi, QRect(l.x, l.y, l.w, l.h), canvasRect);
            l.createSize = num(oi, "createSize", arr.createSize);
            QJsonValue dv = oi.value(QStringLiteral("dot"));
            // An absent dot means the label stands beside the dot of its own index; an explicit
            // null means no dot.
            l.dot = dv.isNull() ? -1 : num(oi, "dot", i);
        }
        // An absent park selects the whole array if any of its labels is shown. A [lo, hi] pair is
        // cut to the existing labels, so [0, 50] with 26 labels becomes 0 to 25. Any other value,
        // such as null or false, keeps the empty default range and parks nothing.
        QJsonValue park = oa.value(QStringLiteral("park"));
        if (park.isArray()) {
            QJsonArray r = park.toArray();
            if (r.size() != 2)
                throw Bad{QStringLiteral("'park' must be [lo, hi]")};
            arr.parkLo = std::max(0, r[0].toInt());
            arr.parkHi = std::min(count - 1, r[1].toInt());
        } else if (park.isUndefined()) {
            if (arr.shownArray()) {
                arr.parkLo = 0;
                arr.parkHi = count - 1;
            }
        }
    }

    for (const QJsonValue& v : o.value(QStringLiteral("extraLabels")).toArray()) {
        QJsonObject oe = v.toObject();
        ExtraLabel e;
        e.name = oe.value(QStringLiteral("name")).toString();
        e.text = oe.value(QStringLiteral("text")).toString();
        e.font = oe.value(QStringLiteral("font")).toString();
        e.x = need(oe, "x"); e.y = need(oe, "y"); e.w = need(oe, "w"); e.h = need(oe, "h");
        e.size = num(oe, "size", 18);
        e.align = alignOf(oe.value(QStringLiteral("align")).toString(), Qt::AlignLeft);
        e.parent = parentOf(oe, QRect(e.x, e.y, e.w, e.h), canvasRect);
        if (e.name.isEmpty())
            throw Bad{QStringLiteral("an extra label has no name")};
        p.extras << e;
    }

    for (const QJsonValue& v : o.value(QStringLiteral("repaintAfterFill")).toArray()) {
        QString s = v.toString().trimmed();
        RepaintRef r;
        int space = s.indexOf(QLatin1Char(' '));
        int a = arrayIdOf(space < 0 ? s : s.left(space));
        // "stNumbers 3-7" gives lo 3 and hi 7, with hi cut to the last label of the array; an
        // empty list leaves an empty range. Anything else must be the full name of an extra label.
        if (a >= 0 && space > 0 && p.arrays[a].present) {
            QVector<int> idx = parseIndexList(s.mid(space + 1));
            r.array = a;
            r.lo = idx.isEmpty() ? 0 : idx.front();
            r.hi = idx.isEmpty() ? -1 : std::min<int>(idx.back(), p.arrays[a].items.size() - 1);
        } else {
            bool found = false;
            for (const ExtraLabel& e : p.extras)
                found = found || e.name == s;
            if (!found)
                throw Bad{QStringLiteral("repaint names unknown label '%1'").arg(s)};
            r.extra = true;
            r.name = s;
        }
        p.repaintAfterFill << r;
    }

    QJsonArray stack = o.value(QStringLiteral("stack")).toArray();
    // A stack key that is present but holds no array is passed on as an empty list, which fails
    // for want of FIXED; only a missing key asks for the default order.
    buildStack(p, o.contains(QStringLiteral("stack")) ? &stack : nullptr);
    return p;
}

} // namespace

// The page data uses these names in labels, stack and repaintAfterFill alike, so changing one
// breaks the pages that use it.
QString arrayName(int id) {
    switch (id) {
    case kLetterLabels: return QStringLiteral("stLetters");
    case kLowerCaseLabels: return QStringLiteral("stLower");
    case kNumberLabels: return QStringLiteral("stNumbers");
    }
    return {};
}

bool LabelArray::shownArray() const {
    for (const LabelData& l : items)
        if (l.shown)
            return true;
    return false;
}

// A refused pair is stored under its first dot: 4 in refusedPairs refuses the line between dots 4
// and 5.
bool PagePuzzle::lineAccepted(int i) const {
    return refusedPairs.count(i) == 0;
}

// Three kinds of failure end in none: text that is not JSON, JSON that is not an object, and data
// that parse rejects. error may be null and is left alone on success.
std::optional<PagePuzzle> parsePuzzle(const QByteArray& json, QString* error) {
    QJsonParseError pe;
    QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (doc.isNull()) {
        if (error)
            *error = pe.errorString();
        return std::nullopt;
    }
    if (!doc.isObject()) {
        if (error)
            *error = QStringLiteral("the page data is not a JSON object");
        return std::nullopt;
    }
    try {
        return parse(doc.object());
    } catch (const Bad& b) {
        if (error)
            *error = b.why;
        return std::nullopt;
    }
}

} // namespace page
