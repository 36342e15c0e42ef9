// A page's tones over its two note players: the tone that follows the child's
// clicks (its note rises as the clicks go up the page, or steps along, or is
// chosen at random, as the settings say) and the signal note of a revealed
// line. A tone sounds one tick after it is asked for and stops a tick later.
#pragma once

#include "page/devices.h"
#include "state/sharedstate.h"

#include <QObject>
#include <QTimer>
#include <memory>

namespace page {

class Tones : public QObject {
    Q_OBJECT
public:
    // The note players come from the devices, which outlive the tones.
    Tones(state::SharedState& state, const Devices& devices, QObject* parent);

    // The instrument of the page's mode, or a random one when the settings ask for it.
    void chooseInstrument(bool dotToDot, bool colouring);
    // The page opens: the first tone, or with a tone per colour, the lowest note.
    void start();
    // A dot is clicked: the first of a pair, or the second, with the dot's top.
    void dotClicked(bool startsPair, int top);
    // A point of the canvas is clicked while colouring.
    void canvasClicked(int y);
    // A swatch is chosen: its own note with a tone per colour.
    void swatchChosen(int tone);
    // The next tone in the settings' order.
    void playNextTone();
    // The note that says a line was revealed, on its own player.
    void playSignalNote();
    // The page closes: no tone sounds again, and none keeps sounding.
    void stop();

    const QTimer* timer() const { return &m_timer; }
    // Height of the last canvas click that moved the tone.
    int lastCanvasY() const { return m_lastCanvasY; }

public slots:
    // The timer's tick: the queued tone sounds, or the sounding notes end.
    void advance();

private:
    void playTone();
    // One step up when the click is higher than the reference, down when lower.
    void step(int height, int reference);

    state::SharedState& m_state;
    const Devices& m_devices;
    std::unique_ptr<audio::NotePlayer> m_tonePlayer;
    std::unique_ptr<audio::NotePlayer> m_signalPlayer;
    QTimer m_timer;
    int m_lastCanvasY = 0;
    int m_firstDotTop = 0;
    int m_secondDotTop = 0;
};

} // namespace page
