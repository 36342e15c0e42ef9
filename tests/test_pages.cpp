// Every page of the book, from its data file to its colouring page: the data's
// own consistency, the window each file builds, a whole play through real clicks
// on the dots, and the few pages whose rules or layout differ from the rest.
#include "testsupport.h"

#include "page/captionfont.h"
#include "page/lineitem.h"
#include "page/pageprinter.h"
#include "page/textfit.h"
#include "page/tones.h"
#include "widgets/canvas.h"
#include "widgets/filledrect.h"
#include "widgets/oval.h"
#include "widgets/statictext.h"
#include "page/pagepuzzle.h"
#include "platform/designfaces.h"
#include "shell/indexwindow.h"
#include "shell/infowindows.h"
#include "shell/pageregistry.h"
#include "state/pagetexts.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLine>
#include <QProcess>
#include <QRegularExpression>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <tuple>

using namespace testsupport;
using page::kLetterLabels;
using page::kLowerCaseLabels;
using page::kNumberLabels;
using page::PagePuzzle;
using page::PageWindow;
using page::Parent;

namespace {

constexpr int kPages = 100;
constexpr QPoint kDotLinePark(920, 25);
constexpr int kLabelParkTop = 724;
constexpr int kPen = 3; // half the line pen with its round cap

// ---------------------------------------------------------------- what each page should be
//
// These tables say what the pages are meant to hold, independently of the data
// files, so that a slip made while copying a page's numbers shows up here.

const std::map<int, QPoint> kCanvas = {{24, {12, 9}}, {55, {11, 8}}, {63, {12, 9}}, {72, {13, 8}}, {91, {11, 8}}};
const std::map<int, int> kDotCount = {{5, 38}, {12, 48}, {22, 39}, {24, 44}};
const std::map<int, int> kLineCount = {{5, 38}, {12, 47}, {22, 37}, {24, 43}};

const std::set<int> kOnlyLetters = {1,  4,  10, 13, 16, 20, 26, 33, 37, 41, 43, 45, 46, 50, 52, 55,
                                    58, 61, 64, 66, 69, 72, 74, 77, 80, 83, 86, 89, 91, 94, 97, 100};
const std::set<int> kOnlyLower = {14, 19, 35, 42, 44, 48, 51, 54, 57, 60, 63,
                                  68, 71, 76, 79, 82, 85, 88, 93, 96, 99};
const std::set<int> kOnlyNumbers = {5,  6,  8,  9,  11, 12, 15, 17, 18, 21, 22, 23, 24, 25, 28, 32, 36, 38, 39, 40,
                                    47, 49, 53, 56, 59, 62, 65, 67, 70, 73, 75, 78, 81, 84, 87, 90, 92, 95, 98};
// Pages that hold all three arrays, and which of them they show.
const std::map<int, std::set<int>> kThreeArrays = {
    {2, {kNumberLabels}},
    {3, {kLowerCaseLabels}},
    {7, {kNumberLabels}},
    {27, {kLetterLabels}},
    {29, {kNumberLabels}},
    {30, {kLowerCaseLabels}},
    {31, {kLowerCaseLabels, kLetterLabels}},
    {34, {kLetterLabels, kLowerCaseLabels, kNumberLabels}},
};
const std::map<int, int> kNumbersCount = {{5, 38},  {6, 31},  {7, 31},  {11, 32}, {12, 48},
                                          {15, 28}, {22, 38}, {24, 44}, {29, 30}, {34, 31}};

const std::set<int> kOffsetPlus2 = {6, 18, 21, 23, 30, 38, 39, 48, 56, 57, 58, 62, 66, 67, 69, 74, 86, 87, 88, 92, 95};
const std::set<int> kOffsetZero = {5,  7,  8,  9,  10, 11, 12, 19, 22, 24, 25, 27, 28, 32, 37, 41,
                                   44, 47, 49, 51, 53, 54, 55, 59, 61, 63, 64, 72, 78, 83, 84, 98};
const std::set<int> kOffsetMinus2 = {31, 40, 65, 68, 80, 82, 93};

// Shown elements that lie outside the canvas, so their parent is the window.
enum Kind { kDot, kLabel };
const std::set<std::tuple<int, int, int, int>> kWindowChildren = {
    {58, kDot, 0, 6},
    {58, kDot, 0, 7},
    {70, kDot, 0, 0},
    {94, kDot, 0, 0},
    {18, kDot, 0, 23},
    {22, kDot, 0, 0},
    {31, kLabel, kLowerCaseLabels, 18},
    {67, kLabel, kNumberLabels, 4},
    {67, kLabel, kNumberLabels, 5},
    {70, kLabel, kNumberLabels, 16},
    {84, kLabel, kNumberLabels, 0},
    {94, kLabel, kLetterLabels, 0},
    {21, kLabel, kNumberLabels, 24},
    {22, kLabel, kNumberLabels, 37},
    {34, kLabel, kLetterLabels, 28},
    {34, kLabel, kLetterLabels, 29},
    {34, kLabel, kLetterLabels, 30},
};

// Line elements placed outside the window (besides page 22's refused pairs).
const std::set<std::pair<int, int>> kOffWindowLines = {{59, 23}, {84, 24}, {96, 25}, {18, 22}, {16, 14}};

// Pages whose target lets one line of the picture stay undrawn.
const std::set<int> kOneLineSpare = {59, 64, 84, 96};

// Labels that stand nearer another dot than their own; each was looked at and
// is where the page puts it.
const std::set<std::tuple<int, int, int>> kNotNearest = {
    {14, kLowerCaseLabels, 22}, {48, kLowerCaseLabels, 14}, {59, kNumberLabels, 22}};

bool presentArray(int n, int a) {
    if (kThreeArrays.count(n))
        return true;
    return (a == kLetterLabels && kOnlyLetters.count(n)) || (a == kLowerCaseLabels && kOnlyLower.count(n)) ||
           (a == kNumberLabels && kOnlyNumbers.count(n));
}

bool shownArray(int n, int a) {
    if (auto it = kThreeArrays.find(n); it != kThreeArrays.end())
        return it->second.count(a) > 0;
    return presentArray(n, a);
}

int expectedLabelCount(int n, int a) {
    if (!presentArray(n, a))
        return 0;
    if (a == kNumberLabels)
        return kNumbersCount.count(n) ? kNumbersCount.at(n) : 25;
    if (a == kLetterLabels && n == 34)
        return 31;
    return 26;
}

int expectedOffset(int n, int a) {
    if (n == 34)
        return a == kLetterLabels ? 0 : a == kNumberLabels ? 6 : -2;
    if (kOffsetPlus2.count(n))
        return 2;
    if (kOffsetZero.count(n))
        return 0;
    if (kOffsetMinus2.count(n))
        return -2;
    return 6;
}

// The index range of an array that completion hides and moves aside.
std::optional<std::pair<int, int>> expectedPark(int n, int a) {
    const int count = expectedLabelCount(n, a);
    if (count == 0)
        return std::nullopt;
    if (n == 34)
        return a == kLetterLabels ? std::optional(std::pair(0, 27)) : std::nullopt;
    if (n == 2 || n == 3 || shownArray(n, a))
        return std::pair(0, count - 1);
    return std::nullopt;
}

int expectedParkLeft(int n, int a) {
    if (a == kLowerCaseLabels && n == 63)
        return 12;
    return a == kLetterLabels ? 12 : a == kLowerCaseLabels ? 50 : 90;
}

QPoint expectedCanvas(int n) {
    return kCanvas.count(n) ? kCanvas.at(n) : QPoint(12, 8);
}

// The pages whose numbers count in steps say so; every other page's instruction
// is "Connect the dots."
const std::map<int, QString> kCountingInstruction = {
    {8, "Connect the dots. Count by twos."},    {38, "Connect the dots. Count by twos."},
    {9, "Connect the dots. Count by threes."},  {40, "Connect the dots. Count by threes."},
    {11, "Connect the dots. Count by fives."},  {25, "Connect the dots. Count by fives."},
    {39, "Connect the dots. Count by fives."},
};

QString expectedInstruction(int n) {
    return kCountingInstruction.count(n) ? kCountingInstruction.at(n) : QStringLiteral("Connect the dots.");
}

int numberStep(int n) {
    const QString s = expectedInstruction(n);
    return s.endsWith(QLatin1String("twos.")) ? 2 : s.endsWith(QLatin1String("threes.")) ? 3
                                                : s.endsWith(QLatin1String("fives.")) ? 5 : 1;
}

// The place of a label's text in its sequence: a number, a number word, a day
// of the week, a letter, or a letter pair such as "Aa".
std::optional<int> ordinal(const QString& t, bool* numeric) {
    *numeric = false;
    bool ok = false;
    const int v = t.toInt(&ok);
    if (ok) {
        *numeric = true;
        return v;
    }
    static const QStringList words = {"zero",    "one",     "two",       "three",    "four",
                                      "five",    "six",     "seven",     "eight",    "nine",
                                      "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                      "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
    static const QStringList tens = {"twenty", "thirty"};
    static const QStringList days = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    if (int i = words.indexOf(t); i >= 0)
        return i;
    if (int i = days.indexOf(t); i >= 0)
        return i;
    const QStringList parts = t.split(QLatin1Char(' '));
    if (int ten = tens.indexOf(parts[0]); ten >= 0) {
        if (parts.size() == 1)
            return 20 + 10 * ten;
        if (parts.size() == 2 && words.indexOf(parts[1]) >= 1 && words.indexOf(parts[1]) <= 9)
            return 20 + 10 * ten + words.indexOf(parts[1]);
        return std::nullopt;
    }
    if (t.size() == 1 && t[0].isLetter() && t[0].unicode() < 128)
        return t[0].toLower().unicode() - 'a';
    if (t.size() == 2 && t[0].toLower() == t[1].toLower() && t[0] != t[1] && t[0].unicode() < 128)
        return t[0].toLower().unicode() - 'a';
    return std::nullopt;
}

// ---------------------------------------------------------------- data files

QString dataPath(int n) {
    return QStringLiteral(VELK_SOURCE_DIR "/pages/page-%1.json").arg(n, 3, 10, QLatin1Char('0'));
}

struct PageFile {
    QJsonObject json;
    std::optional<PagePuzzle> puzzle;
    QString error;
};

const PageFile& pageFile(int n) {
    static std::map<int, PageFile> files;
    auto it = files.find(n);
    if (it != files.end())
        return it->second;
    PageFile f;
    QFile file(dataPath(n));
    if (!file.open(QIODevice::ReadOnly)) {
        f.error = QStringLiteral("cannot read ") + dataPath(n);
    } else {
        const QByteArray bytes = file.readAll();
        f.json = QJsonDocument::fromJson(bytes).object();
        f.puzzle = page::parsePuzzle(bytes, &f.error);
    }
    return files[n] = f;
}

QRect canvasRect(const PagePuzzle& p) {
    return QRect(p.canvas, QSize(page::kCanvasWidth, page::kCanvasHeight));
}

QRect lineBox(const page::LineData& l) {
    return QRect(QPoint(std::min(l.x1, l.x2), std::min(l.y1, l.y2)),
                 QPoint(std::max(l.x1, l.x2), std::max(l.y1, l.y2)));
}

bool offWindow(const QRect& box) {
    return !box.intersects(kWindowAtColouring);
}

QString where(int a, int i) {
    return QStringLiteral("%1 %2").arg(page::arrayName(a)).arg(i);
}

// Collects every fault of one page, so a row reports them all at once.
struct Problems {
    QStringList list;
    void expect(bool ok, const QString& what) {
        if (!ok)
            list << what;
    }
    QString text() const {
        QStringList shown = list.mid(0, 40);
        if (list.size() > 40)
            shown << QStringLiteral("... and %1 more").arg(list.size() - 40);
        return shown.join(QLatin1Char('\n'));
    }
};

// A caption keeps its design size in the design's own face; a face that stands
// in for it may have made it smaller so that it fits its box, never larger.
bool captionSizeOk(const widgets::StaticText* t, int designSize) {
    if (t->textSize() == designSize)
        return true;
    return !QFontDatabase::hasFamily(page::handwritingFaces().first()) && t->textSize() < designSize &&
           t->textSize() > designSize * 2 / 3;
}

QString pt(QPoint p) {
    return QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y());
}

// ---------------------------------------------------------------- live windows

QPoint windowPos(PageWindow* w, QWidget* widget) {
    return widget->mapTo(w->content(), QPoint(0, 0));
}

QPoint windowPoint(PageWindow* w, QWidget* parent, QPoint local) {
    return parent->mapTo(w->content(), local);
}

PageWindow* openPage(int n) {
    pages().closeAll();
    settle();
    sharedState().currentPage = n;
    pages().openPage(n);
    settle();
    return pages().liveWindow(n);
}

// The page has started its turn; let it turn.
bool turnNow(PageWindow* w) {
    return w->completionTimer()->isActive() && waitForColouring(w);
}

QPoint swatchPoint(PageWindow* w, int n) {
    return windowPos(w, w->controls().swatch(n)) + QPoint(32, 16);
}


// ---------------------------------------------------------------- text in its box

// The smallest rectangle round the pixels that pass, in the image's coordinates
// less offset.
template <class Ink>
QRect inkBounds(const QImage& img, QPoint offset, Ink ink) {
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (ink(img.pixel(x, y)))
                r |= QRect(x, y, 1, 1);
    return r.translated(-offset);
}

// A one-line text drawn as a label draws it, in a box of this size, but with
// room all round so that nothing is clipped: black on transparent, every pixel
// the text touches at all counted as ink.
struct TextInk {
    QImage image;
    int room = 0;
    QRect bounds; // in the box's coordinates; empty when the text has no ink
    bool inside(QSize box) const { return QRect(QPoint(0, 0), box).contains(bounds); }
};

TextInk measureText(const QFont& font, const QString& text, QSize box, Qt::Alignment align) {
    TextInk t;
    t.room = std::max(2 * box.height(), QFontMetrics(font).horizontalAdvance(text));
    t.image = QImage(box + QSize(2 * t.room, 2 * t.room), QImage::Format_ARGB32_Premultiplied);
    t.image.fill(Qt::transparent);
    QPainter p(&t.image);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(QPoint(t.room, t.room), box), int(align) | Qt::TextDontClip, text);
    p.end();
    t.bounds = inkBounds(t.image, QPoint(t.room, t.room), [](QRgb c) { return qAlpha(c) > 0; });
    return t;
}

