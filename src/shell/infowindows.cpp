#include "shell/infowindows.h"

#include <QPointer>
#include <QWidget>

namespace shell {

namespace {
QWidget* simple(QPointer<QWidget>& slot, const char* title) {
    if (!slot) {
        slot = new QWidget(nullptr, Qt::Window);
        slot->setAttribute(Qt::WA_DeleteOnClose);
        slot->setWindowTitle(QString::fromLatin1(title));
        slot->resize(400, 300);
    }
    return slot;
}
QPointer<QWidget> help, about, prefs, index;
} // namespace

QWidget* wHelp() { return simple(help, "Help"); }
QWidget* wAbout() { return simple(about, "About"); }
QWidget* wPreferences() { return simple(prefs, "Preferences"); }
QWidget* winIndex() { return simple(index, "Index"); }

void closeInfoWindows() {
    for (QPointer<QWidget>* p : {&help, &about, &prefs, &index})
        delete p->data();
}

} // namespace shell
