// The puzzle data of one page: everything that makes one page differ from another.
// Read from the page's data file; the one page window is built from it.
#pragma once

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QVector>
#include <optional>
#include <set>

namespace page {

// The most elements of one kind (dots, lines, labels of an array) a page may have.
inline constexpr int kMaxElements = 400;

constexpr int kCanvasWidth = 800;
constexpr int kCanvasHeight = 600;

enum class Parent { Canvas, Window };

struct DotData {
    int x = 0, y = 0, w = 13, h = 13; // window coordinates of the box
    bool shown = false;
    Parent parent = Parent::Window;
    QPoint centre() const { return {x + w / 2, y + h / 2}; }
};

struct LineData {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0; // window coordinates
    bool given = false;                 // placed by the data (not a generated spare)
    Parent parent = Parent::Window;
};

struct LabelData {
    QString text;
    int x = 0, y = 0, w = 22, h = 20;
    Qt::Alignment align = Qt::AlignHCenter;
    bool shown = false;
    Parent parent = Parent::Window;
    int createSize = 18;
    int dot = -1; // the dot it stands beside, -1 for none (only the data check uses it)
};

enum ArrayId { kLetterLabels = 0, kLowerCaseLabels = 1, kNumberLabels = 2, kArrayCount = 3 };
QString arrayName(int id);

struct LabelArray {
    bool present = false;
    int createSize = 18;
    int openOffset = 6;
    int parkLo = 0, parkHi = -1; // empty range: nothing parked
    int parkLeft = 12;
    QVector<LabelData> items;    // every element, 0 .. count - 1
    bool shownArray() const;
};

struct ExtraLabel {
    QString name, text, font;
    int x = 0, y = 0, w = 0, h = 0, size = 18;
    Qt::Alignment align = Qt::AlignLeft;
    Parent parent = Parent::Canvas;
};

// One element in the creation (stacking) order.
struct ElementRef {
    enum Kind { Dot, Line, Label, Extra, Fixed } kind = Fixed;
    int array = 0; // label array id
    int index = 0;
    bool operator==(const ElementRef&) const = default;
};

// A label drawn again over the picture after every fill that fills.
struct RepaintRef {
    bool extra = false;
    int array = 0;
    int lo = 0, hi = -1; // array range
    QString name;        // extra label name
};

struct PagePuzzle {
    int page = 0;
    QPoint canvas{12, 8};
    int target = 0;
    std::set<int> refusedPairs;
    QVector<DotData> dots;   // every element, spares included
    int usedDots = 0;        // n: dots 0 .. n - 1 are shown
    QVector<LineData> lines; // every element, spares included
    LabelArray arrays[kArrayCount];
    QVector<ExtraLabel> extras;
    QVector<RepaintRef> repaintAfterFill;
    QVector<ElementRef> stack; // complete creation order, with one Fixed marker

    // Whether the pair (i, i + 1) may reveal and count its line.
    bool lineAccepted(int i) const;
};

// Parses a page data file; none (with a reason) when it is malformed.
std::optional<PagePuzzle> parsePuzzle(const QByteArray& json, QString* error = nullptr);

} // namespace page
