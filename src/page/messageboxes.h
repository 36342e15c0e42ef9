// The five small boxes a page opens: three explain the colour tools, two say why
// Print does not print. One design, five sets of values; at most one live box
// per kind.
#pragma once

#include "state/sharedstate.h"

#include <QColor>
#include <QWidget>

class QLabel;
class QPushButton;

namespace page {

class Canvas;

enum class BoxKind { CurrentColor, Lighter, Darker, Print, Print2 };

class MessageBox : public QWidget {
    Q_OBJECT
public:
    MessageBox(BoxKind kind, const state::SharedState& globals);
    ~MessageBox() override;
    BoxKind kind() const { return kind_; }
    QLabel* StaticText1() const { return text_; }
    QPushButton* PushButton1() const { return button_; }
    Canvas* Canvas1() const { return canvas_; }
    void PushButton1_Action();

    // The colour of the one-pixel edge round the box.
    static constexpr QColor kEdge{128, 128, 128};

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void Event_Open(const state::SharedState& mGlobals);
    BoxKind kind_;
    Canvas* canvas_;
    QLabel* text_;
    QPushButton* button_;
    QImage* icon_ = nullptr;
};

// Window accessors: the live box of the kind, or a newly built one that opens
// with the shared font and sound switches.
MessageBox* wCurrentColorMsg(const state::SharedState& globals);
MessageBox* wLighterMsg(const state::SharedState& globals);
MessageBox* wDarkerMsg(const state::SharedState& globals);
MessageBox* wPrintMsg(const state::SharedState& globals);
MessageBox* wPrintMsg2(const state::SharedState& globals);
MessageBox* liveMessageBox(BoxKind kind);
// Shows a box without waiting for it.
void showBox(MessageBox* box);
void closeAllBoxes();

} // namespace page
