// The machine's printing and message boxes, behind small interfaces, and where
// the bundle's files are; the program's set of devices (audio/services.h)
// gathers them with the sound.
#pragma once

#include <QString>
#include <memory>

class QPrinter;
class QWidget;

namespace platform {

class PrintService {
public:
    virtual ~PrintService() = default;
    // Each dialog is modal, has no parent window and stands where the platform
    // puts a dialog of its own. window is the window that prints: should it go
    // while the dialog is up, the dialog is cancelled. The dialog is gone once
    // the call returns.
    virtual bool pageSetup(QPrinter& printer, QWidget* window) = 0;   // false: cancelled
    virtual bool printDialog(QPrinter& printer, QWidget* window) = 0; // false: no printer page
};



// The machine's message box and printing dialogs, which need no sound device.
void showMessageBox(QWidget* parent, const QString& text);
std::shared_ptr<PrintService> systemPrinting();

// Folder "Resources" beside the folder of the executable.
QString resourcesFolder(const QString& executablePath);
// The folder that holds the executable's bundle.
QString bundleParentFolder(const QString& executablePath);

} // namespace platform
