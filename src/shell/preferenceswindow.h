// The Preferences window: two check boxes, "Sound" and "Enable Printing", that
// switch the shared flags the moment they are clicked.
#pragma once

#include <QColor>
#include <QWidget>

class QCheckBox;

namespace shell {

// A filled rectangle with a border, drawn inside its own area.
class FilledRectangle : public QWidget {
    Q_OBJECT
public:
    FilledRectangle(QWidget* parent, const QColor& fill, const QColor& border, int borderWidth);
    QColor fillColor() const { return fill_; }
    QColor borderColor() const { return border_; }
    int borderWidth() const { return borderWidth_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor fill_, border_;
    int borderWidth_;
};

class PreferencesWindow : public QWidget {
    Q_OBJECT
public:
    // The one live Preferences window; builds one (design values, controls,
    // open step) when there is none. It does not show it.
    static PreferencesWindow* wPreferences();
    static PreferencesWindow* live();

    FilledRectangle* Rectangle1() const { return rectangle1_; }
    QCheckBox* CheckBox1() const { return checkBox1_; }
    QCheckBox* CheckBox2() const { return checkBox2_; }

    // The shared font and base size on both boxes.
    void mAppearanceUpdate();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    PreferencesWindow();
    void Event_Open();
    void CheckBox1_Action();
    void CheckBox2_Action();

    FilledRectangle* rectangle1_ = nullptr;
    QCheckBox* checkBox1_ = nullptr;
    QCheckBox* checkBox2_ = nullptr;
};

} // namespace shell
