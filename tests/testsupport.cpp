#include "testsupport.h"

#include "page/controls.h"
#include "shell/app.h"
#include "shell/pageregistry.h"
#include "shell/shellstate.h"

#include <QPrinter>
#include <QTest>
#include <memory>

namespace testsupport {

namespace {

class FakePlayer final : public platform::NotePlayer {
public:
    explicit FakePlayer(int id) : m_id(id) {}
    void setInstrument(int i) override { m_instrument = i; }
    int instrument() const override { return m_instrument; }
    void playNote(int note, int velocity) override { env().notes.append({m_id, m_instrument, note, velocity}); }
    void silence() override { env().silenced.append(m_id); }

private:
    int m_id;
    int m_instrument = 1;
};

class FakeSpeech final : public platform::Speech {
public:
    void speak(const QString& text, bool interrupt) override { env().spoken.append({text, interrupt}); }
};

class FakePrinting final : public platform::PrintService {
public:
    bool pageSetup(QPrinter&) override {
        ++env().pageSetups;
        return env().acceptPageSetup;
    }
    bool printDialog(QPrinter& printer) override {
        ++env().printDialogs;
        if (!env().acceptPrintDialog)
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(env().pdfPath);
        return true;
    }
};

std::unique_ptr<shell::App> application;

} // namespace

FakeEnv& env() {
    static FakeEnv e;
    return e;
}

void FakeEnv::clear() {
    messages.clear();
    notes.clear();
    silenced.clear();
    spoken.clear();
    sounds.clear();
    randoms.clear();
    acceptPageSetup = acceptPrintDialog = true;
    failNewPicture = false;
    printDialogs = pageSetups = 0;
    systemVersion.reset();
    executablePath = QStringLiteral(VELK_TEST_BUNDLE "/Contents/MacOS/Velk Dot to Dot");
}

void installFakes() {
    static bool done = false;
    if (done)
        return;
    done = true;
    env().clear();
    platform::Services& s = platform::services();
    s.newNotePlayer = [] { return std::make_unique<FakePlayer>(env().playersMade++); };
    s.messageBox = [](const QString& text) { env().messages << text; };
    s.openUrl = [](const QUrl&) {};
    s.systemVersion = [] { return env().systemVersion; };
    s.randomInt = [](int lo, int hi) {
        if (env().randoms.empty())
            return lo;
        int v = env().randoms.front();
        env().randoms.pop_front();
        return std::max(lo, std::min(hi, v));
    };
    s.endRun = [](int code) { throw platform::EndOfRun{code}; };
    s.executablePath = [] { return env().executablePath; };
    s.newPicture = [](int width, int height) {
        return env().failNewPicture ? QImage() : QImage(width, height, QImage::Format_RGB32);
    };
    s.soundStarted = [](const QString& name) { env().sounds << name; };
    s.speech = std::make_shared<FakeSpeech>();
    s.printing = std::make_shared<FakePrinting>();
}

void startProgram() {
    installFakes();
    stopProgram();
    env().clear();
    application = std::make_unique<shell::App>();
    application->startup();
    settle();
}

void stopProgram() {
    shell::resetRun();
    application.reset();
}

page::PageWindow* currentPage() {
    return shell::liveWindow(shell::sharedState().currentPage);
}

void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

namespace {
QWidget* hit(page::PageWindow* w, QPoint windowPoint, QPoint* local) {
    QWidget* target = w->content()->childAt(windowPoint);
    if (!target)
        target = w->content();
    *local = target->mapFrom(w->content(), windowPoint);
    return target;
}
} // namespace

void pressAt(page::PageWindow* w, QPoint windowPoint) {
    QPoint local;
    QWidget* target = hit(w, windowPoint, &local);
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, local);
}

void clickAt(page::PageWindow* w, QPoint windowPoint, Qt::MouseButton button) {
    QPoint local;
    QWidget* target = hit(w, windowPoint, &local);
    QPointer<QWidget> guard(target);
    QTest::mousePress(target, button, Qt::NoModifier, local);
    if (guard)
        QTest::mouseRelease(target, button, Qt::NoModifier, local);
}

void releaseAt(page::PageWindow* w, QPoint pressPoint, QPoint releasePoint) {
    QPoint local;
    QWidget* target = hit(w, pressPoint, &local);
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, local);
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(w->content(), releasePoint));
}

QPoint dotCentre(page::PageWindow* w, int dot) {
    const page::DotData& d = w->puzzle().dots[dot];
    return d.centre();
}

void clickDot(page::PageWindow* w, int dot, Qt::MouseButton button) {
    clickAt(w, dotCentre(w, dot), button);
}

void playWholePuzzle(page::PageWindow* w) {
    const page::PagePuzzle& p = w->puzzle();
    const QRect window(0, 0, 895, 685);
    for (int i = 0; i + 1 < p.usedDots; ++i) {
        if (!p.lineAccepted(i))
            continue;
        // A dot outside the window cannot be clicked by a child either.
        if (!window.contains(p.dots[i].centre()) || !window.contains(p.dots[i + 1].centre()))
            continue;
        clickDot(w, i);
        clickDot(w, i + 1);
    }
}

bool waitForColouring(page::PageWindow* w) {
    QPointer<page::PageWindow> guard(w);
    return QTest::qWaitFor([&] { return !guard || guard->isColouringMode(); }, 3000) && guard;
}

QRgb pixelAt(page::PageWindow* w, int x, int y) {
    return w->picture() ? w->picture()->pixel(x, y) & 0xffffff : 0;
}

} // namespace testsupport
