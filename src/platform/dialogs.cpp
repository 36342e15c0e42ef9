#include "platform/dialogs.h"

#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

namespace platform {

namespace {

// Shows a dialog made on the heap until it is closed, then deletes it; true
// when it was accepted. On the heap: should its parent window go while the
// dialog is up, the parent deletes it, and a dialog on the stack would then be
// deleted twice.
bool runModal(QDialog* dialog) {
    QPointer<QDialog> guard(dialog);
    const bool ok = dialog->exec() == QDialog::Accepted;
    delete guard;
    return ok;
}

class QtPrinting final : public PrintService {
public:
    bool pageSetup(QPrinter& printer, QWidget* window) override {
        return runUnowned(new QPageSetupDialog(&printer, nullptr), window);
    }
    bool printDialog(QPrinter& printer, QWidget* window) override {
        return runUnowned(new QPrintDialog(&printer, nullptr), window);
    }

private:
    // The printing dialogs have no parent, so no window takes them along when
    // it goes: the window that prints cancels its dialog as it goes, and the
    // print stops there instead of drawing a picture that is gone.
    static bool runUnowned(QDialog* dialog, QWidget* window) {
        if (window)
            QObject::connect(window, &QObject::destroyed, dialog, &QDialog::reject);
        return runModal(dialog);
    }
};

} // namespace

void showMessageBox(QWidget* parent, const QString& text) {
    auto* box = new QMessageBox(parent);
    box->setText(text);
    box->setStandardButtons(QMessageBox::Ok);
    runModal(box);
}

std::shared_ptr<PrintService> systemPrinting() {
    return std::make_shared<QtPrinting>();
}

} // namespace platform
