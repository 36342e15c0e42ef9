// The Index window: a read-only table of the hundred puzzles, with each page's
// number, picture, labelling and number of dots.
#pragma once

#include <QByteArray>
#include <QWidget>

class QTreeWidget;

namespace shell {

class IndexWindow : public QWidget {
    Q_OBJECT
public:
    // The one live Index window; builds one when there is none. It does not
    // show it.
    static IndexWindow* winIndex();
    static IndexWindow* live();

    QTreeWidget* ListBox1() const { return listBox1_; }

    // The list's rows as one text: lines separated by carriage returns, cells
    // by tabs, the heading line first.
    static QByteArray designText();

protected:
    void closeEvent(QCloseEvent* e) override;
    // The focus ring round the list, drawn while the list has the keyboard focus.
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    IndexWindow();

    QTreeWidget* listBox1_ = nullptr;
};

} // namespace shell
