// The thin layer between the program and the machine: every service that needs a
// device (sound card, speech engine, printer, screen for a modal box) sits behind
// a small interface here. The application object holds one set and hands it to
// the windows that need it: audio::realServices() in the program, fakes in the tests.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QPrinter;
class QWidget;

namespace audio {
class SoundClip;
}

namespace platform {

// A General MIDI note player. Instrument n is GM program n - 1; a note played at
// velocity 0 ends that note.
class NotePlayer {
public:
    virtual ~NotePlayer() = default;
    virtual void setInstrument(int instrument) = 0;
    virtual int instrument() const = 0;
    virtual void playNote(int note, int velocity) = 0;
    // Ends every note this player still sounds.
    virtual void silence() = 0;
};

class Speech {
public:
    virtual ~Speech() = default;
    // interrupt: cut short any speech in progress; otherwise never cut it short.
    virtual void speak(const QString& text, bool interrupt) = 0;
};

// The program's one sound output, open for the whole run. Every recorded sound
// and every speech is a voice in its mix, and the note players' synthesiser
// plays into it too; nothing that plays or stops a sound touches the device.
class SoundOutput : public QObject {
    Q_OBJECT
public:
    using Voice = quint64; // 0 is no voice

    // Plays the sound from its first sample; the same sound still playing
    // starts over.
    virtual Voice play(std::shared_ptr<const audio::SoundClip> sound) = 0;
    // Cuts the voice short.
    virtual void stop(Voice voice) = 0;
    virtual bool isPlaying(Voice voice) const = 0;

signals:
    // The voice has left the mix: it played its last sample, was cut short or
    // could not start.
    void voiceEnded(platform::SoundOutput::Voice voice);
};

class PrintService {
public:
    virtual ~PrintService() = default;
    // Each dialog is modal, has no parent window and stands where the platform
    // puts a dialog of its own. window is the window that prints: should it go
    // while the dialog is up, the dialog is cancelled. The dialog is gone once
    // the call returns.
    virtual bool pageSetup(QPrinter& printer, QWidget* window) = 0;   // false: cancelled
    virtual bool printDialog(QPrinter& printer, QWidget* window) = 0; // false: no printer page
};

struct Services {
    // A note player with the instrument it starts with.
    std::function<std::unique_ptr<NotePlayer>(int instrument)> newNotePlayer;
    // A modal box with the text and an OK button, over parent (the window the
    // message belongs to; none centres it on the screen). Returns once dismissed.
    std::function<void(QWidget* parent, const QString& text)> messageBox;
    std::function<void(const QUrl& url)> openUrl;
    // Operating-system version in the 0xMMmp form, or none where it cannot be had.
    std::function<std::optional<int>()> systemVersion;
    std::function<int(int lo, int hi)> randomInt; // closed range
    // Where the running executable is: the bundle's files are found from it.
    std::function<QString()> executablePath;
    // A new picture of the given size, 32 bits a pixel; a null picture when it
    // cannot be had (tests make it fail on purpose).
    std::function<QImage(int width, int height)> newPicture;
    std::shared_ptr<SoundOutput> sounds;
    std::shared_ptr<Speech> speech;
    std::shared_ptr<PrintService> printing;
};

// The machine's message box and printing dialogs, which need no sound device.
void showMessageBox(QWidget* parent, const QString& text);
std::shared_ptr<PrintService> systemPrinting();

// Folder "Resources" beside the folder of the executable.
QString resourcesFolder(const QString& executablePath);
// The folder that holds the executable's bundle.
QString bundleParentFolder(const QString& executablePath);

} // namespace platform
