// The page data reader refuses files it cannot trust, with a reason, instead of
// building a page from them.
#include "page/pagepuzzle.h"

#include <QTest>

// Each row of refusesBadData_data is one broken page, and refusesBadData runs once per row.
// acceptsAMinimalPage is the counterpart that must parse.
class TestPageData : public QObject {
    Q_OBJECT

private slots:
    void refusesBadData_data() {
        QTest::addColumn<QByteArray>("json");
        const QByteArray two = R"("dots": [{"x": 100, "y": 100}, {"x": 200, "y": 100}])";
        const QByteArray line = R"("lines": [{"i": 0, "x1": 106, "y1": 106, "x2": 206, "y2": 106}])";
        // The base is two dots and the line between them, with target 1. The extra text goes
        // straight after the line array, so it must bring its own leading comma.
        auto page = [&](const QByteArray& extra) {
            return "{\"page\": 1, \"target\": 1, " + two + ", " + line + extra + "}";
        };
        QTest::newRow("not json") << QByteArray("{page: 1");
        QTest::newRow("not an object") << QByteArray("[1]");
        QTest::newRow("no target") << QByteArray(R"({"page": 1})");
        // Valid JSON that fits a double, but far outside what an int can hold.
        QTest::newRow("number beyond int") << QByteArray(R"({"page": 1, "target": 1e81})");
        QTest::newRow("not a whole number") << QByteArray(R"({"page": 1, "target": 2.5})");
        QTest::newRow("target is text") << QByteArray(R"({"page": 1, "target": "25"})");
        QTest::newRow("fewer elements than dots") << page(R"(, "dotCount": 1)");
        QTest::newRow("line outside its count") << page(R"(, "lineCount": 0)");
        // Two dots form the pair 0-1, but nothing describes a line for it.
        QTest::newRow("pair without a line")
            << QByteArray("{\"page\": 1, \"target\": 1, " + two + "}");
        QTest::newRow("unknown label array") << page(R"(, "labels": {"stOther": {"count": 1}})");
        // A count of 1 leaves 0 as the one valid index, so 3 is outside.
        QTest::newRow("label out of range")
            << page(R"(, "labels": {"stLetters": {"count": 1, "items": [{"i": 3, "text": "A", "x": 1, "y": 1}]}})");
        QTest::newRow("bad stack entry") << page(R"(, "stack": ["dots 0-1", "wheels 3", "FIXED"])");
        QTest::newRow("stack without FIXED") << page(R"(, "stack": ["dots 0-1"])");
        // The range 0-1 already covers dot 1.
        QTest::newRow("element twice in stack") << page(R"(, "stack": ["dots 0-1", "dot 1", "FIXED"])");
        QTest::newRow("stack index too big") << page(R"(, "stack": ["dots 0-40", "FIXED"])");
        QTest::newRow("huge range") << page(R"(, "stack": ["dots 0-2000000000", "FIXED"])");
        // This is the largest 32-bit int: adding one to it, as a count or loop end might, would
        // overflow.
        QTest::newRow("index at the largest int") << page(R"(, "stack": ["dots 2147483647", "FIXED"])");
        QTest::newRow("range to the largest int") << page(R"(, "stack": ["dots 2147483600-2147483647", "FIXED"])");
        QTest::newRow("repaint of unknown label") << page(R"(, "repaintAfterFill": ["stTag"])");
        QTest::newRow("bad alignment")
            << page(R"(, "labels": {"stLetters": {"count": 1, "items": [{"text": "A", "x": 1, "y": 1, "align": "up"}]}})");
        // One dot and target 0 need no line, which leaves the zero width as the reason to refuse.
        QTest::newRow("dot of no size") << QByteArray(R"({"page": 1, "target": 0, "dots": [{"x": 1, "y": 1, "w": 0}]})");
    }
    // Only the presence of a reason is checked, not its wording, so a new row should contain a
    // single fault.
    void refusesBadData() {
        QFETCH(QByteArray, json);
        QString why;
        QVERIFY(!page::parsePuzzle(json, &why));
        QVERIFY(!why.isEmpty());
        // This is Qt's text for a JSON parse that succeeded. "[1]" parses well, so its reason has
        // to come from somewhere other than the JSON parser.
        QVERIFY(why != QLatin1String("no error occurred"));
    }

    void acceptsAMinimalPage() {
        QString why;
        auto p = page::parsePuzzle(R"({"page": 7, "target": 1, "dots": [{"x": 100, "y": 100}, {"x": 200, "y": 100}],
            "lines": [{"i": 0, "fromDotCentres": true}]})",
                                   &why);
        QVERIFY2(p, qPrintable(why));
        // The list is filled up to 36 dots, while usedDots still counts the two given.
        QCOMPARE(p->dots.size(), 36);
        QCOMPARE(p->usedDots, 2);
        // With fromDotCentres the ends come from dots 0 and 1: 100 + 6 and 200 + 6.
        QCOMPARE(p->lines[0].x1, 106);
        QCOMPARE(p->lines[0].x2, 206);
        // Spares are made off the window.
        QVERIFY(p->dots[2].x > 900);
        QVERIFY(p->lines[1].x1 > 900);
    }
};

QTEST_MAIN(TestPageData)
#include "test_pagedata.moc"
