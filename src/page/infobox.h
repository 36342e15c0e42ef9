// The five small boxes a page opens: three explain the colour tools, two say why
// Print does not print. One design, five sets of values; at most one live box
// per kind.
#pragma once

#include "page/devices.h"
#include "state/sharedstate.h"

#include <QColor>
#include <QWidget>
#include <map>

class QLabel;
class QPushButton;

namespace widgets {
class Canvas;
}

namespace page {

using widgets::Canvas;

enum class BoxKind { CurrentColour, Lighter, Darker, PrintingDisabled, PrintingUnavailable };

class InfoBox;

// The live boxes, at most one of each kind. The application holds the one set
// and hands it to every page window.
class InfoBoxes {
public:
    // The boxes speak their texts on the devices' speech; the devices outlive the boxes.
    explicit InfoBoxes(const Devices& devices) : m_devices(devices) {}
    ~InfoBoxes();
    InfoBoxes(const InfoBoxes&) = delete;
    InfoBoxes& operator=(const InfoBoxes&) = delete;

    // The live box of the kind, or a newly built one that opens with the
    // shared font and sound switches.
    InfoBox* box(BoxKind kind, const state::SharedState& settings);
    // The live box of the kind, or null.
    InfoBox* live(BoxKind kind) const;
    void closeAll();

private:
    friend class InfoBox;
    const Devices& m_devices;
    std::map<BoxKind, InfoBox*> m_live;
};

class InfoBox : public QWidget {
    Q_OBJECT
public:
    InfoBox(BoxKind kind, const state::SharedState& settings, InfoBoxes& boxes);
    ~InfoBox() override;
    BoxKind kind() const { return m_kind; }
    QLabel* textLabel() const { return m_text; }
    QPushButton* okButton() const { return m_button; }
    Canvas* iconCanvas() const { return m_canvas; }
    // The OK button: the box closes.
    void dismiss();

    // The colour of the one-pixel edge round the box.
    static constexpr QColor kEdge{128, 128, 128};

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    // The shared font on the text; the text spoken when sound and speech are on.
    void applySettings(const state::SharedState& settings);
    BoxKind m_kind;
    InfoBoxes& m_boxes;
    Canvas* m_canvas;
    QLabel* m_text;
    QPushButton* m_button;
    QImage m_icon; // the canvas shows it
};

// Shows a box without waiting for it.
void showBox(InfoBox* box);

} // namespace page
