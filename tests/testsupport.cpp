/*
 * Runs the whole application inside a test with its devices replaced by recorders, and gives tests
 * the means to drive it and to build input files. The fakes write what the program asked for into
 * the one FakeEnv that env() returns, and take from it the answers they give back. startProgram
 * stops the previous run, clears that record, builds the App and lets its startup settle; the
 * accessors then reach into that single App, and the mouse helpers send events to its page
 * widgets. The helpers for bundles, ZIP volumes and WAV bytes need no running program.
 */
#include "testsupport.h"

#include "page/lineitem.h"
#include "page/infobox.h"
#include "shell/app.h"
#include "shell/infowindows.h"
#include "shell/pageregistry.h"

#include "audio/soundclip.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <cmath>
#include <zip.h>
#include <exception>
#include <future>
#include <map>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

namespace {

class FakePlayer final : public audio::NotePlayer {
public:
    FakePlayer(int id, int instrument) : m_id(id), m_instrument(instrument) {}
    // Counts calls, even one that picks the same instrument again; the instrument given to the
    // constructor is not counted.
    void setInstrument(int i) override {
        m_instrument = i;
        ++env().instrumentsChosen;
    }
    int instrument() const override { return m_instrument; }
    void playNote(int note, int velocity) override { env().notes.append({m_id, m_instrument, note, velocity}); }
    void silence() override { env().silenced.append(m_id); }

private:
    int m_id;
    int m_instrument;
};

class FakeSpeech final : public audio::Speech {
public:
    void speak(const QString& text, bool interrupt) override { env().spoken.append({text, interrupt}); }
};

// Plays nothing: it records which sound was asked for, and each voice plays
// until the test ends it (endSounds).
class FakeSoundOutput final : public audio::SoundOutput {
public:
    // Each output enrols itself and leaves on destruction, so endSounds and stopSounds reach the
    // outputs alive at that moment and no others.
    FakeSoundOutput() { outputs().push_back(this); }
    ~FakeSoundOutput() override { std::erase(outputs(), this); }

    Voice play(std::shared_ptr<const audio::SoundClip> sound) override {
        // No sound gets voice 0 and leaves no record. Real voices start at 1, because m_lastVoice
        // is raised before it is used.
        if (!sound)
            return 0;
        env().sounds << sound->fileName();
        // A clip has one voice at a time, told by its address: play A, B, A gives voices 1, 2, 3
        // and leaves 2 and 3 playing. The replaced voice goes without voiceEnded.
        std::erase_if(m_playing, [&](const auto& voice) { return voice.second == sound.get(); });
        m_playing.emplace(++m_lastVoice, sound.get());
        return m_lastVoice;
    }
    // A voice cut short leaves the mix, as the real output reports it.
    void stop(Voice voice) override {
        // Only a voice still in the map is announced, so stopping it twice signals once. The
        // signal is queued: the caller is back from stop, and isPlaying already says false, before
        // any slot runs.
        if (m_playing.erase(voice))
            QMetaObject::invokeMethod(this, [this, voice] { emit voiceEnded(voice); }, Qt::QueuedConnection);
    }
    bool isPlaying(Voice voice) const override { return m_playing.count(voice) > 0; }

    void stopAll() {
        // The voices are copied first because stop erases from m_playing, which would invalidate
        // an iterator walking it.
        std::vector<Voice> voices;
        for (const auto& voice : m_playing)
            voices.push_back(voice.first);
        for (Voice voice : voices)
            stop(voice);
    }

    void endAll() {
        // The map is emptied before the first signal, so a slot that asks isPlaying hears false,
        // and a sound it starts lands in the fresh map and is not ended by this loop. Unlike stop,
        // this emits within the call.
        const auto ended = std::exchange(m_playing, {});
        for (const auto& voice : ended)
            emit voiceEnded(voice.first);
    }

