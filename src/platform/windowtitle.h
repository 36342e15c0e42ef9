// Window titles that stay blank. Qt gives a window with an empty title the
// application's name on X11, so task bars and window lists would show a box
// that has no title under the program's name.
#pragma once

class QWidget;

namespace platform {

// Gives a top-level window an empty title, on the desktop too. The window's
// native window is made here if it does not exist yet.
void setBlankTitle(QWidget* window);

} // namespace platform