QString inkText(const QRect& ink, QSize box) {
    return QStringLiteral("ink %1 x %2 at (%3, %4) in a %5 x %6 box")
        .arg(ink.width()).arg(ink.height()).arg(ink.left()).arg(ink.top()).arg(box.width()).arg(box.height());
}

// Whether a text label of a page window shows its whole text: its ink, drawn
// without a clip, lies inside its box, and the label itself draws just that.
void expectWholeText(Problems& pr, const QString& what, widgets::StaticText* t) {
    const QSize box = t->size();
    const TextInk ink = measureText(t->font(), t->text(), box, t->alignment());
    if (!ink.inside(box)) {
        pr.expect(false, what + QStringLiteral(": ") + inkText(ink.bounds, box));
        return;
    }
    // The measure is worth something only if it is where the label draws (to
    // the pixel: at half-pixel offsets the smoothing may differ).
    QImage drawn(box, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    t->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    const QRect drawnInk = inkBounds(drawn, QPoint(0, 0), [](QRgb c) { return qAlpha(c) > 0; });
    pr.expect(drawnInk == ink.bounds, what + QStringLiteral(": the label draws its text elsewhere than measured, ") +
                                          inkText(drawnInk, box));
}

// A label's text size is the one it was given, or smaller only where its text
// would not stand whole in its box at that size, and then not much smaller.
bool sizeOrFitted(const widgets::StaticText* t, int given) {
    if (t->textSize() == given)
        return true;
    QFont f = t->font();
    f.setPixelSize(given);
    return t->textSize() < given && t->textSize() >= given * 2 / 3 &&
           !measureText(f, t->text(), t->size(), t->alignment()).inside(t->size());
}

// A cell of the Index drawn by the list's own delegate into a white picture of
// the list's width (and room to the right), its row line left out.
QImage indexCell(QTreeWidget* list, const QModelIndex& index, QRect rect, int room) {
    QImage img(QSize(list->viewport()->width() + room, rect.height()), QImage::Format_RGB32);
    img.fill(Qt::white);
    QStyleOptionViewItem opt;
    opt.initFrom(list->viewport());
    opt.widget = list;
    opt.font = list->font();
    opt.fontMetrics = QFontMetrics(opt.font);
    opt.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    opt.textElideMode = list->textElideMode();
    opt.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    opt.rect = rect.translated(0, -rect.top());
    QPainter p(&img);
    list->itemDelegate()->paint(&p, opt, index);
    p.end();
    return img.copy(0, 0, img.width(), rect.height() - 1);
}
} // namespace

class TestPages : public QObject {
    Q_OBJECT

private:
    static void pageRows() {
        QTest::addColumn<int>("n");
        for (int n = 1; n <= kPages; ++n)
            QTest::addRow("page %d", n) << n;
    }

private slots:
    void initTestCase() { startProgram(); }
    void cleanupTestCase() { stopProgram(); }
    void init() {
        env().randoms.clear();
        env().messages.clear();
        env().messageParents.clear();
        sharedState().fontSize = 12;
    }

    // ---------------------------------------------------------------- the data files

