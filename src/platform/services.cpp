#include "platform/services.h"
#include "platform/audiooutput.h"
#include "platform/flitespeech.h"
#include "platform/fluidplayer.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QRandomGenerator>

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

Services realServices() {
    Services s;
    s.newNotePlayer = [] { return makeFluidNotePlayer(); };
    s.messageBox = [](QWidget* parent, const QString& text) {
        auto* box = new QMessageBox(parent);
        box->setText(text);
        box->setStandardButtons(QMessageBox::Ok);
        runModal(box);
    };
    s.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    // There is no Mac OS version to read here, and the check passes when none can be had.
    s.systemVersion = []() -> std::optional<int> { return std::nullopt; };
    s.randomInt = [](int lo, int hi) { return int(QRandomGenerator::global()->bounded(lo, hi + 1)); };
    s.executablePath = [] { return QCoreApplication::applicationFilePath(); };
    s.newPicture = [](int width, int height) { return QImage(width, height, QImage::Format_RGB32); };
    s.sounds = std::make_shared<AudioOutput>();
    s.speech = std::make_shared<FliteSpeech>(s.sounds);
    s.printing = std::make_shared<QtPrinting>();
    return s;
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
