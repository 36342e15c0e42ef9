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
#include <QPrintDialog>
#include <QPrinter>
#include <QRandomGenerator>

namespace platform {

namespace {

class QtPrinting final : public PrintService {
public:
    bool pageSetup(QPrinter& printer) override {
        QPageSetupDialog dialog(&printer, nullptr);
        return dialog.exec() == QDialog::Accepted;
    }
    bool printDialog(QPrinter& printer) override {
        QPrintDialog dialog(&printer, nullptr);
        return dialog.exec() == QDialog::Accepted;
    }
};

} // namespace

Services realServices() {
    Services s;
    s.newNotePlayer = [] { return makeFluidNotePlayer(); };
    s.messageBox = [](const QString& text) {
        QMessageBox box;
        box.setText(text);
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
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
