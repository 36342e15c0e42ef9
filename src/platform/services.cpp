#include "platform/services.h"

#include <QDir>
#include <QFileInfo>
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
    bool pageSetup(QPrinter& printer, QWidget* parent) override {
        return runModal(new QPageSetupDialog(&printer, parent));
    }
    bool printDialog(QPrinter& printer, QWidget* parent) override {
        return runModal(new QPrintDialog(&printer, parent));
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

QString resourcesFolder(const QString& executablePath) {
    QFileInfo exe(executablePath);
    return QDir::cleanPath(exe.absolutePath() + QStringLiteral("/../Resources"));
}

QString bundleParentFolder(const QString& executablePath) {
    QFileInfo exe(executablePath);
    return QDir::cleanPath(exe.absolutePath() + QStringLiteral("/../../.."));
}

} // namespace platform
