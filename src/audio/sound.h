// The sound as the rest of the program sees it: note players, speech, and the
// one output that plays recorded sounds and speech. The real ones are made by
// makeSoundSystem(); the tests have fakes that record what they are asked.
#pragma once

#include "audio/soundclip.h"

#include <QObject>
#include <QString>
#include <memory>

namespace audio {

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
    void voiceEnded(audio::SoundOutput::Voice voice);
};

} // namespace audio