    void dataFile_data() { pageRows(); }
    void dataFile() {
        QFETCH(int, n);
        const PageFile& f = pageFile(n);
        QVERIFY2(f.puzzle, qPrintable(f.error));
        const PagePuzzle& p = *f.puzzle;
        const QRect canvas = canvasRect(p);
        Problems pr;

        pr.expect(p.page == n, QStringLiteral("the file names page %1").arg(p.page));
        pr.expect(p.canvas == expectedCanvas(n), QStringLiteral("canvas at %1").arg(pt(p.canvas)));
        pr.expect(p.dots.size() == (kDotCount.count(n) ? kDotCount.at(n) : 36),
                  QStringLiteral("%1 dot elements").arg(p.dots.size()));
        pr.expect(p.lines.size() == (kLineCount.count(n) ? kLineCount.at(n) : 36),
                  QStringLiteral("%1 line elements").arg(p.lines.size()));
        for (int a = 0; a < page::kArrayCount; ++a) {
            pr.expect(p.arrays[a].present == presentArray(n, a), page::arrayName(a) + QStringLiteral(" presence"));
            pr.expect(p.arrays[a].items.size() == expectedLabelCount(n, a),
                      QStringLiteral("%1 has %2 elements").arg(page::arrayName(a)).arg(p.arrays[a].items.size()));
            pr.expect(p.arrays[a].shownArray() == shownArray(n, a), page::arrayName(a) + QStringLiteral(" shown"));
        }

        // The parser ignores fields it does not know, so a misspelt one would
        // silently fall back to its default.
        auto knownKeys = [&](const QJsonObject& o, const QStringList& known, const QString& what) {
            for (const QString& k : o.keys())
                pr.expect(known.contains(k), QStringLiteral("unknown field '%1' in %2").arg(k, what));
        };
        knownKeys(f.json,
                  {"page", "canvas", "target", "refusedPairs", "dotCount", "dots", "lineCount", "lines", "labels",
                   "extraLabels", "repaintAfterFill", "stack"},
                  QStringLiteral("the page"));
        for (const QJsonValue& v : f.json.value("dots").toArray())
            knownKeys(v.toObject(), {"x", "y", "w", "h", "parent"}, QStringLiteral("a dot"));
        for (const QJsonValue& v : f.json.value("lines").toArray())
            knownKeys(v.toObject(), {"i", "x1", "y1", "x2", "y2", "fromDotCentres"}, QStringLiteral("a line"));
        const QJsonObject labels = f.json.value("labels").toObject();
        for (const QString& a : labels.keys()) {
            const QJsonObject arr = labels.value(a).toObject();
            knownKeys(arr, {"count", "createSize", "openOffset", "park", "parkLeft", "items"}, a);
            for (const QJsonValue& v : arr.value("items").toArray())
                knownKeys(v.toObject(),
                          {"i", "text", "x", "y", "w", "h", "align", "shown", "parent", "dot", "createSize"},
                          a + QStringLiteral(" item"));
        }
        for (const QJsonValue& v : f.json.value("extraLabels").toArray())
            knownKeys(v.toObject(), {"name", "text", "x", "y", "w", "h", "font", "size", "align", "parent"},
                      QStringLiteral("an extra label"));

        // Dots: the shown ones are a prefix; spares are never seen.
        for (int i = 0; i < p.dots.size(); ++i) {
            const page::DotData& d = p.dots[i];
            const QRect box(d.x, d.y, d.w, d.h);
            pr.expect(d.shown == (i < p.usedDots), QStringLiteral("dot %1 breaks the shown prefix").arg(i));
            if (!d.shown)
                pr.expect(offWindow(box), QStringLiteral("hidden dot %1 lies in the window").arg(i));
            pr.expect((d.parent == Parent::Window) == !canvas.contains(box),
                      QStringLiteral("dot %1 has the wrong parent").arg(i));
            if (d.shown)
                pr.expect((d.parent == Parent::Window) == (kWindowChildren.count({n, kDot, 0, i}) > 0),
                          QStringLiteral("dot %1 is%2 a window child")
                              .arg(i)
                              .arg(d.parent == Parent::Window ? "" : " not"));
        }

        // Lines: every accepted pair has one, ending at its two dots.
        auto near = [](QPoint e, QPoint c) { return std::abs(e.x() - c.x()) <= 8 && std::abs(e.y() - c.y()) <= 8; };
        for (int i = 0; i + 1 < p.usedDots; ++i)
            if (p.lineAccepted(i))
                pr.expect(i < p.lines.size() && p.lines[i].given, QStringLiteral("pair %1 has no line").arg(i));
        for (int i = 0; i < p.lines.size(); ++i) {
            const page::LineData& l = p.lines[i];
            const QRect box = lineBox(l);
            const bool drawable = i + 1 < p.usedDots && p.lineAccepted(i);
            pr.expect((l.parent == Parent::Window) == !canvas.contains(box),
                      QStringLiteral("line %1 has the wrong parent").arg(i));
            if (canvas.contains(box)) {
                pr.expect(drawable, QStringLiteral("line %1 lies on the canvas but no pair reveals it").arg(i));
                if (i + 1 >= p.usedDots)
                    continue;
                const QPoint a(l.x1, l.y1), b(l.x2, l.y2);
                const QPoint c1 = p.dots[i].centre(), c2 = p.dots[i + 1].centre();
                pr.expect((near(a, c1) && near(b, c2)) || (near(a, c2) && near(b, c1)),
                          QStringLiteral("line %1 %2-%3 does not join dots %1 %4 and %5 %6")
                              .arg(i).arg(pt(a), pt(b), pt(c1)).arg(i + 1).arg(pt(c2)));
            } else {
                const bool listed = kOffWindowLines.count({n, i}) || (n == 22 && !p.lineAccepted(i));
                pr.expect(offWindow(box.adjusted(-kPen, -kPen, kPen, kPen)),
                          QStringLiteral("line %1 is neither on the canvas nor out of the window").arg(i));
                if (l.given && drawable)
                    pr.expect(listed, QStringLiteral("line %1 of a counted pair lies outside the window").arg(i));
            }
        }
        for (const auto& [pg, line] : kOffWindowLines)
            if (pg == n)
                pr.expect(line < p.lines.size() && offWindow(lineBox(p.lines[line])),
                          QStringLiteral("line %1 should lie outside the window").arg(line));

        // Labels: in their sequence, beside their dots, spares out of sight.
        for (int a = 0; a < page::kArrayCount; ++a) {
            const page::LabelArray& arr = p.arrays[a];
            QList<int> sequence, withDot;
            for (int i = 0; i < arr.items.size(); ++i) {
                const page::LabelData& l = arr.items[i];
                const QRect box(l.x, l.y, l.w, l.h);
                pr.expect((l.parent == Parent::Window) == !canvas.contains(box),
                          where(a, i) + QStringLiteral(" has the wrong parent"));
                if (!l.shown) {
                    pr.expect(offWindow(box), where(a, i) + QStringLiteral(" is hidden but lies in the window"));
                    continue;
                }
                pr.expect((l.parent == Parent::Window) == (kWindowChildren.count({n, kLabel, a, i}) > 0),
                          where(a, i) + (l.parent == Parent::Window ? QStringLiteral(" is a window child")
                                                                    : QStringLiteral(" is not a window child")));
                sequence << i;
                if (l.dot >= 0)
                    withDot << i;
            }
            // Labels of dots follow their dots; labels of no dot (a calendar) follow their index.
            const QList<int>& order = withDot.isEmpty() ? sequence : withDot;
            std::optional<int> first;
            int firstPlace = 0;
            for (int i : order) {
                const page::LabelData& l = arr.items[i];
                bool numeric = false;
                const std::optional<int> ord = ordinal(l.text, &numeric);
                const int place = withDot.isEmpty() ? i : l.dot;
                const int step = numeric ? numberStep(n) : 1;
                if (!ord) {
                    pr.expect(false, QStringLiteral("%1 has the unexpected text '%2'").arg(where(a, i), l.text));
                    continue;
                }
                if (!first) {
                    first = *ord;
                    firstPlace = place;
                } else {
                    pr.expect(*ord == *first + step * (place - firstPlace),
                              QStringLiteral("%1 '%2' is out of order").arg(where(a, i), l.text));
                }
            }
            for (int i : withDot) {
                const page::LabelData& l = arr.items[i];
                if (!kWindowAtColouring.contains(QRect(l.x, l.y, l.w, l.h)))
                    continue;
                if (l.dot >= p.usedDots) {
                    pr.expect(false, where(a, i) + QStringLiteral(" labels a dot that is not shown"));
                    continue;
                }
                // Where the text stands: the aligned edge of its box, at mid height.
                const double ax = l.align.testFlag(Qt::AlignLeft)    ? l.x
                                  : l.align.testFlag(Qt::AlignRight) ? l.x + l.w
                                                                     : l.x + l.w / 2.0;
                const double ay = l.y + l.h / 2.0;
                auto dist = [&](int d) { return std::hypot(ax - p.dots[d].centre().x(), ay - p.dots[d].centre().y()); };
                int nearest = l.dot;
                for (int d = 0; d < p.usedDots; ++d)
                    if (dist(d) < dist(nearest) - 1e-9)
                        nearest = d;
                if (kNotNearest.count({n, a, i}))
                    pr.expect(dist(l.dot) < 30, where(a, i) + QStringLiteral(" has moved away from its dot"));
                else
                    pr.expect(nearest == l.dot, QStringLiteral("%1 '%2' is nearer dot %3 than its dot %4")
                                                    .arg(where(a, i), l.text)
                                                    .arg(nearest)
                                                    .arg(l.dot));
            }
        }
        for (const page::ExtraLabel& e : p.extras)
            pr.expect((e.parent == Parent::Window) == !canvas.contains(QRect(e.x, e.y, e.w, e.h)),
                      e.name + QStringLiteral(" has the wrong parent"));

        // The target: every pair a child can reach, except where one line may stay undrawn.
        const int reachable = clickablePairs(p).size();
        pr.expect(p.target == (kOneLineSpare.count(n) ? reachable - 1 : reachable),
                  QStringLiteral("target %1 with %2 reachable pairs").arg(p.target).arg(reachable));
        pr.expect(p.target <= reachable, QStringLiteral("target %1 beyond the reachable pairs").arg(p.target));

        QVERIFY2(pr.list.isEmpty(), qPrintable(pr.text()));
    }