    static std::vector<FakeSoundOutput*>& outputs() {
        static std::vector<FakeSoundOutput*> all;
        return all;
    }

private:
    // The clip pointers serve only to compare addresses; they do not keep a clip alive and must
    // not be dereferenced.
    std::map<Voice, const audio::SoundClip*> m_playing;
    Voice m_lastVoice = 0;
};

class FakePrinting final : public platform::PrintService {
public:
    bool pageSetup(QPrinter&, QWidget* window) override {
        ++env().pageSetups;
        env().pageSetupWindow = window;
        return env().acceptPageSetup;
    }
    bool printDialog(QPrinter& printer, QWidget* window) override {
        ++env().printDialogs;
        env().printDialogWindow = window;
        if (!env().acceptPrintDialog)
            return false;
        // An accepted dialog turns the job into a PDF at the test's path, so no printer is needed.
        // A refused one leaves the printer untouched.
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

// The functions look at env() when they are called, not when they are made, so a test can change
// an answer while the program runs.
page::Devices fakeDevices() {
    page::Devices s;
    s.newNotePlayer = [](int instrument) { return std::make_unique<FakePlayer>(env().playersMade++, instrument); };
    s.messageBox = [](QWidget* parent, const QString& text) {
        env().messages << text;
        // The message is recorded before onMessage runs, so the callback finds it in env() and can
        // act while the program is still inside the call.
        env().messageParents << parent;
        if (env().onMessage)
            env().onMessage(text);
    };
    s.openUrl = [](const QUrl& url) { env().openedUrls << url; };
    s.systemVersion = [] { return env().systemVersion; };
    s.randomInt = [](int lo, int hi) {
        // A pick function wins over the queue, and an empty queue gives the low bound. Queued
        // values are used up in order and held to the range: for 1 to 6, a queued 9 gives 6.
        if (env().pick)
            return env().pick(lo, hi);
        if (env().randoms.empty())
            return lo;
        int v = env().randoms.front();
        env().randoms.pop_front();
        return std::max(lo, std::min(hi, v));
    };
    s.executablePath = [] { return env().executablePath; };
    s.newPicture = [](int width, int height) {
        return env().failNewPicture ? QImage() : QImage(width, height, QImage::Format_RGB32);
    };
    s.sounds = std::make_shared<FakeSoundOutput>();
    s.speech = std::make_shared<FakeSpeech>();
    s.printing = std::make_shared<FakePrinting>();
    return s;
}

state::MessageBox fakeMessageBox() {
    // Builds a whole set of fakes and keeps only its message box; these messages are recorded with
    // a null parent.
    return [messageBox = fakeDevices().messageBox](const QString& text) { messageBox(nullptr, text); };
}

namespace {
// Devices that are given replace the whole set, so a test that wants to change just one starts
// from fakeDevices() and alters that. The interval scale is set before startup() can start a
// timer.
void makeProgram(page::PageSource book, std::optional<page::Devices> devices) {
    application = std::make_unique<shell::App>(devices ? std::move(*devices) : fakeDevices(), std::move(book));
    // No test waits for the page's timers: each ends at the next pass of the event loop.
    application->state().intervalScale = 0;
}
} // namespace

void startProgram(const std::set<int>& missingPages, std::optional<page::Devices> devices) {
    // The old run is stopped before the record is cleared, so what it does while closing does not
    // count towards the new run.
    stopProgram();
    env().clear();
    makeProgram(page::PageSource(missingPages), std::move(devices));
    application->startup();
    settle();
}

// Closes the windows while the App is still alive, then settles so that deletions they have queued
// happen before stopProgram destroys the App. With a null app it still settles.
void forgetRun(shell::App* app) {
    if (app) {
        app->pages().closeAll();
        app->boxes().closeAll();
        app->infoWindows().closeAll();
    }
    settle();
}

void stopProgram() {
    forgetRun(application.get());
    application.reset();
}

// Leaves env() as it is and does not call startup(), so a test can prepare both before it starts
// the program itself.
shell::App& buildProgram(std::optional<page::Devices> devices) {
    stopProgram();
    makeProgram(page::PageSource(), std::move(devices));
    return *application;
}

// The four shortcuts below come through here, so using one without a program aborts the test;
// menuActions and currentPage give an empty list or null instead.
shell::App& program() {
    if (!application)
        qFatal("No program is running");
    return *application;
}

state::SharedState& sharedState() { return program().state(); }

shell::InfoWindows& infoWindows() { return program().infoWindows(); }

page::InfoBoxes& boxes() { return program().boxes(); }

shell::PageRegistry& pages() { return program().pages(); }

QAction* menuAction(const QString& objectName) {
    // Searches the App's children at every depth, whereas menuActions lists its direct children
    // only.
    QAction* action = application ? application->findChild<QAction*>(objectName) : nullptr;
    if (!action)
        qFatal("No menu item named %s in a running program", qPrintable(objectName));
    return action;
}

QList<QAction*> menuActions() {
    return application ? application->findChildren<QAction*>(Qt::FindDirectChildrenOnly) : QList<QAction*>();
}

page::PageWindow* currentPage() {
    return application ? application->pages().liveWindow(application->state().currentPage) : nullptr;
}

quint64 envNumber(const char* name, quint64 fallback) {
    bool ok = false;
    // Only a whole decimal number counts: an unset variable, "12ms" or "-5" gives the fallback,
    // while "0" is taken as zero.
    const quint64 v = qEnvironmentVariable(name).toULongLong(&ok);
    return ok ? v : fallback;
}

// Slots run inside this loop, so none of them may create or destroy an output: that would change
// the list being walked.
void endSounds() {
    for (FakeSoundOutput* output : FakeSoundOutput::outputs())
        output->endAll();
}

// The ends are only queued here; a test that wants to see them must let the event loop run, for
// instance with settle().
void stopSounds() {
    for (FakeSoundOutput* output : FakeSoundOutput::outputs())
        output->stopAll();
}

bool finishesWithin(std::chrono::milliseconds deadline, std::function<void()> work) {
    // The promise is shared with the thread so that work finishing after the deadline still has
    // somewhere to put its result.
    auto finished = std::make_shared<std::promise<void>>();
    std::future<void> done = finished->get_future();
    // After a timeout work runs on when the caller has gone, so it must own or share what it uses,
    // not refer to the caller's locals.
    std::thread thread([finished, work = std::move(work)] {
        try {
            work();
            finished->set_value();
        } catch (...) {
            // An exception leaving the thread's function would end the whole process, so it is
            // carried over to the caller. It also makes the future ready, so failing in time is
            // not taken for a timeout.
            finished->set_exception(std::current_exception());
        }
    });
    if (done.wait_for(deadline) != std::future_status::ready) {
        // Nothing can stop a thread stuck in a call; joining it would hang
        // this test after all. It holds only what work owns.
        thread.detach();
        return false;
    }
    thread.join();
    done.get(); // what work threw, thrown here
    return true;
}

int execWithin(std::chrono::milliseconds deadline) {
    // Held up, whatever the code: what the run was waiting on may still end
    // it with a code of its own once the guard has broken the wait.
    bool heldUp = false;
    QTimer guard;
    guard.setSingleShot(true);
    guard.callOnTimeout([&heldUp] {
        heldUp = true;
        QCoreApplication::exit(kRunHeldUp);
    });
    // The guard fires only from the event loop that exec runs. It ends a loop that idles too long,
    // but not a call that blocks without returning to the loop.
    guard.start(deadline);
    const int code = QApplication::exec();
    return heldUp ? kRunHeldUp : code;
}

void settle() {
    // processEvents alone does not deliver deletions deferred outside an event loop, so they are
    // sent by hand: first those already waiting, then, after the events, those the events queued.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void letWaitsEnd() {
    // The tone's two ticks take two passes; the rest, one.
    for (int pass = 0; pass < 3; ++pass)
        settle();
}

namespace {
QWidget* hit(page::PageWindow* w, QPoint windowPoint, QPoint* local) {
    // QTest sends an event straight to the widget it is given, so the child under the point is
    // found here. For a child at (100, 50), the point (110, 70) becomes (10, 20); where there is
    // no child, the content itself is the target.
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
    // The press may destroy its own target; the guard then turns null and the release is left out.
    QPointer<QWidget> guard(target);
    QTest::mousePress(target, button, Qt::NoModifier, local);
    if (guard)
        QTest::mouseRelease(target, button, Qt::NoModifier, local);
}

void releaseAt(page::PageWindow* w, QPoint pressPoint, QPoint releasePoint) {
    QPoint local;
    QWidget* target = hit(w, pressPoint, &local);
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, local);
    // The release goes to the widget that was pressed, even when the point lies outside it, as a
    // real drag would with the mouse grabbed. The local point may then be negative or beyond the
    // widget's size.
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(w->content(), releasePoint));
}

QPoint dotCentre(page::PageWindow* w, int dot) {
    return w->puzzle().dots[dot].centre();
}

void clickDot(page::PageWindow* w, int dot, Qt::MouseButton button) {
    clickAt(w, dotCentre(w, dot), button);
}

void clickPair(page::PageWindow* w, int i) {
    clickDot(w, i);
    clickDot(w, i + 1);
}

QList<int> clickablePairs(const page::PagePuzzle& p) {
    QList<int> out;
    // With 5 used dots, i runs from 0 to 3, each standing for the pair i and i + 1. A pair is left
    // out if its line is not accepted or either centre lies outside the window area.
    for (int i = 0; i + 1 < p.usedDots; ++i)
        if (p.lineAccepted(i) && kWindowAtColouring.contains(p.dots[i].centre()) &&
            kWindowAtColouring.contains(p.dots[i + 1].centre()))
            out << i;
    return out;
}

void playWholePuzzle(page::PageWindow* w) {
    // The list is worked out before the first click, so changes the clicks make to the puzzle do
    // not alter which pairs are clicked.
    for (int i : clickablePairs(w->puzzle()))
        clickPair(w, i);
}

bool waitForColouring(page::PageWindow* w) {
    QPointer<page::PageWindow> guard(w);
    // A destroyed window also ends the wait, at once rather than after 3000 ms, and the final test
    // of guard makes that a failure.
    return QTest::qWaitFor([&] { return !guard || guard->isColouringMode(); }, 3000) && guard;
}

QRgb pixelAt(page::PageWindow* w, int x, int y) {
    // The mask drops alpha, so opaque white compares equal to 0xffffff. No picture gives 0, the
    // same as black.
    return w->picture() ? w->picture()->pixel(x, y) & 0xffffff : 0;
}

QPoint whitePixel(page::PageWindow* w) {
    // Tests blocks of 7 by 7 pixels that lie side by side: centre 20 covers 17 to 23, centre 27
    // covers 24 to 30. The point returned has white for 3 pixels on every side; (-1, -1) means no
    // block was all white.
    for (int y = 20; y < 580; y += 7)
        for (int x = 20; x < 780; x += 7) {
            bool ok = true;
            for (int dy = -3; dy <= 3 && ok; ++dy)
                for (int dx = -3; dx <= 3 && ok; ++dx)
                    ok = pixelAt(w, x + dx, y + dy) == 0xffffff;
            if (ok)
                return {x, y};
        }
    return {-1, -1};
}

QList<int> shownLines(page::PageWindow* w) {
    QList<int> out;
    // isHidden asks about the line itself, so a line counts as shown even if its window is not on
    // the screen.
    for (int i = 0; i < w->controls().lineCount(); ++i)
        if (!w->controls().line(i)->isHidden())
            out << i;
    return out;
}

// ---------------------------------------------------------------- files

QString builtResource(const QString& file) {
    return QStringLiteral(VELK_TEST_BUNDLE "/Contents/Resources/") + file;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    // A file that cannot be opened and an empty one both give an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

FakeBundle::FakeBundle(const QString& name) : bundleName(name) {
    QDir().mkpath(macos());
    QDir().mkpath(resources());
}

void FakeBundle::use() const {
    env().executablePath = macos() + "/Velk Dot to Dot";
}

bool FakeBundle::copy(const QString& file) const {
    // QFile::copy never overwrites, so this fails if the file is already in the bundle, whereas
    // write replaces it.
    return QFile::copy(builtResource(file), resources() + "/" + file);
}

bool FakeBundle::write(const QString& file, const QByteArray& bytes) const {
    return writeFile(resources() + "/" + file, bytes);
}

// ---------------------------------------------------------------- ZIP volumes

bool makeZip(const QString& path, const QVector<Member>& members) {
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return false;
    for (const Member& m : members) {
        // The zero tells libzip not to free the bytes, and it does not copy them either: members
        // must stay unchanged until zip_close has read them.
        zip_source_t* src = zip_source_buffer(z, m.bytes.constData(), zip_uint64_t(m.bytes.size()), 0);
        zip_int64_t idx = zip_file_add(z, m.name.toUtf8().constData(), src, ZIP_FL_OVERWRITE);
        if (idx < 0) {
            // The archive owns the source only once the add has succeeded, so after a failure it
            // is freed here. Discarding then drops the archive without writing it.
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
        zip_set_file_compression(z, zip_uint64_t(idx), m.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
    }
    // libzip compresses and writes the members at this point, so an error in doing so shows only
    // here.
    return zip_close(z) == 0;
}

LocalEntry findLocal(const QByteArray& zipBytes, const QString& name) {
    qint64 pos = 0;
    const auto* p = reinterpret_cast<const uchar*>(zipBytes.constData());
    // Steps from one local header to the next: 30 fixed bytes, name, extra field, data. An entry
    // at 0 with a 5-byte name, no extra and 100 packed bytes has its data at 35 and its successor
    // at 135. It needs the packed size in the header, and stops at the first other signature.
    while (pos + 30 <= zipBytes.size() && qFromLittleEndian<quint32>(p + pos) == 0x04034b50u) {
        quint32 comp = qFromLittleEndian<quint32>(p + pos + 18);
        quint16 nameLen = qFromLittleEndian<quint16>(p + pos + 26);
        quint16 extraLen = qFromLittleEndian<quint16>(p + pos + 28);
        QByteArray n = zipBytes.mid(pos + 30, nameLen);
        qint64 data = pos + 30 + nameLen + extraLen;
        if (n == name.toUtf8())
            return {pos, data, comp};
        pos = data + comp;
    }
    return {};
}

// ---------------------------------------------------------------- WAV files

void put16(QByteArray& b, quint16 v) {
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}

void put32(QByteArray& b, quint32 v) {
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}

// A negative claimedLength writes the true size and pads an odd body: 3 bytes are declared as 3
// and take 4. Any other value is written as given, without padding, so a test can make a header
// that disagrees with its body.
QByteArray chunk(const char* id, const QByteArray& body, qint64 claimedLength) {
    QByteArray b(id, 4);
    put32(b, quint32(claimedLength >= 0 ? claimedLength : body.size()));
    b += body;
    if (claimedLength < 0 && (body.size() & 1))
        b += '\0';
    return b;
}

QByteArray fmtBody(int rate, int channels, int bits, int extra) {
    QByteArray b;
    // Format 1 is plain PCM. For 44100 Hz, 2 channels and 16 bits, the fields below come to 176400
    // bytes a second and 4 bytes a frame; the body is 16 bytes before any extra.
    put16(b, 1);
    put16(b, quint16(channels));
    put32(b, quint32(rate));
    put32(b, quint32(rate * channels * bits / 8));
    put16(b, quint16(channels * bits / 8));
    put16(b, quint16(bits));
    if (extra)
        b += QByteArray(extra, '\0');
    return b;
}

QByteArray riff(const QByteArray& chunks, const char* form, const char* magic) {
    QByteArray b(magic, 4);
    // The size counts the form and the chunks but not the 8 bytes of magic and size before them.
    put32(b, quint32(4 + chunks.size()));
    b += QByteArray(form, 4);
    b += chunks;
    return b;
}

QByteArray toneWav(int ms, int amplitude, int rate) {
    QByteArray data;
    // Whole frames only: 10 ms at 44100 Hz gives 441 frames, or 1764 bytes, and at 22050 Hz 220
    // frames. Both channels get the same 440 Hz sample, and amplitude must fit 16 signed bits.
    const int frames = rate * ms / 1000;
    for (int i = 0; i < frames; ++i) {
        const auto v = qint16(amplitude * std::sin(2 * M_PI * 440.0 * i / rate));
        put16(data, quint16(v));
        put16(data, quint16(v));
    }
    return riff(chunk("fmt ", fmtBody(rate, 2, 16)) + chunk("data", data));
}

} // namespace testsupport
