#include "shell/indexwindow.h"

#include "page/textfit.h"
#include "shell/infowindowsupport.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTreeWidget>

#include <cmath>

namespace shell {

namespace {

// The table exactly as it is shown, cell for cell. It is fixed text, not
// derived from the puzzle data, so a count here need not match its page's own.
// Note the blank at the end of page 84's labelling.
constexpr char kTableText[] =
    "Page\tGraphic\tLabeling\tNum of Dots\r"
    "1\tpizza\tletters (capitals)\t26\r"
    "2\ttooth brush\tnumbers\t18\r"
    "3\tpurse\tletters (lower case)\t21\r"
    "4\thouse\tnumbers as words\t18\r"
    "5\tbutterfly\tnumbers\t38\r"
    "6\tfish\tnumbers\t31\r"
    "7\ttree\tnumbers\t31\r"
    "8\tsafety pin\tnumbers by 2s\t22\r"
    "9\tsun\tnumbers by 3s\t21\r"
    "10\tsnow man\tletters (capitals)\t20\r"
    "11\tleaf\tnumbers by 5s\t32\r"
    "12\tflower\tnumbers\t48\r"
    "13\tmitten\tletters (capitals)\t26\r"
    "14\tlight bulb\tletters (lower case)\t23\r"
    "15\tpretzel\tnumbers\t28\r"
    "16\tapple\tletters (capitals)\t26\r"
    "17\tumbrella\tnumbers\t13\r"
    "18\twatch\tnumbers\t23\r"
    "19\tturtle\tletters (lower case)\t25\r"
    "20\trug\tletters (upper and lower)\t26\r"
    "21\tpaint pallette\tnumbers\t24\r"
    "22\tduck\tnumbers\t37\r"
    "23\thand mirror\tnumbers\t22\r"
    "24\tginger bread man\tnumbers\t44\r"
    "25\tbutton\tnumbers by 5s\t22\r"
    "26\tpencil\tletters (capitals)\t18\r"
    "27\teggs and bacon\tletters (capitals)\t15\r"
    "28\tgreeting card\tnumbers\t20\r"
    "29\tflip flops\tnone\t30\r"
    "30\tstocking hat\tletters (lower case)\t10\r"
    "31\tguitar\tletters (lower and upper)\t31\r"
    "32\tcoconut tree\tnumbers\t18\r"
    "33\tkey\tletters (capitals)\t24\r"
    "34\tMay calendar\tnumbers as words\t28\r"
    "35\tscissors\tletters (lower case)\t19\r"
    "36\tghost\tnumbers\t16\r"
    "37\teye\tletters (capitals)\t26\r"
    "38\tspinning top\tnumbers by 2s\t15\r"
    "39\ttennis racket\tnumbers by 5s\t13\r"
    "40\tboy's hair\tnumbers by 3s\t15\r"
    "41\tmusic cd\tletters (upper and lower)\t13\r"
    "42\tsnow flake\tletters (lower case)\t12\r"
    "43\twatermelon\tletters (capitals)\t17\r"
    "44\tshoes\tletters (lower case)\t22\r"
    "45\tpopsicle\tletters (capitals)\t25\r"
    "46\tletter blocks\tletters (capitals)\t17\r"
    "47\tsoup bowl\tnumbers\t22\r"
    "48\tcat\tletters (lower case)\t24\r"
    "49\tcherry\tnumbers\t19\r"
    "50\twall mirror\tletters (capitals)\t16\r"
    "51\tflash light\tletters (lower case)\t20\r"
    "52\tdice\tletters (capitals)\t20\r"
    "53\tice cream\tnumbers\t25\r"
    "54\tlamp\tletters (lower case)\t23\r"
    "55\tleaf\tletters (capitals)\t26\r"
    "56\tSaturn\tnumbers\t19\r"
    "57\tsandwich\tletters (lower case)\t26\r"
    "58\tlollipop\tletters (capitals)\t21\r"
    "59\tvolcanoe\tnumbers\t24\r"
    "60\tpush pin\tletters (lower case)\t23\r"
    "61\thammer\tletters (capitals)\t23\r"
    "62\tmarquee\tnumbers\t19\r"
    "63\tsunrise\tletters (lower case)\t21\r"
    "64\tnumber blocks\tletters (capitals)\t24\r"
    "65\tthermometer\tnumbers\t25\r"
    "66\twinning ribbon\tletters (capitals)\t22\r"
    "67\tcupcake\tnumbers\t25\r"
    "68\tValentine card\tletters (lower case)\t24\r"
    "69\tglasses\tletters (capitals)\t22\r"
    "70\tlilly pad\tnumbers\t17\r"
    "71\tdinosaur\tletters (lower case)\t21\r"
    "72\tbee hive\tletters (capitals)\t21\r"
    "73\tcup and straw\tnumbers\t22\r"
    "74\tspider web\tletters (capitals)\t22\r"
    "75\tflower\tnumbers\t25\r"
    "76\tcookie and milk\tletters (lower case)\t24\r"
    "77\tsquid\tletters (capitals)\t21\r"
    "78\tpaw print\tnumbers\t24\r"
    "79\tchalk board\tletters (lower case)\t20\r"
    "80\tjack in the box\tletters (capitals)\t22\r"
    "81\tleaf\tnumbers\t25\r"
    "82\train cloud\tletters (lower case)\t25\r"
    "83\tjewelry\tletters (capitals)\t18\r"
    "84\tdog\tnumbers \t25\r"
    "85\tstamped envelope\tletters\t22\r"
    "86\tbandage\tletters (capitals)\t20\r"
    "87\thalf orange\tnumbers\t22\r"
    "88\topen book\tletters (lower case)\t22\r"
    "89\tmagic top hat\tletters (capitals)\t24\r"
    "90\tbingo card\tnumbers\t22\r"
    "91\tboat\tletters (capitals)\t15\r"
    "92\tbow tie\tnumbers\t23\r"
    "93\tevergreen tree\tletters (lower case)\t26\r"
    "94\tupper lip\tletters (capitals)\t17\r"
    "95\tcell phone\tnumbers\t25\r"
    "96\that\tletters (lower case)\t26\r"
    "97\tmouse\tletters (capitals)\t25\r"
    "98\tbird\tnumbers\t23\r"
    "99\tpeas in a pod\tletters (lower case)\t20\r"
    "100\tpillow\tletters (capitals)\t26";

// A thin solid line under every row; there are no lines between the columns.
// A row is as deep as its face's ascent and descent, and a pixel more for the
// line, so that the line cuts no tail of a g, j, p or y.
constexpr int kRowLine = 1;

class RowLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QFontMetricsF metrics(opt.font);
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(int(std::ceil(metrics.ascent() + metrics.descent())) + kRowLine);
        return size;
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(p, option, index);
        // One screen pixel deep at any scale, as an item view's grid line is,
        // and in the row's last screen pixel, so that on a scaled screen too
        // the text keeps all the rest of the row.
        const qreal pixel = 1.0 / p->device()->devicePixelRatioF();
        p->fillRect(QRectF(option.rect.left(), option.rect.bottom() + 1 - pixel, option.rect.width(), pixel),
                    option.palette.color(QPalette::Mid));
    }

protected:
    // The text stands at the top of its row, clear of the line. (Drawn in a
    // row made shorter instead, on a scaled screen the row's end can fall
    // inside a pixel, and the clip then takes the tails' last pixel.)
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->displayAlignment = (option->displayAlignment & ~Qt::AlignVertical_Mask) | Qt::AlignTop;
    }
};

