// The Index window: a read-only table of the hundred puzzles, with each page's
// number, picture, labelling and number of dots.
#pragma once

#include <QWidget>

class QTreeWidget;

namespace shell {

class IndexWindow : public QWidget {
    Q_OBJECT
public:
    // The window and its table, not yet shown.
    IndexWindow();

    // The window's content area, under the menu bar: the controls stand on it.
    QWidget* content() const { return m_content; }
    QTreeWidget* puzzleList() const { return m_puzzleList; }

protected:
    // The focus ring round the list, drawn while the list has the keyboard focus.
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Where the list stands in the window (its ring is drawn round it).
    QRect listFrame() const;

    QWidget* m_content = nullptr;
    QTreeWidget* m_puzzleList = nullptr;
};

} // namespace shell