    // Lines whose ends the page takes from its dots' centres.
    void suppliedLines_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("line");
        QTest::addColumn<QLine>("ends");
        QTest::newRow("page 35 line 6") << 35 << 6 << QLine(343, 394, 293, 437);
        QTest::newRow("page 64 line 3") << 64 << 3 << QLine(304, 394, 324, 362);
        QTest::newRow("page 68 line 17") << 68 << 17 << QLine(363, 249, 358, 227);
        QTest::newRow("page 52 line 2") << 52 << 2 << QLine(352, 431, 310, 387);
        QTest::newRow("page 74 line 11") << 74 << 11 << QLine(193, 240, 196, 273);
        QTest::newRow("page 76 line 2") << 76 << 2 << QLine(170, 550, 265, 549);
        QTest::newRow("page 82 line 3") << 82 << 3 << QLine(86, 277, 87, 295);
    }
    void suppliedLines() {
        QFETCH(int, n);
        QFETCH(int, line);
        QFETCH(QLine, ends);
        PageWindow* w = openPage(n);
        QVERIFY(w);
        auto same = [&](QPoint a, QPoint b) {
            return (a == ends.p1() && b == ends.p2()) || (a == ends.p2() && b == ends.p1());
        };
        const page::LineData& l = w->puzzle().lines[line];
        QVERIFY2(same({l.x1, l.y1}, {l.x2, l.y2}), qPrintable(pt({l.x1, l.y1}) + pt({l.x2, l.y2})));
        clickPair(w, line);
        QCOMPARE(shownLines(w), QList<int>{line});
        page::LineItem* li = w->controls().line(line);
        QWidget* parent = li->parentWidget();
        const QPoint a = windowPoint(w, parent, li->end1()), b = windowPoint(w, parent, li->end2());
        QVERIFY2(same(a, b), qPrintable(pt(a) + pt(b)));
        // The live dots' centres, read back from the window.
        auto centre = [&](int d) {
            const QRect g = w->controls().dot(d)->geometry();
            return windowPoint(w, w->controls().dot(d)->parentWidget(), g.topLeft() + QPoint(g.width() / 2, g.height() / 2));
        };
        QVERIFY((a == centre(line) && b == centre(line + 1)) || (b == centre(line) && a == centre(line + 1)));
    }

    // ---------------------------------------------------------------- each page opens

    void opens_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("base");
        for (int n = 1; n <= kPages; ++n)
            QTest::addRow("page %d", n) << n << 12;
        // One page of each offset, page 34's three arrays and page 28's captions
        // at another base size: a size written into the code would show here.
        for (int n : {1, 6, 5, 31, 34, 28, 63})
            QTest::addRow("page %d base 14", n) << n << 14;
    }
    void opens() {
        QFETCH(int, n);
        QFETCH(int, base);
        sharedState().fontSize = base;
        PageWindow* w = openPage(n);
        QVERIFY(w);
        const PagePuzzle& p = w->puzzle();
        QCOMPARE(p.page, n);
        QCOMPARE(w->content()->size(), QSize(835, 685));
        QCOMPARE(w->controls().pageNumberLabel()->text(), QStringLiteral("Page %1 of 100").arg(n));
        QCOMPARE(w->controls().pageNumberLabel()->textSize(), base + 6);
        QCOMPARE(w->controls().captionLabel()->text(), expectedInstruction(n));
        QCOMPARE(w->controls().captionLabel()->textSize(), base + 6);
        QCOMPARE(w->controls().canvas()->geometry(), QRect(expectedCanvas(n), QSize(800, 600)));
        QVERIFY(w->isDotToDotMode());
        QCOMPARE(w->dotRules().revealedLineCount(), 0);
        QCOMPARE(w->dotRules().linesToFinish(), p.target);
        QCOMPARE(w->controls().dotCount(), kDotCount.count(n) ? kDotCount.at(n) : 36);
        QCOMPARE(w->controls().lineCount(), kLineCount.count(n) ? kLineCount.at(n) : 36);
        for (int a = 0; a < page::kArrayCount; ++a)
            QCOMPARE(w->controls().labelCount(a), expectedLabelCount(n, a));

        Problems pr;
        auto parentOk = [&](QWidget* widget, Parent parent) {
            QWidget* expected = parent == Parent::Canvas ? static_cast<QWidget*>(w->controls().canvas()) : w->content();
            return widget->parentWidget() == expected;
        };
        for (int i = 0; i < w->controls().dotCount(); ++i) {
            const page::DotData& d = p.dots[i];
            widgets::Oval* o = w->controls().dot(i);
            pr.expect(windowPos(w, o) == QPoint(d.x, d.y) && o->size() == QSize(d.w, d.h),
                      QStringLiteral("dot %1 at %2").arg(i).arg(pt(windowPos(w, o))));
            pr.expect(o->isHidden() == !d.shown, QStringLiteral("dot %1 visibility").arg(i));
            pr.expect(parentOk(o, d.parent), QStringLiteral("dot %1 parent").arg(i));
            pr.expect(o->isEnabled() && o->fillColor() == QColor(Qt::black), QStringLiteral("dot %1 state").arg(i));
            // A click at the dot's centre reaches this very dot, whatever lies over it.
            if (d.shown && kWindowAtColouring.contains(d.centre()))
                pr.expect(w->content()->childAt(d.centre()) == o,
                          QStringLiteral("a click at dot %1's centre misses it").arg(i));
        }
        for (int i = 0; i < w->controls().lineCount(); ++i) {
            const page::LineData& l = p.lines[i];
            page::LineItem* li = w->controls().line(i);
            const QPoint a = windowPoint(w, li->parentWidget(), li->end1());
            const QPoint b = windowPoint(w, li->parentWidget(), li->end2());
            pr.expect(a == QPoint(l.x1, l.y1) && b == QPoint(l.x2, l.y2),
                      QStringLiteral("line %1 at %2-%3").arg(i).arg(pt(a), pt(b)));
            pr.expect(li->isHidden(), QStringLiteral("line %1 shows at open").arg(i));
            pr.expect(parentOk(li, l.parent), QStringLiteral("line %1 parent").arg(i));
        }
        for (int a = 0; a < page::kArrayCount; ++a) {
            const page::LabelArray& arr = p.arrays[a];
            for (int i = 0; i < w->controls().labelCount(a); ++i) {
                const page::LabelData& l = arr.items[i];
                widgets::StaticText* t = w->controls().label(a, i);
                pr.expect(t->text() == l.text, QStringLiteral("%1 reads '%2'").arg(where(a, i), t->text()));
                pr.expect(windowPos(w, t) == QPoint(l.x, l.y) && t->size() == QSize(l.w, l.h),
                          QStringLiteral("%1 at %2").arg(where(a, i), pt(windowPos(w, t))));
                pr.expect(t->isHidden() == !l.shown, where(a, i) + QStringLiteral(" visibility"));
                pr.expect(parentOk(t, l.parent), where(a, i) + QStringLiteral(" parent"));
                pr.expect(t->alignment() == (l.align | Qt::AlignTop), where(a, i) + QStringLiteral(" alignment"));
                pr.expect(t->testAttribute(Qt::WA_TransparentForMouseEvents),
                          where(a, i) + QStringLiteral(" takes clicks meant for the dot beneath"));
                // A shown array is formatted at open, every element of it; the others keep their creation size.
                const int size = shownArray(n, a) ? base + expectedOffset(n, a) : l.createSize;
                pr.expect(l.shown ? sizeOrFitted(t, size) : t->textSize() == size,
                          QStringLiteral("%1 size %2, not %3").arg(where(a, i)).arg(t->textSize()).arg(size));
                pr.expect(t->isBold() == shownArray(n, a), where(a, i) + QStringLiteral(" bold"));
                if (shownArray(n, a))
                    pr.expect(t->font().family() == sharedState().fontFamily,
                              where(a, i) + QStringLiteral(" font"));
            }
        }
        for (const page::ExtraLabel& e : p.extras) {
            widgets::StaticText* t = w->controls().extraLabel(e.name);
            pr.expect(t != nullptr, e.name + QStringLiteral(" is missing"));
            if (!t)
                continue;
            pr.expect(t->text() == e.text && !t->isHidden() && captionSizeOk(t, e.size) && !t->isBold(),
                      e.name + QStringLiteral(" text, visibility or size"));
            pr.expect(windowPos(w, t) == QPoint(e.x, e.y) && t->size() == QSize(e.w, e.h),
                      e.name + QStringLiteral(" at ") + pt(windowPos(w, t)));
            pr.expect(t->testAttribute(Qt::WA_TransparentForMouseEvents), e.name + QStringLiteral(" takes clicks"));
        }
        if (n == 28) {
            for (const char* name : {"stTag", "stTag2"}) {
                const widgets::StaticText* tag = w->controls().extraLabel(QLatin1String(name));
                // The captions keep their own size, whatever the shared base size.
                pr.expect(tag && captionSizeOk(tag, 36), QLatin1String(name) + QStringLiteral(" not at size 36"));
                // They ask for the design's face first; other handwriting faces only stand in.
                const QStringList families = tag->font().families();
                pr.expect(!families.isEmpty() && families.first() == QLatin1String("Apple Chancery"),
                          QLatin1String(name) + QStringLiteral(" asks for ") + families.join(QLatin1String(", ")));
            }
        }
        QVERIFY2(pr.list.isEmpty(), qPrintable(pr.text()));
    }

    // ---------------------------------------------------------------- each page plays

    void plays_data() { pageRows(); }
    void plays() {
        QFETCH(int, n);
        PageWindow* w = openPage(n);
        QVERIFY(w);
        const PagePuzzle& p = w->puzzle();
        const QList<int> pairs = clickablePairs(p);
        QList<int> clicked;
        if (pairs.size() == p.target) {
            playWholePuzzle(w);
            clicked = pairs;
        } else {
            // Pages that finish before every pair: stop at the target.
            for (int i : pairs) {
                if (w->dotRules().revealedLineCount() == p.target)
                    break;
                QVERIFY(!w->isDotToDotFinished());
                clickPair(w, i);
                clicked << i;
            }
        }
        QCOMPARE(w->dotRules().revealedLineCount(), p.target);
        QVERIFY(w->isDotToDotFinished());
        QVERIFY(!w->isDotToDotMode());
        QCOMPARE(shownLines(w), clicked);
        QVERIFY(!w->isColouringMode());
        QVERIFY(turnNow(w));
        QCOMPARE(sharedState().currentPage, n);
        QCOMPARE(w->content()->width(), 895);
        QCOMPARE(w->controls().captionLabel()->text(), state::titleText(n, fakeMessageBox()));
        QCOMPARE(w->controls().captionLabel()->text().isEmpty(), n > 50);
        QVERIFY(env().messages.isEmpty());

        Problems pr;
        for (int i = 0; i < w->controls().dotCount(); ++i) {
            widgets::Oval* o = w->controls().dot(i);
            pr.expect(o->isHidden() && !o->isEnabled() && windowPos(w, o) == kDotLinePark,
                      QStringLiteral("dot %1 not parked: %2").arg(i).arg(pt(windowPos(w, o))));
        }
        for (int i = 0; i < w->controls().lineCount(); ++i) {
            page::LineItem* li = w->controls().line(i);
            const QPoint at = windowPoint(w, li->parentWidget(), QPoint(li->left(), li->top()));
            pr.expect(li->isHidden() && !li->isEnabled() && at == kDotLinePark,
                      QStringLiteral("line %1 not parked: %2").arg(i).arg(pt(at)));
        }
        for (int a = 0; a < page::kArrayCount; ++a) {
            const std::optional<std::pair<int, int>> park = expectedPark(n, a);
            for (int i = 0; i < w->controls().labelCount(a); ++i) {
                const page::LabelData& l = p.arrays[a].items[i];
                widgets::StaticText* t = w->controls().label(a, i);
                if (park && i >= park->first && i <= park->second)
                    pr.expect(t->isHidden() && !t->isEnabled() &&
                                  windowPos(w, t) == QPoint(expectedParkLeft(n, a), kLabelParkTop),
                              QStringLiteral("%1 not parked: %2").arg(where(a, i), pt(windowPos(w, t))));
                else
                    pr.expect(t->isHidden() == !l.shown && windowPos(w, t) == QPoint(l.x, l.y),
                              QStringLiteral("%1 moved or changed: %2").arg(where(a, i), pt(windowPos(w, t))));
            }
        }
        for (const page::ExtraLabel& e : p.extras) {
            widgets::StaticText* t = w->controls().extraLabel(e.name);
            pr.expect(!t->isHidden() && windowPos(w, t) == QPoint(e.x, e.y) && captionSizeOk(t, e.size),
                      e.name + QStringLiteral(" moved, hid or resized"));
        }
        if (n == 28)
            for (const char* name : {"stTag", "stTag2"})
                pr.expect(captionSizeOk(w->controls().extraLabel(QLatin1String(name)), 36),
                          QLatin1String(name) + QStringLiteral(" not at size 36"));
        for (int s = 1; s <= 20; ++s)
            pr.expect(!w->controls().swatch(s)->isHidden() && w->controls().swatch(s)->isEnabled(),
                      QStringLiteral("swatch %1 not ready").arg(s));
        pr.expect(!w->controls().currentColourOval()->isHidden(), QStringLiteral("no current colour"));
        QVERIFY2(pr.list.isEmpty(), qPrintable(pr.text()));

        // A page without its own colouring picture colours a blank white one.
        QVERIFY(w->picture());
        QCOMPARE(w->picture()->size(), QSize(800, 600));
        if (!sharedState().colouringPicture(QStringLiteral("Picture%1").arg(n)).image) {
            QImage white(800, 600, w->picture()->format());
            white.fill(Qt::white);
            QCOMPARE(*w->picture(), white);
        }

        // A fill lands on the picture pixel under the click, at this page's own
        // canvas place: an outline closes off single pixels at two corners.
        QImage& pic = *w->picture();
        pic.fill(Qt::white);
        {
            QPainter painter(&pic);
            painter.setPen(Qt::black);
            painter.drawRect(9, 9, 2, 2);      // pixel (10, 10) alone inside
            painter.drawRect(788, 588, 2, 2);  // pixel (789, 589) alone inside
            painter.drawLine(1, 0, 1, 599);    // column 0 apart from the rest
        }
        clickAt(w, swatchPoint(w, 1));
        QCOMPARE(w->selectedColour(), QColor(255, 0, 0));
        const QPoint origin = windowPos(w, w->controls().canvas());
        QCOMPARE(origin, expectedCanvas(n));
        for (QPoint px : {QPoint(10, 10), QPoint(789, 589)}) {
            clickAt(w, origin + px);
            QCOMPARE(pixelAt(w, px.x(), px.y()), 0xff0000u);
        }
        QCOMPARE(pixelAt(w, 400, 300), 0xffffffu);
        QCOMPARE(pixelAt(w, 0, 300), 0xffffffu);
        clickAt(w, origin + QPoint(0, 300));
        QCOMPARE(pixelAt(w, 0, 300), 0xff0000u);
        QCOMPARE(pixelAt(w, 400, 300), 0xffffffu);
        // And the canvas shows the picture at that same place.
        const QImage shown = w->content()->grab().toImage();
        const qreal dpr = shown.devicePixelRatio();
        auto shownAt = [&](QPoint wp) { return shown.pixel(int(wp.x() * dpr), int(wp.y() * dpr)) & 0xffffff; };
        QCOMPARE(shownAt(origin + QPoint(10, 10)), 0xff0000u);
        QCOMPARE(shownAt(origin + QPoint(11, 10)), 0u);
        QCOMPARE(shownAt(origin + QPoint(789, 589)), 0xff0000u);
        QCOMPARE(shownAt(origin + QPoint(789, 590)), 0u);
    }

    // On a scaled screen a click still fills the picture pixel under it, and
    // an outline keeps one thickness all along a slant: at a whole scale in
    // sharp square blocks, at a fractional one without rows that come out a
    // device pixel wider than their neighbours. A program's scale is set when
    // it starts, so each scale runs this test again in a program of its own.
    void pictureOnScaledScreens_data() {
        QTest::addColumn<double>("scale");
        QTest::newRow("100 %") << 1.0;
        QTest::newRow("125 %") << 1.25;
        QTest::newRow("150 %") << 1.5;
        QTest::newRow("200 %") << 2.0;
    }
    void pictureOnScaledScreens() {
        QFETCH(double, scale);
        if (qEnvironmentVariable("QT_SCALE_FACTOR").toDouble() != scale) {
            QProcess run;
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            e.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
            run.setProcessEnvironment(e);
            run.setProcessChannelMode(QProcess::MergedChannels);
            run.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("pictureOnScaledScreens:") + QLatin1String(QTest::currentDataTag())});
            QVERIFY(run.waitForFinished(300000));
            QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, run.readAll().constData());
            return;
        }
        PageWindow* w = openPage(1);
        QVERIFY(w);
        QCOMPARE(w->controls().canvas()->devicePixelRatioF(), scale);
        playWholePuzzle(w);
        QVERIFY(turnNow(w));

        // A slant 5 pixels wide in every row, one pixel further right every
        // second row, and three single pixels closed in by an outline.
        QImage& pic = *w->picture();
        pic.fill(Qt::white);
        constexpr int kSlantTop = 100, kSlantBottom = 400, kSlantLeft = 200, kWidth = 5;
        auto slantLeft = [](int y) { return kSlantLeft + y / 2; };
        for (int y = kSlantTop; y < kSlantBottom; ++y)
            for (int x = 0; x < kWidth; ++x)
                pic.setPixelColor(slantLeft(y) + x, y, Qt::black);
        const QList<QPoint> pockets{{10, 10}, {537, 451}, {789, 589}};
        {
            QPainter painter(&pic);
            painter.setPen(Qt::black);
            for (QPoint px : pockets)
                painter.drawRect(px.x() - 1, px.y() - 1, 2, 2);
        }
        const QImage drawn = pic;
        w->controls().canvas()->update();

        clickAt(w, swatchPoint(w, 1));
        QCOMPARE(w->selectedColour(), QColor(255, 0, 0));
        const QPoint origin = windowPos(w, w->controls().canvas());
        for (QPoint px : pockets) {
            QCOMPARE(w->content()->childAt(origin + px), w->controls().canvas());
            clickAt(w, origin + px);
        }
        QImage expected = drawn;
        for (QPoint px : pockets)
            expected.setPixelColor(px, QColor(255, 0, 0));
        QVERIFY(pic == expected);

        const QImage shown = w->controls().canvas()->grab().toImage();
        QCOMPARE(shown.devicePixelRatio(), scale);
        QCOMPARE(shown.size(), QSize(800, 600) * scale);
        // The ink across each device row of the slant, in device pixels: a
        // black pixel counts one, a grey one its share.
        const bool whole = scale == std::floor(scale);
        QList<double> inks;
        for (int dy = int(std::ceil(kSlantTop * scale)) + 2; dy < int(kSlantBottom * scale) - 2; ++dy) {
            const int y = int(dy / scale);
            double ink = 0;
            for (int dx = int((slantLeft(y) - 3) * scale); dx < int((slantLeft(y) + kWidth + 3) * scale); ++dx) {
                const int grey = qGray(shown.pixel(dx, dy));
                if (whole && grey != 0 && grey != 255)
                    QFAIL(qPrintable(QStringLiteral("grey %1 at %2, %3 at a whole scale").arg(grey).arg(dx).arg(dy)));
                ink += (255 - grey) / 255.0;
            }
            inks.append(ink);
        }
        const auto [thinnest, thickest] = std::minmax_element(inks.begin(), inks.end());
        QVERIFY2(*thinnest > kWidth * scale - 0.3 && *thickest < kWidth * scale + 0.3,
                 qPrintable(QStringLiteral("the outline is %1 to %2 device pixels across, not %3")
                                .arg(*thinnest).arg(*thickest).arg(kWidth * scale)));
    }

    // A print job bears the program's and the page's name, which a print
    // queue lists and a PDF printer names its file after; a PDF carries it as
    // its title.
    void printJobsAreNamedAfterTheirPage_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("name");
        QTest::newRow("page 1") << 1 << QStringLiteral("Velk Dottaroo - Page 1 - A Slice of Pizza");
        QTest::newRow("page 13, a full stop at the end")
            << 13 << QStringLiteral("Velk Dottaroo - Page 13 - A Mitten");
        QTest::newRow("page 21, an apostrophe")
            << 21 << QStringLiteral("Velk Dottaroo - Page 21 - A Painter's Pallette");
        QTest::newRow("page 73, without a title") << 73 << QStringLiteral("Velk Dottaroo - Page 73");
    }
    void printJobsAreNamedAfterTheirPage() {
        QFETCH(int, n);
        QFETCH(QString, name);
        PageWindow* w = openPage(n);
        QVERIFY(w);
        playWholePuzzle(w);
        QVERIFY(turnNow(w));
        QTemporaryDir dir;
        env().pdfPath = dir.filePath(QStringLiteral("page.pdf"));
        sharedState().printingEnabled = true;
        w->print();
        sharedState().printingEnabled = false;
        QVERIFY(env().messages.isEmpty());
        // A PDF's text strings: UTF-16 after a byte order mark, with the
        // string's own parentheses and backslashes escaped.
        QByteArray title("/Title (\xfe\xff");
        for (QChar c : name)
            for (char byte : {char(c.unicode() >> 8), char(c.unicode() & 0xff)}) {
                if (byte == '(' || byte == ')' || byte == '\\')
                    title += '\\';
                title += byte;
            }
        title += ')';
        QVERIFY2(readFile(env().pdfPath).contains(title), qPrintable(name));
    }

    // The job's name becomes the PDF's file name: it must be one that FAT,
    // NTFS and every print queue take as it is, whatever the title holds.
    void printJobNamesSuitEveryFileSystem_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        QTest::newRow("a plain title")
            << QStringLiteral("A Snow Man") << QStringLiteral("Velk Dottaroo - Page 10 - A Snow Man");
        QTest::newRow("a full stop at the end")
            << QStringLiteral("It's in the sun.") << QStringLiteral("Velk Dottaroo - Page 10 - It's in the sun");
        QTest::newRow("full stops and blanks at the end")
            << QStringLiteral("The Sun . . ") << QStringLiteral("Velk Dottaroo - Page 10 - The Sun");
        QTest::newRow("full stops inside stay")
            << QStringLiteral("Mr. Sun") << QStringLiteral("Velk Dottaroo - Page 10 - Mr. Sun");
        QTest::newRow("a colon")
            << QStringLiteral("Snow: A Man") << QStringLiteral("Velk Dottaroo - Page 10 - Snow A Man");
        QTest::newRow("a question mark")
            << QStringLiteral("Who Is It?") << QStringLiteral("Velk Dottaroo - Page 10 - Who Is It");
        QTest::newRow("every character FAT refuses")
            << QStringLiteral("a\\b/c:d*e?f\"g<h>i|j")
            << QStringLiteral("Velk Dottaroo - Page 10 - a b c d e f g h i j");
        QTest::newRow("control characters and doubled blanks")
            << QStringLiteral("  A\tSnow\n\x01 Man\u00a0\u00a0")
            << QStringLiteral("Velk Dottaroo - Page 10 - A Snow Man");
        QTest::newRow("accents fold to their letters")
            << QStringLiteral("Caf\u00e9 Cr\u00e8me Br\u00fbl\u00e9e")
            << QStringLiteral("Velk Dottaroo - Page 10 - Cafe Creme Brulee");
        QTest::newRow("an accent written apart")
            << QStringLiteral("Cafe\u0301") << QStringLiteral("Velk Dottaroo - Page 10 - Cafe");
        QTest::newRow("compatibility forms fold too")
            << QStringLiteral("\uff21 \ufb01sh\uff1f") << QStringLiteral("Velk Dottaroo - Page 10 - A fish");
        QTest::newRow("letters with no plain form stay")
            << QStringLiteral("Stra\u00dfe \u0928\u092e\u0938\u094d\u0924\u0947")
            << QStringLiteral("Velk Dottaroo - Page 10 - Stra\u00dfe \u0928\u092e\u0938\u094d\u0924\u0947");
        QTest::newRow("no title") << QString() << QStringLiteral("Velk Dottaroo - Page 10");
        QTest::newRow("nothing left of the title")
            << QStringLiteral(" ?. : ") << QStringLiteral("Velk Dottaroo - Page 10");
    }
    void printJobNamesSuitEveryFileSystem() {
        QFETCH(QString, title);
        QFETCH(QString, name);
        QCOMPARE(page::PagePrinter::documentName(10, title), name);
    }

    // Every page of the book, titled or not, gets a name of plain ASCII that
    // no file system refuses.
    void everyPagesPrintJobNameIsPlain() {
        static const QRegularExpression plain(
            QStringLiteral("\\AVelk Dottaroo - Page \\d+( - [\\x20-\\x7e]*[\\x21-\\x2d\\x2f-\\x7e])?\\z"));
        static const QRegularExpression refused(QStringLiteral("[\\\\/:*?\"<>|]|  "));
        QStringList messages;
        const auto record = [&messages](const QString& text) { messages << text; };
        for (int n = 1; n <= 100; ++n) {
            const QString name = page::PagePrinter::documentName(n, state::titleText(n, record));
            QVERIFY2(plain.match(name).hasMatch() && !name.contains(refused), qPrintable(name));
        }
        QVERIFY(messages.isEmpty());
    }

    // ---------------------------------------------------------------- page rules

    void pairRules_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QList<int>>("lines");
        QTest::newRow("16 O-P") << 16 << QList<int>{14, 15} << QList<int>{};
        QTest::newRow("16 P-O") << 16 << QList<int>{15, 14} << QList<int>{};
        QTest::newRow("16 O-P then O-N") << 16 << QList<int>{14, 15, 14, 13} << QList<int>{13};
        QTest::newRow("16 O-N") << 16 << QList<int>{14, 13} << QList<int>{13};
        QTest::newRow("16 N-O") << 16 << QList<int>{13, 14} << QList<int>{13};
        QTest::newRow("16 P-Q") << 16 << QList<int>{15, 16} << QList<int>{15};
        QTest::newRow("22 2-3") << 22 << QList<int>{2, 3} << QList<int>{};
        QTest::newRow("22 3-2") << 22 << QList<int>{3, 2} << QList<int>{};
        QTest::newRow("22 1-2") << 22 << QList<int>{1, 2} << QList<int>{1};
        QTest::newRow("22 16-17") << 22 << QList<int>{16, 17} << QList<int>{};
        QTest::newRow("22 17-18") << 22 << QList<int>{17, 18} << QList<int>{17};
        QTest::newRow("22 18-17") << 22 << QList<int>{18, 17} << QList<int>{17};
        QTest::newRow("22 18-19") << 22 << QList<int>{18, 19} << QList<int>{18};
        QTest::newRow("22 19-20") << 22 << QList<int>{19, 20} << QList<int>{};
        QTest::newRow("22 17-18-19") << 22 << QList<int>{17, 18, 18, 19} << QList<int>{17, 18};
        QTest::newRow("22 36-37") << 22 << QList<int>{36, 37} << QList<int>{36};
        QTest::newRow("22 37-38") << 22 << QList<int>{37, 38} << QList<int>{};
        QTest::newRow("22 38-37") << 22 << QList<int>{38, 37} << QList<int>{};
        QTest::newRow("22 37-38 then 36-37") << 22 << QList<int>{37, 38, 36, 37} << QList<int>{36};
    }
    void pairRules() {
        QFETCH(int, n);
        QFETCH(QList<int>, clicks);
        QFETCH(QList<int>, lines);
        PageWindow* w = openPage(n);
        QVERIFY(w);
        for (int d : clicks)
            clickDot(w, d);
        QCOMPARE(shownLines(w), lines);
        QCOMPARE(w->dotRules().revealedLineCount(), lines.size());
        QVERIFY(!w->isDotToDotFinished());
        QVERIFY(env().messages.isEmpty());
    }

    // These pages finish with one line of the picture never drawn.
    void finishesWithOneLineUndrawn_data() {
        QTest::addColumn<int>("n");
        for (int n : kOneLineSpare)
            QTest::addRow("page %d", n) << n;
    }
    void finishesWithOneLineUndrawn() {
        QFETCH(int, n);
        PageWindow* w = openPage(n);
        QVERIFY(w);
        const PagePuzzle& p = w->puzzle();
        QList<int> pairs = clickablePairs(p);
        // Leave out the first pair whose line the child would see.
        int skipped = -1;
        for (int i : pairs)
            if (canvasRect(p).contains(lineBox(p.lines[i]))) {
                skipped = i;
                break;
            }
        QVERIFY(skipped >= 0);
        pairs.removeOne(skipped);
        QCOMPARE(pairs.size(), p.target);
        for (int k = 0; k < pairs.size(); ++k) {
            QVERIFY2(!w->isDotToDotFinished(), qPrintable(QStringLiteral("finished before pair %1").arg(pairs[k])));
            const int before = w->dotRules().revealedLineCount();
            clickPair(w, pairs[k]);
            QCOMPARE(w->dotRules().revealedLineCount(), before + 1);
        }
        QVERIFY(w->isDotToDotFinished());
        QVERIFY(w->controls().line(skipped)->isHidden());
        // A line revealed outside the window counts but shows nothing.
        for (int i : pairs)
            if (!canvasRect(p).contains(lineBox(p.lines[i]))) {
                QVERIFY(!w->controls().line(i)->isHidden());
                QVERIFY(!QRect(windowPos(w, w->controls().line(i)), w->controls().line(i)->size()).intersects(kWindowAtColouring));
            }
        QVERIFY(turnNow(w));
        QCOMPARE(w->content()->width(), 895);
    }

    // On a canvas that does not sit at (12, 8), a click at a dot's window place
    // still reaches the dot the page names there.
    void shiftedCanvasDots_data() {
        QTest::addColumn<int>("n");
        for (const auto& [n, at] : kCanvas)
            QTest::addRow("page %d", n) << n;
    }
    void shiftedCanvasDots() {
        QFETCH(int, n);
        PageWindow* w = openPage(n);
        QVERIFY(w);
        const PagePuzzle& p = w->puzzle();
        QCOMPARE(w->controls().canvas()->pos(), kCanvas.at(n));
        for (int d = 0; d < p.usedDots; ++d) {
            if (!kWindowAtColouring.contains(p.dots[d].centre()))
                continue;
            env().randoms = {1}; // the first flash colour, red
            clickAt(w, p.dots[d].centre());
            QVERIFY2(w->controls().dot(d)->fillColor() == QColor(255, 0, 0), qPrintable(QStringLiteral("dot %1").arg(d)));
            QVERIFY(w->dotRules().clickInPair() == 2 ? w->dotRules().firstDot() == d : w->dotRules().secondDot() == d);
        }

        // The page's own colouring picture: a fill at a white pixel well inside a
        // region, clicked at its window place, paints that pixel.
        w = openPage(n);
        QVERIFY(w);
        playWholePuzzle(w);
        QVERIFY(turnNow(w));
        const bool hasPicture = sharedState().colouringPicture(QStringLiteral("Picture%1").arg(n)).image.has_value();
        const QPoint at = whitePixel(w);
        QVERIFY(at.x() >= 0);
        clickAt(w, swatchPoint(w, 1));
        clickAt(w, kCanvas.at(n) + at);
        QCOMPARE(pixelAt(w, at.x(), at.y()), 0xff0000u);
        if (!hasPicture) {
            // A blank picture is one region: the fill takes all of it.
            QImage red(800, 600, w->picture()->format());
            red.fill(QColor(255, 0, 0));
            QCOMPARE(*w->picture(), red);
        }
    }

    // A dot is drawn whole, as a full circle of its box, and every pixel it
    // paints takes the click; the corners it leaves unpainted let clicks through.
    void dotsAreRoundAndWhole_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("dot");
        QTest::newRow("page 1 dot 0, 13 x 13") << 1 << 0;
        QTest::newRow("page 1 dot 25, 13 x 13") << 1 << 25;
        QTest::newRow("page 61 dot 20, 12 x 13") << 61 << 20;
        QTest::newRow("page 80 dot 3, 13 x 11") << 80 << 3;
    }
    void dotsAreRoundAndWhole() {
        QFETCH(int, n);
        QFETCH(int, dot);
        PageWindow* w = openPage(n);
        QVERIFY(w);
        widgets::Oval* o = w->controls().dot(dot);
        const QSize size = o->size();
        QCOMPARE(size, QSize(w->puzzle().dots[dot].w, w->puzzle().dots[dot].h));
        auto painting = [&](QWidget::RenderFlags flags) {
            QImage img(size, QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
            o->render(&img, QPoint(), QRegion(), flags);
            return img;
        };
        const QImage whole = painting(QWidget::IgnoreMask);
        // What shows on screen is the whole drawing, not a clipped part of it.
        QCOMPARE(painting({}), whole);
        QRect inked;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                if (qAlpha(whole.pixel(x, y)))
                    inked |= QRect(x, y, 1, 1);
        QCOMPARE(inked, QRect(QPoint(0, 0), size));
        const QPoint origin = windowPos(w, o);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const bool shown = qAlpha(whole.pixel(x, y)) != 0;
                // A painted pixel may lie under a dot created later (overlappingDots).
                QWidget* hit = w->content()->childAt(origin + QPoint(x, y));
                QVERIFY2(shown ? hit == o || qobject_cast<widgets::Oval*>(hit) : hit != o,
                         qPrintable(QStringLiteral("(%1, %2) painted %3").arg(x).arg(y).arg(shown)));
            }
        // A click on a pixel of its edge row counts as a click on the dot.
        env().randoms = {1};
        clickAt(w, origin + QPoint(size.width() / 2, 0));
        QCOMPARE(o->fillColor(), QColor(255, 0, 0));
    }

    // Where two dots overlap, the dot created later lies on top and takes the
    // clicks on the pixels they share.
    void overlappingDots_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("under");
        QTest::newRow("page 1 A over Z") << 1 << 0 << 25;
        QTest::newRow("page 9 3 over 63") << 9 << 0 << 20;
    }
    void overlappingDots() {
        QFETCH(int, n);
        QFETCH(int, top);
        QFETCH(int, under);
        PageWindow* w = openPage(n);
        QVERIFY(w);
        auto area = [&](int d) {
            widgets::Oval* o = w->controls().dot(d);
            return o->mask().translated(windowPos(w, o));
        };
        const QRegion shared = area(top).intersected(area(under));
        QVERIFY2(!shared.isEmpty(), "the dots do not overlap");
        for (const QRect& r : shared)
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    QVERIFY2(w->content()->childAt(x, y) == w->controls().dot(top), qPrintable(pt({x, y})));
    }

    // A click on a label does nothing, also on a colouring page where the label
    // stands over the picture: no fill under it and no tone.
    void labelsTakeNoClick_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("labels"); // staying labels and captions in sight
        QTest::newRow("28 captions") << 28 << 2;
        QTest::newRow("34 calendar") << 34 << 38;
    }
    void labelsTakeNoClick() {
        QFETCH(int, n);
        QFETCH(int, labels);
        PageWindow* w = openPage(n);
        QVERIFY(w);
        playWholePuzzle(w);
        QVERIFY(turnNow(w));
        QTRY_VERIFY(!w->tones()->timer()->isActive());
        QList<widgets::StaticText*> staying;
        for (const page::RepaintRef& r : w->puzzle().repaintAfterFill) {
            if (r.extra)
                staying << w->controls().extraLabel(r.name);
            else
                for (int i = r.lo; i <= r.hi; ++i)
                    staying << w->controls().label(r.array, i);
        }
        staying.removeIf([](widgets::StaticText* t) { return !t || t->isHidden(); });
        QCOMPARE(staying.size(), labels);
        // Every region of the picture can take the paint, so any fill would show.
        clickAt(w, swatchPoint(w, 1)); // red
        QTRY_VERIFY(!w->tones()->timer()->isActive());
        w->picture()->fill(Qt::white);
        const QImage before = *w->picture();
        env().notes.clear();
        for (widgets::StaticText* t : staying) {
            clickAt(w, QRect(windowPos(w, t), t->size()).center());
            QVERIFY2(!w->tones()->timer()->isActive() && !sharedState().tonePending, qPrintable(t->text()));
        }
        QVERIFY(*w->picture() == before);
        QVERIFY(env().notes.isEmpty());
    }

    // Every text a page shows as it opens, and every cell of the Index, shows
    // whole: no letter runs past its box's edge, no descender below its bottom,
    // and no cell is cut short with an ellipsis. An Index cell is made smaller
    // only where it would be cut at the list's size.
    void textsStandWholeInTheirBoxes_data() {
        QTest::addColumn<int>("n"); // 0: the Index
        for (int n = 1; n <= kPages; ++n)
            QTest::addRow("page %d", n) << n;
        QTest::newRow("Index") << 0;
    }
    void textsStandWholeInTheirBoxes() {
        QFETCH(int, n);
        Problems pr;
        if (n > 0) {
            PageWindow* w = openPage(n);
            QVERIFY(w);
            // The design face is the Mac's own; the nearest face the machine
            // has stands in for it.
            const QStringList& standIns = platform::designFaceStandIns();
            const auto have = std::find_if(standIns.begin(), standIns.end(),
                                           [](const QString& f) { return QFontDatabase::hasFamily(f); });
            QVERIFY(have != standIns.end());
            QCOMPARE(QFontInfo(w->controls().pageNumberLabel()->font()).family().section(QStringLiteral(" ["), 0, 0), *have);
            const QRect window(QPoint(0, 0), w->content()->size());
            int seen = 0;
            for (widgets::StaticText* t : w->content()->findChildren<widgets::StaticText*>()) {
                // A label parked beyond the window's edges is not shown to anyone.
                if (!t->isVisibleTo(w) || t->text().isEmpty() || !window.intersects(QRect(windowPos(w, t), t->size())))
                    continue;
                ++seen;
                expectWholeText(pr, QStringLiteral("'%1' at %2, size %3").arg(t->text(), pt(windowPos(w, t))).arg(t->textSize()), t);
            }
            QVERIFY(seen > 2);
        } else {
            shell::IndexWindow* index = infoWindows().index();
            index->show();
            QVERIFY(QTest::qWaitForWindowExposed(index));
            QTreeWidget* list = index->puzzleList();
            const int visibleRight = list->viewport()->width() - 1;
            const int designSize = list->font().pixelSize();
            constexpr int kRoom = 300;
            auto notWhite = [](QRgb c) { return c != qRgb(255, 255, 255); };
            // How the view cuts a cell as it draws it now: ink beyond the cell's
            // shown part, or the text cut short. Empty when it shows whole.
            auto howCut = [&](const QModelIndex& cell) {
                QStringList cuts;
                const QRect rect = list->visualRect(cell);
                QRect box(rect.left(), 0, std::min(rect.right(), visibleRight) - rect.left() + 1, rect.height() - 1);
                const QImage inPlace = indexCell(list, cell, rect, kRoom);
                const QImage roomy = indexCell(list, cell, rect.adjusted(0, 0, kRoom, 0), kRoom);
                const QRect ink = inkBounds(roomy, QPoint(0, 0), notWhite);
                if (!box.contains(ink))
                    cuts << inkText(ink.translated(-box.left(), 0), box.size());
                if (inPlace != roomy)
                    cuts << QStringLiteral("cut short");
                return cuts.join(QStringLiteral(", "));
            };
            for (int r = 0; r < list->topLevelItemCount(); ++r) {
                QTreeWidgetItem* row = list->topLevelItem(r);
                for (int c = 0; c < list->columnCount(); ++c) {
                    const QModelIndex cell = list->model()->index(r, c);
                    const QString what = QStringLiteral("row %1 '%2'").arg(r + 1).arg(cell.data().toString());
                    const QString cut = howCut(cell);
                    pr.expect(cut.isEmpty(), what + QStringLiteral(": ") + cut);
                    // A cell is drawn at the list's size, or smaller only where
                    // the view would cut it at that size, and then not much smaller.
                    const QVariant ownFont = row->data(c, Qt::FontRole);
                    const int size = ownFont.isValid() ? ownFont.value<QFont>().pixelSize() : designSize;
                    if (size == designSize)
                        continue;
                    row->setData(c, Qt::FontRole, QVariant());
                    const bool cutAtDesignSize = !howCut(cell).isEmpty();
                    row->setData(c, Qt::FontRole, ownFont);
                    pr.expect(size < designSize && size >= designSize * 2 / 3 && cutAtDesignSize,
                              what + QStringLiteral(": size %1, where %2 %3").arg(size).arg(designSize)
                                         .arg(cutAtDesignSize ? QStringLiteral("is cut") : QStringLiteral("shows whole")));
                }
            }
            index->close();
            settle();
        }
        QVERIFY2(pr.list.isEmpty(), qPrintable(pr.text()));
    }

    // Page 28's captions stand whole in their boxes, in the handwriting face the
    // machine has, and in the italic serif that stands in when it has none.
    void captionsFitTheirBoxes_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("handwriting");
        QTest::newRow("Summer, handwriting face") << QStringLiteral("stTag") << true;
        QTest::newRow("vacation, handwriting face") << QStringLiteral("stTag2") << true;
        QTest::newRow("Summer, no handwriting face") << QStringLiteral("stTag") << false;
        QTest::newRow("vacation, no handwriting face") << QStringLiteral("stTag2") << false;
    }
    void captionsFitTheirBoxes() {
        QFETCH(QString, caption);
        QFETCH(bool, handwriting);
        PageWindow* w = openPage(28);
        QVERIFY(w);
        widgets::StaticText* label = w->controls().extraLabel(caption);
        QVERIFY(label);
        QFont font = label->font();
        // The face drawn, without the foundry that tells apart faces of one name.
        auto face = [](const QFont& f) { return QFontInfo(f).family().section(QStringLiteral(" ["), 0, 0); };
        if (handwriting) {
            const QStringList& faces = page::handwritingFaces();
            if (std::none_of(faces.begin(), faces.end(), [](const QString& f) { return QFontDatabase::hasFamily(f); }))
                QSKIP("no handwriting face on this machine (scripts/deps.sh installs one)");
            QVERIFY2(faces.contains(face(font)), qPrintable(face(font)));
            QVERIFY(!font.italic());
        } else {
            QFont base = font;
            base.setPixelSize(36);
            font = page::captionFont(base, label->text(), label->size(), {QStringLiteral("No Such Handwriting")});
            QCOMPARE(face(font), QStringLiteral("DejaVu Serif"));
            QVERIFY(font.italic());
        }
        QVERIFY(font.pixelSize() > 24); // still a caption, not small print
        // The text drawn in its box loses nothing against the same text with
        // room to spare.
        auto ink = [&](QSize size) {
            widgets::StaticText t(nullptr);
            t.setFont(font);
            t.setAlignment(Qt::AlignLeft | Qt::AlignTop);
            t.setText(label->text());
            t.resize(size);
            QImage img(size, QImage::Format_RGB32);
            img.fill(Qt::white);
            t.render(&img);
            int n = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    n += qGray(img.pixel(x, y)) < 128;
            return n;
        };
        const int inBox = ink(label->size());
        QVERIFY(inBox > 100);
        QCOMPARE(inBox, ink(label->size() + QSize(300, 100)));
    }

    // Labels laid over the picture stay readable above a fill under them.
    // A text fits its box where its ink stands inside the box or the margin its
    // owner gives round it; the margin is room, not where the text is placed.
    void textFitsItsBoxAndMargin_data() {
        QTest::addColumn<QSize>("grow"); // added to the size the text needs
        QTest::addColumn<QMargins>("margin");
        QTest::addColumn<bool>("fits");
        QTest::newRow("room to spare") << QSize(10, 10) << QMargins() << true;
        QTest::newRow("too narrow") << QSize(-6, 10) << QMargins() << false;
        QTest::newRow("too narrow, ink in the right margin") << QSize(-6, 10) << QMargins(0, 0, 10, 0) << true;
        QTest::newRow("too narrow, margin on the left only") << QSize(-6, 10) << QMargins(10, 0, 0, 0) << false;
        QTest::newRow("too shallow, ink in the margin below") << QSize(10, -100) << QMargins(0, 0, 0, 40) << true;
        QTest::newRow("too shallow, margin above only") << QSize(10, -100) << QMargins(0, 40, 0, 0) << false;
    }
    void textFitsItsBoxAndMargin() {
        QFETCH(QSize, grow);
        QFETCH(QMargins, margin);
        QFETCH(bool, fits);
        QFont font(platform::kDesignFace);
        font.setPixelSize(12);
        const QString text = QStringLiteral("mmmm");
        const QFontMetrics m(font);
        const QSize box = (QSize(m.horizontalAdvance(text), m.height()) + grow).expandedTo(QSize(1, 1));
        QCOMPARE(page::textFits(font, text, box, Qt::AlignLeft, margin), fits);
    }

    // A text is made smaller only until it fits, and where no readable size
    // fits, that is said rather than a fit claimed.
    void shrinkingSaysWhetherItFitted_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("fitted");
        QTest::addColumn<bool>("smaller");
        QTest::newRow("fits as it is") << QStringLiteral("dog") << 100 << true << false;
        QTest::newRow("fits smaller") << QStringLiteral("stamped envelope") << 80 << true << true;
        QTest::newRow("fits at no readable size") << QStringLiteral("stamped envelope") << 10 << false << true;
    }
    void shrinkingSaysWhetherItFitted() {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(bool, fitted);
        QFETCH(bool, smaller);
        QFont font(platform::kDesignFace);
        font.setPixelSize(12);
        const QSize box(width, QFontMetrics(font).height());
        bool found = !fitted;
        const QFont shrunk = page::shrunkToFit(font, text, box, Qt::AlignLeft, &found);
        QCOMPARE(found, fitted);
        QCOMPARE(shrunk.pixelSize() < 12, smaller);
        QCOMPARE(page::textFits(shrunk, text, box, Qt::AlignLeft), fitted);
        if (fitted && smaller) { // the largest size that fits
            QFont larger = shrunk;
            larger.setPixelSize(shrunk.pixelSize() + 1);
            QVERIFY(!page::textFits(larger, text, box, Qt::AlignLeft));
        }
        QCOMPARE(page::shrunkToFit(font, text, box, Qt::AlignLeft), shrunk); // with or without asking
    }

    void labelsStayAboveFills_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<int>("array");
        QTest::addColumn<int>("index");
        QTest::newRow("28 Summer") << 28 << QStringLiteral("stTag") << -1 << -1;
        QTest::newRow("28 vacation") << 28 << QStringLiteral("stTag2") << -1 << -1;
        QTest::newRow("34 day number 1") << 34 << QString() << int(kNumberLabels) << 0;
        QTest::newRow("34 day number 31") << 34 << QString() << int(kNumberLabels) << 30;
        QTest::newRow("34 Sunday") << 34 << QString() << int(kLowerCaseLabels) << 0;
    }
    void labelsStayAboveFills() {
        QFETCH(int, n);
        QFETCH(QString, extra);
        QFETCH(int, array);
        QFETCH(int, index);
        PageWindow* w = openPage(n);
        QVERIFY(w);
        playWholePuzzle(w);
        QVERIFY(turnNow(w));
        widgets::StaticText* label = extra.isEmpty() ? w->controls().label(array, index) : w->controls().extraLabel(extra);
        QVERIFY(label);
        QVERIFY(!label->isHidden());
        const QRect box(windowPos(w, label), label->size());
        // A white picture, so the fill under the label reaches all of it.
        w->picture()->fill(Qt::white);
        w->controls().canvas()->update();
        auto count = [&](auto pred) {
            const QImage img = w->content()->grab().toImage();
            const qreal dpr = img.devicePixelRatio();
            int c = 0;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    if (pred(QColor(img.pixel(int(x * dpr), int(y * dpr)))))
                        ++c;
            return c;
        };
        auto dark = [](QColor c) { return qGray(c.rgb()) < 100; };
        auto yellow = [](QColor c) { return c.red() > 220 && c.green() > 220 && c.blue() < 60; };
        const int darkBefore = count(dark);
        QVERIFY2(darkBefore > 5, "the label draws no text here");
        clickAt(w, swatchPoint(w, 5)); // yellow
        QCOMPARE(w->selectedColour(), QColor(255, 255, 0));
        // A click on the picture beside the label: the label itself takes no click.
        QPoint beside = box.topLeft() - QPoint(1, 1);
        while (w->content()->childAt(beside) != w->controls().canvas())
            beside -= QPoint(1, 0);
        clickAt(w, beside);
        const QPoint under = box.center() - w->controls().canvas()->pos();
        QCOMPARE(pixelAt(w, under.x(), under.y()), 0xffff00u);
        // Edge pixels blend with the new colour, so the count may move a little.
        const int darkAfter = count(dark);
        QVERIFY2(darkAfter >= darkBefore * 3 / 4,
                 qPrintable(QStringLiteral("%1 of %2").arg(darkAfter).arg(darkBefore)));
        // Around its letters the label lets the new colour through.
        QVERIFY(count(yellow) > box.width() * box.height() / 3);
    }
};

QTEST_MAIN(TestPages)
#include "test_pages.moc"
