// The Help, About, Preferences and Index windows, read back from live windows:
// their design, their texts and pictures from the bundle, what their controls
// do, and the one-live-window rule.
#include "testsupport.h"

#include "widgets/canvas.h"
#include "widgets/filledrect.h"
#include "widgets/statictext.h"
#include "shell/aboutwindow.h"
#include "shell/helpwindow.h"
#include "shell/indexwindow.h"
#include "shell/infowindows.h"
#include "shell/pageregistry.h"
#include "platform/boundedread.h"
#include "shell/preferenceswindow.h"
#include "state/resources.h"

#include <QCheckBox>
#include <QDir>
#include <QMenuBar>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTreeWidget>
#include <QtMath>

#include <utility>

using namespace testsupport;

namespace {

// A program that has not started, on the fakes as they are, with its shared
// state as start-up leaves it.
void buildWithStartUpState(int baseSize = 12) {
    buildProgram();
    sharedState().fontFamily = QStringLiteral("Geneva");
    sharedState().fontSize = baseSize;
    sharedState().soundOn = true;
    sharedState().printingEnabled = false;
}

// The same, on fakes cleared.
void freshState(int baseSize = 12) {
    stopProgram();
    env().clear();
    buildWithStartUpState(baseSize);
}

template <class T = QWidget>
T* control(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(QLatin1String(name));
    if (!c)
        qWarning("no control %s", name);
    return c;
}

void click(QWidget* w, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(w, button, Qt::NoModifier, QPoint(5, w->height() / 2));
}

void hover(QWidget* w, bool enter) {
    if (enter) {
        QEnterEvent e(QPointF(2, 2), QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)));
        QCoreApplication::sendEvent(w, &e);
    } else {
        QEvent e(QEvent::Leave);
        QCoreApplication::sendEvent(w, &e);
    }
}

// The content area has the design size and stands right under the program's
// menu bar; the window is as big as the two and cannot be resized.
void checkFixedWindow(QWidget* w, QWidget* content, const QString& title, QSize size) {
    QCOMPARE(w->windowTitle(), title);
    QCOMPARE(content->parentWidget(), w);
    QCOMPARE(content->size(), size);
    auto* bar = w->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(bar);
    QVERIFY(bar->height() > 0);
    QCOMPARE(bar->geometry(), QRect(0, 0, size.width(), bar->height()));
    QCOMPARE(content->pos(), QPoint(0, bar->height()));
    const QSize whole = size + QSize(0, bar->height());
    QCOMPARE(w->size(), whole);
    QCOMPARE(w->minimumSize(), whole);
    QCOMPARE(w->maximumSize(), whole);
    QVERIFY(w->isWindow());
    QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
    const Qt::WindowFlags f = w->windowFlags();
    QVERIFY(f & Qt::WindowCloseButtonHint);
    QVERIFY(f & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(f & Qt::WindowMaximizeButtonHint));
}

bool hasWhiteBackground(QWidget* w) {
    return w->autoFillBackground() && w->palette().color(QPalette::Window) == QColor(255, 255, 255);
}

QColor textColour(QWidget* w) { return w->palette().color(QPalette::WindowText); }

bool allWhite(const QImage& img) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                return false;
    return true;
}

// The Help menu's windows by row number: Help, About, Preferences, Index.
// The help texts as the source tree holds them.
const QString kHelpSource = QStringLiteral(VELK_SOURCE_DIR "/help/");
QString helpText(const QString& file) {
    return QString::fromLatin1(readFile(kHelpSource + file));
}

// unit repeated to exactly this many bytes, the last whole unit followed by "W"s.
QByteArray repeated(const QByteArray& unit, qint64 bytes) {
    QByteArray text;
    while (text.size() + unit.size() <= bytes)
        text += unit;
    return text + QByteArray(qsizetype(bytes) - text.size(), 'W');
}

QWidget* infoWindow(int kind) {
    switch (kind) {
    case 0:
        return infoWindows().help();
    case 1:
        return infoWindows().about();
    case 2:
        return infoWindows().preferences();
    default:
        return infoWindows().index();
    }
}

} // namespace

class TestInfoWindows : public QObject {
    Q_OBJECT

private slots:
    void init() { freshState(); }
    void cleanup() { stopProgram(); }

    // ---- the one-live-window rule, for all four ----

