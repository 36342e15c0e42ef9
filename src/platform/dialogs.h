// The machine's modal dialogs: the message box and the printing dialogs. The
// program's set of devices (page/devices.h) hands them to the windows with the
// other devices, so that a test can stand fakes in their place.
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

void showMessageBox(QWidget* parent, const QString& text);
std::shared_ptr<PrintService> systemPrinting();

} // namespace platform
