// The five small boxes a page opens: three explain the colour tools, two say why
// Print does not print. One design, five sets of values; at most one live box
// per kind.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace page {

class Canvas;

enum class BoxKind { CurrentColor, Lighter, Darker, Print, Print2 };

class MessageBox : public QWidget {
    Q_OBJECT
public:
    explicit MessageBox(BoxKind kind);
    ~MessageBox() override;
    BoxKind kind() const { return kind_; }
    QLabel* StaticText1() const { return text_; }
    QPushButton* PushButton1() const { return button_; }
    Canvas* Canvas1() const { return canvas_; }
    void PushButton1_Action();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Event_Open();
    BoxKind kind_;
    Canvas* canvas_;
    QLabel* text_;
    QPushButton* button_;
    QImage* icon_ = nullptr;
};

// Window accessors: the live box of the kind, or a newly built one.
MessageBox* wCurrentColorMsg();
MessageBox* wLighterMsg();
MessageBox* wDarkerMsg();
MessageBox* wPrintMsg();
MessageBox* wPrintMsg2();
MessageBox* liveMessageBox(BoxKind kind);
// Shows a box without waiting for it.
void showBox(MessageBox* box);
void closeAllBoxes();

} // namespace page