    void oneLiveWindow_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("Help") << 0;
        QTest::newRow("About") << 1;
        QTest::newRow("Preferences") << 2;
        QTest::newRow("Index") << 3;
    }

    void oneLiveWindow() {
        QFETCH(int, kind);
        QPointer<QWidget> first = infoWindow(kind);
        QVERIFY(first);
        QVERIFY(!first->isVisible()); // the accessor builds; the menu command shows
        first->show();
        QCOMPARE(infoWindow(kind), first.data());
        QCOMPARE(infoWindow(kind), first.data());
        // Closing gives the window up at once, even before it is destroyed.
        QVERIFY(first->close());
        QPointer<QWidget> second = infoWindow(kind);
        QVERIFY(second != first);
        settle();
        QVERIFY(!first); // destroyed by its close box
        QVERIFY(second);
        QCOMPARE(infoWindow(kind), second.data());
        int windows = 0;
        for (QWidget* t : QApplication::topLevelWidgets())
            windows += t->windowTitle() == second->windowTitle() ? 1 : 0;
        QCOMPARE(windows, 1);
    }

    // The frame, title bar included, stands in the middle of the available
    // area: as much room on its left as on its right, above as below (one
    // pixel more right and below where the room cannot be halved).
    void centredWindows_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("About") << 1;
        QTest::newRow("Preferences") << 2;
        QTest::newRow("Index") << 3;
    }
    void centredWindows() {
        QFETCH(int, kind);
        QWidget* w = infoWindow(kind);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        settle();
        QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        const QRect area = screen->availableGeometry();
        const QRect frame = w->frameGeometry();
        QVERIFY(frame.size() != w->size()); // the frame is more than the content
        const int left = frame.left() - area.left(), right = area.right() - frame.right();
        const int above = frame.top() - area.top(), below = area.bottom() - frame.bottom();
        QVERIFY2(right - left == (area.width() - frame.width()) % 2 && below - above == (area.height() - frame.height()) % 2,
                 qPrintable(QStringLiteral("%1 | %2, %3 / %4").arg(left).arg(right).arg(above).arg(below)));
        // Moved by the user, it stays where it was put.
        w->move(frame.topLeft() + QPoint(40, 30));
        settle();
        QCOMPARE(w->frameGeometry().topLeft(), frame.topLeft() + QPoint(40, 30));
    }

    // Each control stands where the design puts it on its window's content
    // area, under the menu bar: its place is read in the area's coordinates,
    // whatever widget it was put on. Each row is one window's controls, by
    // name.
    void controlsStandOnTheContentArea_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariantMap>("places");
        QTest::newRow("Help") << 0
                              << QVariantMap{{"textView", QRect(201, 8, 493, 461)},
                                             {"homePageLink", QRect(201, 473, 493, 20)},
                                             {"generalInformationTopic", QRect(20, 32, 175, 20)},
                                             {"systemRequirementsTopic", QRect(20, 62, 175, 20)},
                                             {"whatsNewTopic", QRect(20, 92, 175, 20)},
                                             {"faqTopic", QRect(20, 122, 175, 20)},
                                             {"supportTopic", QRect(20, 207, 175, 20)},
                                             {"useAndDistributionTopic", QRect(20, 237, 175, 20)},
                                             {"otherTitlesTopic", QRect(20, 267, 175, 20)}};
        QTest::newRow("About") << 1
                               << QVariantMap{{"illustratedByLabel", QRect(20, 166, 496, 20)},
                                              {"copyrightLabel", QRect(20, 190, 510, 20)},
                                              {"iconCanvas", QRect(10, 5, 128, 128)},
                                              {"titleCanvas", QRect(142, 6, 374, 58)},
                                              {"titleLabel", QRect(157, 69, 379, 40)},
                                              {"developedByLabel", QRect(19, 142, 511, 20)}};
        QTest::newRow("Preferences") << 2
                                     << QVariantMap{{"redStrip", QRect(0, -2, 44, 102)},
                                                    {"soundBox", QRect(122, 19, 100, 20)},
                                                    {"printingBox", QRect(122, 55, 153, 20)}};
        QTest::newRow("Index") << 3 << QVariantMap{{"puzzleList", QRect(12, 7, 401, 498)}};
    }
    void controlsStandOnTheContentArea() {
        QFETCH(int, kind);
        QFETCH(QVariantMap, places);
        QWidget* w = infoWindow(kind);
        QWidget* content = w->findChild<QWidget*>(QStringLiteral("content"), Qt::FindDirectChildrenOnly);
        QVERIFY(content);
        QVERIFY(content->pos().y() > 0); // under the menu bar
        const QPoint origin = content->mapTo(w, QPoint(0, 0));
        for (auto it = places.cbegin(); it != places.cend(); ++it) {
            QWidget* c = control(w, qPrintable(it.key()));
            QVERIFY(c);
            const QRect place(c->mapTo(w, QPoint(0, 0)) - origin, c->size());
            QVERIFY2(place == it.value().toRect(),
                     qPrintable(QStringLiteral("%1 at %2, %3 %4 x %5").arg(it.key()).arg(place.x()).arg(place.y())
                                    .arg(place.width()).arg(place.height())));
        }
    }

    // ---- Help ----

    void helpDesign_data() {
        QTest::addColumn<int>("base");
        QTest::newRow("base 12") << 12;
        QTest::newRow("base 9") << 9;
    }

    void helpDesign() {
        QFETCH(int, base);
        freshState(base);
        shell::HelpWindow* w = infoWindows().help();
        checkFixedWindow(w, w->content(), "Help", QSize(700, 500));
        QVERIFY(hasWhiteBackground(w->content()));

        QList<QWidget*> controls = {w->textView()};
        for (widgets::StaticText* t : w->findChildren<widgets::StaticText*>())
            controls << t;
        QCOMPARE(controls.size(), 9); // the text, the link and seven topics
        for (QWidget* c : controls) {
            QVERIFY(c->isEnabled());
            QCOMPARE(c->font().family(), QStringLiteral("Geneva"));
        }

        QTextEdit* text = w->textView();
        QCOMPARE(text->font().pixelSize(), base + 2);
        QVERIFY(text->isReadOnly());
        QCOMPARE(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(text->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(text->tabChangesFocus());
        QCOMPARE(text->palette().color(QPalette::Text), QColor(0, 0, 0));
        QCOMPARE(text->palette().color(QPalette::Base), QColor(255, 255, 255));
        QVERIFY(!text->font().bold() && !text->font().italic() && !text->font().underline());

        widgets::StaticText* link = w->homePageLink();
        QCOMPARE(link->text(), QStringLiteral(VELK_HOME_PAGE));
        QCOMPARE(link->font().pixelSize(), base + 2);
        QVERIFY(link->font().underline() && !link->font().bold() && !link->font().italic());
        QCOMPARE(textColour(link), QColor(255, 0, 0));
        QVERIFY(link->alignment() & Qt::AlignHCenter);

        const QStringList captions = {"General Information",        "System Requirements",
                                      "What's new in this version?", "Frequently Asked Questions",
                                      "Support",                    "Use and Distribution",
                                      "Other Titles"};
        QList<widgets::StaticText*> topics;
        for (int i = 0; i < 7; ++i)
            topics << w->topicLabel(i);
        for (int i = 0; i < topics.size(); ++i) {
            QCOMPARE(topics[i]->text(), captions[i]);
            QCOMPARE(topics[i]->font().pixelSize(), base);
            QVERIFY(topics[i]->font().underline() && !topics[i]->font().bold());
            QCOMPARE(textColour(topics[i]), QColor(0, 0, 255));
            QVERIFY(topics[i]->alignment() & Qt::AlignLeft);
        }
    }

    void helpShowsDefaultTextThenTopics_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("button");
        QTest::newRow("General Information")
            << "generalInformationTopic" << "ReadMeFirstMac1.txt" << int(Qt::LeftButton);
        QTest::newRow("System Requirements")
            << "systemRequirementsTopic" << "ReadMeFirstMac2.txt" << int(Qt::LeftButton);
        QTest::newRow("What's new") << "whatsNewTopic" << "ReadMeFirstMac3.txt" << int(Qt::LeftButton);
        QTest::newRow("FAQ") << "faqTopic" << "ReadMeFirstMac4.txt" << int(Qt::LeftButton);
        QTest::newRow("Support") << "supportTopic" << "ReadMeFirstMac6.txt" << int(Qt::LeftButton);
        QTest::newRow("Use and Distribution") << "useAndDistributionTopic" << "ReadMeFirst7.txt" << int(Qt::LeftButton);
        QTest::newRow("Other Titles") << "otherTitlesTopic" << "ReadMeFirstMac8.txt" << int(Qt::LeftButton);
        // A label takes a click from any mouse button.
        QTest::newRow("FAQ, right button") << "faqTopic" << "ReadMeFirstMac4.txt" << int(Qt::RightButton);
        QTest::newRow("Support, middle button") << "supportTopic" << "ReadMeFirstMac6.txt" << int(Qt::MiddleButton);
    }

    void helpShowsDefaultTextThenTopics() {
        QFETCH(QString, label);
        QFETCH(QString, file);
        QFETCH(int, button);
        // The texts in the bundle are the ones in the source tree, copied whole.
        const QByteArray source = readFile(kHelpSource + file);
        const QString expected = QString::fromLatin1(source);
        QVERIFY(!expected.isEmpty());
        QCOMPARE(readFile(builtResource(file)), source);

        shell::HelpWindow* w = infoWindows().help();
        w->show();
        QCOMPARE(w->textView()->toPlainText(), helpText("ReadMeFirst0.txt"));
        widgets::StaticText* topic = control<widgets::StaticText>(w, qPrintable(label));
        QVERIFY(topic);
        click(topic, Qt::MouseButton(button));
        QCOMPARE(w->textView()->toPlainText(), expected);
        click(topic, Qt::MouseButton(button)); // the same topic again changes nothing
        QCOMPARE(w->textView()->toPlainText(), expected);
    }

    // What the help texts tell a reader holds for this program: each row names
    // words a text must carry and words that would be untrue.
    void helpTextsAreTrue_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("says");
        QTest::addColumn<QStringList>("never");
        QTest::newRow("colouring keeps page 28's and 34's words")
            << "ReadMeFirstMac1.txt" << QStringList{"page 28", "page 34"} << QStringList{"the dots and labels go away"};
        QTest::newRow("the Index is the book's own table")
            << "ReadMeFirstMac1.txt" << QStringList{"book's own table"} << QStringList{"how many dots it has"};
        QTest::newRow("what's new: the Index")
            << "ReadMeFirstMac3.txt" << QStringList{"book's own note"} << QStringList{"its number of dots"};
        QTest::newRow("unticking Sound lets a sound finish")
            << "ReadMeFirstMac4.txt" << QStringList{"already playing finishes"} << QStringList{"straight away"};
        QTest::newRow("pages whose rules refuse pairs")
            << "ReadMeFirstMac4.txt" << QStringList{"page 16", "page 22"} << QStringList{};
        QTest::newRow("an outline click plays a note")
            << "ReadMeFirstMac4.txt" << QStringList{"still plays a note"}
            << QStringList{"a click on a black outline does nothing"};
        QTest::newRow("the one sound font, at its path")
            << "ReadMeFirstMac2.txt" << QStringList{QStringLiteral(VELK_SOUNDFONT)}
            << QStringList{"a General MIDI sound font ("};
        QTest::newRow("flite speaks every spoken text")
            << "ReadMeFirstMac2.txt" << QStringList{"speaks every spoken text", "instruction or title"}
            << QStringList{"for the spoken explanations of the colour tools"};
        // The program links the speech library: without it, it does not start.
        QTest::newRow("flite is needed")
            << "ReadMeFirstMac2.txt" << QStringList{"flite speech library", "does not start without it"}
            << QStringList{};
        // The program mixes every sound itself and plays it through the sound
        // server, or ALSA without one; FluidSynth only makes the notes.
        QTest::newRow("the sound goes through a sound server or ALSA")
            << "ReadMeFirstMac2.txt"
            << QStringList{"PulseAudio", "PipeWire", "ALSA", "libpulse", "libsndfile", "libsamplerate"}
            << QStringList{"FluidSynth plays everything you hear", "FluidSynth can play through", "sound system that Qt"};
        // The print box sends a parent to Ctrl+H, which opens this text: it
        // answers how printing is switched on, and where a PDF goes, whose
        // whole path the print dialog's box is too narrow to show.
        QTest::newRow("the first text answers the print box")
            << "ReadMeFirst0.txt"
            << QStringList{"Preferences", "\"Enable Printing\"", "\"Print to File (PDF)\"", "in your home folder"}
            << QStringList{};
        QTest::newRow("a click reads the words whenever sound is on")
            << "ReadMeFirst0.txt" << QStringList{"read aloud (when sound is on)"} << QStringList{"speech engine"};
        QTest::newRow("the window and its menu bar")
            << "ReadMeFirstMac2.txt" << QStringList{"835 by 685 pixels with its menu bar"} << QStringList{};
        QTest::newRow("the sounds' sound font is credited")
            << "ReadMeFirst7.txt" << QStringList{"Fluid (R3) Mono GM sound font", "MIT licence"}
            << QStringList{"its pictures, sounds and texts are the work"};
    }
    void helpTextsAreTrue() {
        QFETCH(QString, file);
        QFETCH(QStringList, says);
        QFETCH(QStringList, never);
        const QString text = helpText(file);
        QVERIFY(!text.isEmpty());
        for (const QString& s : says)
            QVERIFY2(text.contains(s), qPrintable(s));
        for (const QString& s : never)
            QVERIFY2(!text.contains(s, Qt::CaseInsensitive), qPrintable(s));
    }

    // The program needs no part of Qt for its sound or its speech: no help
    // text sends a reader to install one.
    void helpTextsAskForNoQtSoundOrSpeech() {
        for (const QString& f : QDir(kHelpSource).entryList(QDir::Files))
            for (const char* stale : {"Text to Speech", "speech plugin", "Multimedia"})
                QVERIFY2(!helpText(f).contains(QLatin1String(stale), Qt::CaseInsensitive),
                         qPrintable(f + QLatin1String(": ") + QLatin1String(stale)));
    }

    // The shortcuts are Ctrl here, and every text names them so: none speaks
    // of a Cmd or command key, or has to explain one away.
    void helpTextsNameTheControlKey() {
        for (const QString& f : QDir(kHelpSource).entryList(QDir::Files))
            for (const char* other : {"Cmd", "command key", "command plus"})
                QVERIFY2(!helpText(f).contains(QLatin1String(other), Qt::CaseInsensitive),
                         qPrintable(f + QLatin1String(": ") + QLatin1String(other)));
        const QString keys = helpText("ReadMeFirstMac4.txt");
        for (const char* key : {"Ctrl+P", "Ctrl+Q", "Ctrl+H", "Ctrl+,"})
            QVERIFY2(keys.contains(QLatin1String(key)), key);
    }

    // The default text's steps stand together as one numbered list, and
    // every help text keeps one spelling of colour.
    void helpDefaultStepsStandTogether() {
        const QStringList paragraphs = helpText("ReadMeFirst0.txt").split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QList<int> steps;
        for (int i = 0; i < paragraphs.size(); ++i)
            if (paragraphs[i].size() > 2 && paragraphs[i][0].isDigit() && paragraphs[i][1] == QLatin1Char('.'))
                steps << i;
        QCOMPARE(steps.size(), 4);
        for (int k = 0; k < steps.size(); ++k) {
            QCOMPARE(steps[k], steps[0] + k);
            QVERIFY(paragraphs[steps[k]].startsWith(QString::number(k + 1) + QLatin1Char('.')));
        }
        for (const QString& f : QDir(kHelpSource).entryList(QDir::Files))
            QVERIFY2(!helpText(f).contains(QLatin1String("color")), qPrintable(f));
    }

    void helpKeepsItsTopicWhileOpen() {
        shell::HelpWindow* w = infoWindows().help();
        w->show();
        click(w->topicLabel(4));
        const QString support = sharedState().resources->supportText();
        QCOMPARE(w->textView()->toPlainText(), support);
        QCOMPARE(infoWindows().help(), w);
        QCOMPARE(w->textView()->toPlainText(), support);
        w->close();
        settle();
        shell::HelpWindow* again = infoWindows().help();
        QCOMPARE(again->textView()->toPlainText(), sharedState().resources->welcomeText());
    }

    void helpLabelsShowThePointingHand() {
        shell::HelpWindow* w = infoWindows().help();
        for (QWidget* label : {static_cast<QWidget*>(w->homePageLink()), static_cast<QWidget*>(w->topicLabel(0)),
                               static_cast<QWidget*>(w->topicLabel(6))}) {
            hover(label, true);
            QCOMPARE(label->cursor().shape(), Qt::PointingHandCursor);
            hover(label, false);
            QCOMPARE(label->cursor().shape(), Qt::ArrowCursor);
        }
    }

    void helpLinkOpensTheWebPage() {
        shell::HelpWindow* w = infoWindows().help();
        w->show();
        click(w->topicLabel(1));
        const QString shown = w->textView()->toPlainText();
        click(w->homePageLink());
        QCOMPARE(env().openedUrls, QList<QUrl>{QUrl(QStringLiteral(VELK_HOME_PAGE))});
        QCOMPARE(w->textView()->toPlainText(), shown);
        QVERIFY(env().messages.isEmpty());
    }

    void helpWithoutItsFilesIsEmpty() {
        FakeBundle b;
        b.use();
        buildWithStartUpState();
        shell::HelpWindow* w = infoWindows().help();
        w->show();
        QVERIFY(w->textView()->toPlainText().isEmpty());
        for (widgets::StaticText* t : {w->topicLabel(0), w->topicLabel(3), w->topicLabel(6)}) {
            click(t);
            QVERIFY(w->textView()->toPlainText().isEmpty());
        }
        QVERIFY(env().messages.isEmpty());
    }

    void helpShowsAFileThatIsNotText() {
        FakeBundle b;
        static const char bytes[] = "Caf\xe9 \xff\xfe\x00 and more";
        QVERIFY(b.write("ReadMeFirst0.txt", QByteArray(bytes, sizeof bytes - 1)));
        b.use();
        buildWithStartUpState();
        shell::HelpWindow* w = infoWindows().help();
        QVERIFY(w->textView()->toPlainText().startsWith("Caf"));
        QVERIFY(w->textView()->toPlainText().contains("and more"));
    }

    // The largest help text the program reads is one the Help window can lay
    // out: one unbroken line of it, whatever its bytes, is wrapped into the
    // text area's width. A text one byte longer is not read at all, like a
    // file that cannot be opened: the area stays empty and nothing is said.
    void helpLaysOutTheLargestTextItReads_data() {
        QTest::addColumn<QByteArray>("unit");
        QTest::addColumn<qint64>("bytes");
        const qint64 cap = platform::kMaxTextBytes;
        QTest::newRow("one line at the cap") << QByteArray("W") << cap;
        QTest::newRow("no UTF-8 at the cap") << QByteArray("\xff") << cap;
        // Each letter a run of its own, in a writing direction of its own.
        QTest::newRow("two scripts by turns at the cap") << QByteArray("W\xd8\xb9") << cap;
        QTest::newRow("one line over the cap") << QByteArray("W") << cap + 1;
        QTest::newRow("no UTF-8 over the cap") << QByteArray("\xff") << cap + 1;
    }
    void helpLaysOutTheLargestTextItReads() {
        QFETCH(QByteArray, unit);
        QFETCH(qint64, bytes);
        FakeBundle b;
        const QByteArray text = repeated(unit, bytes);
        QVERIFY(b.write("ReadMeFirst0.txt", text));
        b.use();
        buildWithStartUpState();
        shell::HelpWindow* w = infoWindows().help();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTextEdit* view = w->textView();
        if (bytes > platform::kMaxTextBytes) {
            QVERIFY(view->toPlainText().isEmpty());
            QVERIFY(sharedState().resources->welcomeText().isEmpty());
        } else {
            QCOMPARE(view->toPlainText(), QString::fromUtf8(text));
            const QTextLayout* layout = view->document()->firstBlock().layout();
            QVERIFY(layout->lineCount() > 10);
            for (int i = 0; i < layout->lineCount(); ++i)
                QVERIFY(layout->lineAt(i).naturalTextWidth() <= view->viewport()->width());
            QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
            QVERIFY(view->verticalScrollBar()->maximum() > 0);
        }
        QVERIFY(env().messages.isEmpty());
    }

    // ---- About ----

    void aboutDesign() {
        shell::AboutWindow* w = infoWindows().about();
        checkFixedWindow(w, w->content(), "About", QSize(536, 217));
        QVERIFY(hasWhiteBackground(w->content()));
        QCOMPARE(w->titleLabel()->text(), QStringLiteral("Velk Dottaroo v1.5"));
        QCOMPARE(w->titleLabel()->font().pixelSize(), 16);
        QVERIFY(w->titleLabel()->font().bold());
        for (widgets::StaticText* t : {w->developedByLabel(), w->illustratedByLabel(), w->copyrightLabel()}) {
            QCOMPARE(t->font().pixelSize(), 12);
            QVERIFY(!t->font().bold() && !t->font().italic() && !t->font().underline());
            QVERIFY(!t->text().isEmpty());
        }
        // The open step replaced every design text.
        QVERIFY(w->developedByLabel()->text() != QStringLiteral("Developed by"));
        QVERIFY(w->illustratedByLabel()->text() != QStringLiteral("Illustrated by"));
        QVERIFY(w->copyrightLabel()->text() != QStringLiteral("Copyright"));
        for (widgets::StaticText* t :
             {w->titleLabel(), w->developedByLabel(), w->illustratedByLabel(), w->copyrightLabel()}) {
            QCOMPARE(textColour(t), QColor(0, 0, 0));
            QCOMPARE(t->font().family(), QStringLiteral("Geneva"));
            QVERIFY(t->alignment() & Qt::AlignLeft);
        }
    }

    void aboutSizesFollowTheBase() {
        freshState(10);
        shell::AboutWindow* w = infoWindows().about();
        QCOMPARE(w->titleLabel()->font().pixelSize(), 14);
        QCOMPARE(w->copyrightLabel()->font().pixelSize(), 10);
    }

    void aboutShowsTheIconAndTitlePicture() {
        shell::AboutWindow* w = infoWindows().about();
        QVERIFY(w->iconCanvas()->backdrop());
        QVERIFY(w->titleCanvas()->backdrop());
        QCOMPARE(w->iconCanvas()->backdrop()->size(), QSize(128, 128));
        QCOMPARE(w->titleCanvas()->backdrop()->size(), QSize(374, 58));
        w->show();
        const QImage title = w->titleCanvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(title, w->titleCanvas()->backdrop()->convertToFormat(QImage::Format_RGB32));
        QVERIFY(!allWhite(w->iconCanvas()->grab().toImage()));
    }

    void aboutWithoutPicturesIsBlankThere() {
        FakeBundle b;
        b.use();
        buildWithStartUpState();
        shell::AboutWindow* w = infoWindows().about();
        w->show();
        QVERIFY(!w->iconCanvas()->backdrop());
        QVERIFY(!w->titleCanvas()->backdrop());
        QVERIFY(allWhite(w->iconCanvas()->grab().toImage()));
        QVERIFY(allWhite(w->titleCanvas()->grab().toImage()));
        QCOMPARE(w->titleLabel()->text(), QStringLiteral("Velk Dottaroo v1.5"));
        QVERIFY(env().messages.isEmpty());

        // A damaged title picture is no picture either.
        QVERIFY(b.write("TarrowbyTitle.pict", readFile(builtResource("TarrowbyTitle.pict")).left(3000)));
        // Put back, the icon shows in the next window.
        QVERIFY(b.copy("dd-icon.bmp"));
        w->close();
        settle();
        w = infoWindows().about();
        QVERIFY(w->iconCanvas()->backdrop());
        QVERIFY(!w->titleCanvas()->backdrop());
    }

    // ---- Preferences ----

    void preferencesDesign() {
        shell::PreferencesWindow* w = infoWindows().preferences();
        checkFixedWindow(w, w->content(), "Preferences", QSize(320, 100));
        QVERIFY(hasWhiteBackground(w->content()));
        QCOMPARE(w->redStrip()->fillColor(), QColor(255, 0, 0));
        QCOMPARE(w->redStrip()->borderColor(), QColor(255, 0, 0));
        QCOMPARE(w->redStrip()->borderWidth(), 1);
        QCOMPARE(w->soundBox()->text(), QStringLiteral("Sound"));
        QCOMPARE(w->printingBox()->text(), QStringLiteral("Enable Printing"));
        for (QCheckBox* box : {w->soundBox(), w->printingBox()}) {
            QCOMPARE(box->font().pixelSize(), 12);
            QCOMPARE(box->font().family(), QStringLiteral("Geneva"));
            QVERIFY(!box->font().bold() && !box->font().italic() && !box->font().underline());
        }
        QCOMPARE(w->soundBox()->nextInFocusChain(), w->printingBox());

        // The strip fills the whole left edge in red; the rest is white.
        w->show();
        const QImage shot = w->content()->grab().toImage();
        for (QPoint p : {QPoint(0, 0), QPoint(43, 0), QPoint(0, 99), QPoint(43, 99), QPoint(20, 50)})
            QCOMPARE(shot.pixel(p) & 0xFFFFFF, 0xFF0000u);
        QCOMPARE(shot.pixel(44, 50) & 0xFFFFFF, 0xFFFFFFu);
        QCOMPARE(shot.pixel(300, 90) & 0xFFFFFF, 0xFFFFFFu);
    }

    void preferencesBoxesSwitchTheFlagsAtOnce() {
        startProgram(); // the flags as a launch leaves them
        shell::PreferencesWindow* w = infoWindows().preferences();
        QVERIFY(w->soundBox()->isChecked());
        QVERIFY(!w->printingBox()->isChecked());
        QVERIFY(sharedState().soundOn); // opening changed neither flag
        QVERIFY(!sharedState().printingEnabled);
        w->show();

        QTest::mouseClick(w->soundBox(), Qt::LeftButton);
        QVERIFY(!sharedState().soundOn);
        QVERIFY(!sharedState().printingEnabled);
        QTest::mouseClick(w->printingBox(), Qt::LeftButton);
        QVERIFY(sharedState().printingEnabled);
        QTest::mouseClick(w->soundBox(), Qt::LeftButton);
        QVERIFY(sharedState().soundOn);

        // Asked for again while open: the same window, the boxes as they were.
        QCOMPARE(infoWindows().preferences(), w);
        QVERIFY(w->printingBox()->isChecked());
        w->close();
        settle();
        QVERIFY(sharedState().printingEnabled); // closing keeps the flags
        w = infoWindows().preferences();
        QVERIFY(w->soundBox()->isChecked());
        QVERIFY(w->printingBox()->isChecked());
    }

    void preferencesOpenShowsTheFlags_data() {
        QTest::addColumn<bool>("sound");
        QTest::addColumn<bool>("print");
        QTest::newRow("both off") << false << false;
        QTest::newRow("print only") << false << true;
        QTest::newRow("both on") << true << true;
    }

    void preferencesOpenShowsTheFlags() {
        QFETCH(bool, sound);
        QFETCH(bool, print);
        sharedState().soundOn = sound;
        sharedState().printingEnabled = print;
        shell::PreferencesWindow* w = infoWindows().preferences();
        QCOMPARE(w->soundBox()->isChecked(), sound);
        QCOMPARE(w->printingBox()->isChecked(), print);
        w->close();
        settle();
        QCOMPARE(sharedState().soundOn, sound);
        QCOMPARE(sharedState().printingEnabled, print);
    }

    // ---- Index ----

    void indexDesign() {
        shell::IndexWindow* w = infoWindows().index();
        checkFixedWindow(w, w->content(), "Index", QSize(424, 516));
        QTreeWidget* list = w->puzzleList();
        QVERIFY(list->selectedItems().isEmpty());

        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(list->verticalScrollBar()->maximum() > 0); // a hundred rows need scrolling

        // A thin line under each row, none between the columns.
        const QRect row = list->visualItemRect(list->topLevelItem(2));
        const QImage shot = list->viewport()->grab().toImage();
        const QRgb base = shot.pixel(140, row.center().y());
        QVERIFY(shot.pixel(140, row.bottom()) != base);
        QCOMPARE(shot.pixel(140, row.top()), base);
        QCOMPARE(shot.pixel(49, row.center().y() - 3), base);

        // The list has the focus with no cell marked: no frame round the top
        // row's first cell, as it opens and when the focus comes by Tab, until
        // the user picks a row.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QVERIFY(list->hasFocus());
        auto firstCellFramed = [&] {
            const QRect top = list->visualItemRect(list->topLevelItem(0));
            const QImage img = list->viewport()->grab().toImage();
            for (int x = top.left() + 12; x < 46; ++x)
                if (img.pixel(x, top.top() + 1) != base || img.pixel(x, top.bottom() - 1) != base)
                    return true;
            for (int y = top.top() + 2; y < top.bottom() - 1; ++y)
                if (img.pixel(48, y) != base)
                    return true;
            return false;
        };
        QVERIFY(!firstCellFramed());
        // A ring round the list shows while it has the focus, and only then.
        const QColor background = w->palette().color(QPalette::Window);
        auto ringPixels = [&] {
            const QImage img = w->grab().toImage();
            const QRect box(list->mapTo(w, QPoint(0, 0)), list->size());
            int n = 0;
            for (int d = 1; d <= 3; ++d) {
                const QRect r = box.adjusted(-d, -d, d, d);
                for (int x = r.left(); x <= r.right(); ++x)
                    n += (QColor(img.pixel(x, r.top())) != background) + (QColor(img.pixel(x, r.bottom())) != background);
                for (int y = r.top() + 1; y < r.bottom(); ++y)
                    n += (QColor(img.pixel(r.left(), y)) != background) + (QColor(img.pixel(r.right(), y)) != background);
            }
            return n;
        };
        const int perimeter = 2 * (list->width() + list->height());
        QVERIFY2(ringPixels() > perimeter, qPrintable(QString::number(ringPixels())));
        list->clearFocus();
        QCOMPARE(ringPixels(), 0);
        QTest::keyClick(w, Qt::Key_Tab);
        QVERIFY(list->hasFocus());
        QVERIFY(ringPixels() > perimeter);
        QVERIFY(!firstCellFramed());
        QVERIFY(list->selectedItems().isEmpty());
    }

    // Every cell whose text hangs below its baseline (a g, j, p, q or y) shows
    // its tails whole, as a user sees the list: the ink drawn in the cell above
    // the line under its row is as deep as the same text's ink drawn alone, at
    // the list's size.
    void indexShowsDescendersAboveTheRowLine() {
        shell::IndexWindow* w = infoWindows().index();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTreeWidget* list = w->puzzleList();
        const QRgb base = list->palette().color(QPalette::Base).rgb();
        const QRegularExpression tails(QStringLiteral("[gjpqy]"));
        const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
        // The first and the last pixel row, top to bottom, with ink between
        // the columns left and right.
        auto inkRows = [base](const QImage& img, int left, int right, int top, int bottom) {
            int first = -1, last = -1;
            for (int y = top; y <= bottom; ++y)
                for (int x = left; x <= right; ++x)
                    if (img.pixel(x, y) != base) {
                        first = first < 0 ? y : first;
                        last = y;
                        break;
                    }
            return std::pair(first, last);
        };
        int seen = 0;
        for (int r = 0; r < list->topLevelItemCount(); ++r) {
            QTreeWidgetItem* row = list->topLevelItem(r);
            list->scrollToItem(row);
            const QImage shot = list->viewport()->grab().toImage();
            const qreal scale = shot.devicePixelRatio();
            for (int c = 0; c < list->columnCount(); ++c) {
                const QString text = row->text(c);
                if (!text.contains(tails))
                    continue;
                const QRect cell = list->visualRect(list->model()->index(r, c));
                const int left = qCeil(cell.left() * scale), right = qFloor((cell.right() + 1) * scale) - 1;
                // The device rows the cell touches, from below the line over
                // it down to the line under it: a line is a row that is not
                // the list's background anywhere in the cell.
                auto solid = [&](int y) {
                    for (int x = left; x <= right; ++x)
                        if (shot.pixel(x, y) == base)
                            return false;
                    return true;
                };
                const int lowest = qCeil((cell.bottom() + 1) * scale) - 1;
                int top = qFloor(cell.top() * scale);
                while (top < lowest && solid(top))
                    ++top;
                int line = top;
                while (line <= lowest && !solid(line))
                    ++line;
                QVERIFY2(line <= lowest, qPrintable(text)); // a line is there
                const int above = line - 1;
                const auto [inkTop, inkBottom] = inkRows(shot, left, right, top, above);

                // A cell is drawn at the list's size unless its text is wider
                // than the room the view lays it out in, between the cell's
                // margins; a deeper row is no reason to make it smaller.
                const QVariant own = row->data(c, Qt::FontRole);
                const bool tooWide = QFontMetrics(list->font()).horizontalAdvance(text) > cell.width() - 2 * margin;
                QVERIFY2(!own.isValid() || tooWide,
                         qPrintable(QStringLiteral("row %1 '%2' is drawn smaller").arg(r + 1).arg(text)));
                const QFont font = own.isValid() ? own.value<QFont>() : list->font();
                const QFontMetrics metrics(font);
                QImage alone(QSize(cell.width() * 2, metrics.height() * 3) * scale, QImage::Format_RGB32);
                alone.setDevicePixelRatio(scale);
                alone.fill(base);
                QPainter p(&alone);
                p.setFont(font);
                p.setPen(list->palette().color(QPalette::Text));
                p.drawText(QPoint(cell.width() / 2, metrics.height() * 2), text);
                p.end();
                const auto [aloneTop, aloneBottom] = inkRows(alone, 0, alone.width() - 1, 0, alone.height() - 1);
                QVERIFY2(inkTop >= 0 && inkBottom - inkTop == aloneBottom - aloneTop,
                         qPrintable(QStringLiteral("row %1 '%2': %3 pixel rows of ink over the line, %4 drawn alone")
                                        .arg(r + 1)
                                        .arg(text)
                                        .arg(inkBottom - inkTop + 1)
                                        .arg(aloneBottom - aloneTop + 1)));
                ++seen;
            }
        }
        QVERIFY(seen > 20);
    }

    void indexRowsOpenNothing() {
        startProgram();
        shell::IndexWindow* w = infoWindows().index();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTreeWidget* list = w->puzzleList();
        const QRect row = list->visualItemRect(list->topLevelItem(4));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        settle();
        QCOMPARE(list->selectedItems(), QList<QTreeWidgetItem*>{list->topLevelItem(4)});
        QCOMPARE(sharedState().currentPage, 1);
        QCOMPARE(pages().liveWindowCount(), 1);
        QVERIFY(pages().liveWindow(1));

        // While open the window keeps where the user left it; a new one starts afresh.
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QCOMPARE(infoWindows().index(), w);
        QCOMPARE(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());
        QCOMPARE(list->selectedItems().size(), 1);
        w->close();
        settle();
        w = infoWindows().index();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->puzzleList()->verticalScrollBar()->value(), 0);
        QVERIFY(w->puzzleList()->selectedItems().isEmpty());
    }
};

QTEST_MAIN(TestInfoWindows)
#include "test_infowindows.moc"