// The list takes the focus as a whole: until the user picks a row, no row is
// made current, so no cell carries a focus or current-item frame. (A plain item
// view makes its first row current whenever it gains the focus.)
class IndexList : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    void focusInEvent(QFocusEvent* e) override {
        QTreeWidget::focusInEvent(e);
        if (!selectionModel()->hasSelection())
            selectionModel()->clearCurrentIndex();
    }
};

// The width of a one-line text as the view lays out a cell's text in room of
// this width; a wider text it cuts short. (It is fractional, and may differ
// from the font metrics' advance by a pixel where kerning or hinting moves it.)
qreal laidOutWidth(const QFont& font, const QString& text, int room) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::ManualWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(room);
    const qreal width = line.naturalTextWidth();
    layout.endLayout();
    return width;
}

} // namespace

IndexWindow::IndexWindow() : QWidget(nullptr, detail::kInfoWindowFlags) {
    m_content = detail::setUpInfoWindow(this, QStringLiteral("Index"), 424, 516);
    detail::centreOnMainScreen(this);

    m_puzzleList = new IndexList(m_content);
    m_puzzleList->setObjectName(QStringLiteral("puzzleList"));
    m_puzzleList->setFont(detail::designFont(m_puzzleList->font(), 12));
    m_puzzleList->setGeometry(12, 7, 401, 498);
    m_puzzleList->setFocusPolicy(Qt::StrongFocus);
    m_puzzleList->setFrameShape(QFrame::StyledPanel);
    m_puzzleList->installEventFilter(this);
    m_puzzleList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_puzzleList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_puzzleList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_puzzleList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_puzzleList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_puzzleList->setDragDropMode(QAbstractItemView::NoDragDrop);
    m_puzzleList->setRootIsDecorated(false);
    m_puzzleList->setItemsExpandable(false);
    m_puzzleList->setSortingEnabled(false);
    m_puzzleList->setItemDelegate(new RowLineDelegate(m_puzzleList));

    const QList<QByteArray> lines = QByteArray(kTableText).split('\r');
    QList<QTreeWidgetItem*> rows;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QStringList cells;
        for (const QByteArray& cell : lines[i].split('\t'))
            cells << QString::fromLatin1(cell);
        if (i == 0) {
            m_puzzleList->setColumnCount(int(cells.size()));
            m_puzzleList->setHeaderLabels(cells);
            continue;
        }
        auto* row = new QTreeWidgetItem(cells);
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren);
        rows << row;
    }
    m_puzzleList->addTopLevelItems(rows);

    QHeaderView* header = m_puzzleList->header();
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->setSortIndicatorShown(false);
    const int widths[] = {50, 100, 150, 100};
    for (int c = 0; c < 4; ++c) {
        header->setSectionResizeMode(c, QHeaderView::Fixed);
        m_puzzleList->setColumnWidth(c, widths[c]);
    }

    // The columns were sized for the design face; a cell that the face
    // standing in for it would cut is set a little smaller, and only such a
    // cell. The view sets a cell's line of text at the top of its row, above
    // the row's line, between a margin on each side, and it cuts short, with
    // an ellipsis, a text wider than that; the margins are still the cell's
    // own, so ink may reach into them (a "j" may hang a pixel left of where its
    // text starts). A cell that no readable size fits is left at the smallest,
    // which shows the most of it.
    const int margin = m_puzzleList->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_puzzleList) + 1;
    const int textHeight = m_puzzleList->sizeHintForRow(0) - kRowLine;
    const QFont font = m_puzzleList->font();
    for (QTreeWidgetItem* row : rows) {
        for (int c = 0; c < 4; ++c) {
            const QString text = row->text(c);
            auto fits = [&](const QFont& f) {
                const int lineHeight = QFontMetrics(f).height();
                const QSize textRoom(widths[c] - 2 * margin, lineHeight);
                const QMargins restOfCell(margin, 0, margin, textHeight - lineHeight);
                return laidOutWidth(f, text, textRoom.width()) <= textRoom.width() &&
                       page::textFits(f, text, textRoom, Qt::AlignLeft, restOfCell);
            };
            const QFont shown = page::shrunkToFit(font, fits);
            if (shown.pixelSize() != font.pixelSize())
                row->setFont(c, shown);
        }
    }
}

namespace {
constexpr int kFocusRing = 3; // pixels, drawn just outside the list's border
}

void IndexWindow::paintEvent(QPaintEvent* e) {
    QWidget::paintEvent(e);
    if (!m_puzzleList || !m_puzzleList->hasFocus())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::Active, QPalette::Highlight), kFocusRing));
    p.setBrush(Qt::NoBrush);
    const qreal half = kFocusRing / 2.0;
    p.drawRoundedRect(QRectF(listFrame()).adjusted(-half, -half, half, half), kFocusRing, kFocusRing);
}

bool IndexWindow::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_puzzleList && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut))
        update(listFrame().adjusted(-kFocusRing, -kFocusRing, kFocusRing, kFocusRing));
    return QWidget::eventFilter(watched, e);
}

QRect IndexWindow::listFrame() const {
    return QRect(m_puzzleList->mapTo(this, QPoint(0, 0)), m_puzzleList->size());
}

} // namespace shell
