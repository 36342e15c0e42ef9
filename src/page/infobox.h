// The five small boxes a page opens: three explain the colour tools, two say why
// Print does not print. One design, five sets of values; at most one live box
// per kind.
#pragma once

#include "state/sharedstate.h"

#include <QColor>
#include <QWidget>

class QLabel;
class QPushButton;

namespace widgets {
class Canvas;
}

namespace page {

using widgets::Canvas;

enum class BoxKind { CurrentColour, Lighter, Darker, PrintingDisabled, PrintingUnavailable };

class InfoBox : public QWidget {
    Q_OBJECT
public:
    InfoBox(BoxKind kind, const state::SharedState& settings);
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
    Canvas* m_canvas;
    QLabel* m_text;
    QPushButton* m_button;
    QImage* m_icon = nullptr;
};

// The live box of the kind, or a newly built one that opens with the shared
// font and sound switches.
InfoBox* currentColourBox(const state::SharedState& settings);
InfoBox* lighterBox(const state::SharedState& settings);
InfoBox* darkerBox(const state::SharedState& settings);
InfoBox* printingDisabledBox(const state::SharedState& settings);
InfoBox* printingUnavailableBox(const state::SharedState& settings);
InfoBox* liveInfoBox(BoxKind kind);
// Shows a box without waiting for it.
void showBox(InfoBox* box);
void closeAllBoxes();

} // namespace page
