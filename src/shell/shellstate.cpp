#include "shell/shellstate.h"
#include "page/pagepuzzle.h"
#include "page/pagewindow.h"
#include "platform/services.h"
#include "shell/pageregistry.h"
#include "state/resources.h"

namespace shell {

namespace {
ShellState theSharedState;
} // namespace

ShellState& sharedState() { return theSharedState; }

// ---------------------------------------------------------------- pages by number

void ShellState::openPage(int n) {
    if (n < 1 || n > 100) {
        platform::services().messageBox(QStringLiteral("Error OnOpen") + QString::number(n));
        return;
    }
    if (page::refuseMissingPage(n))
        return;
    page::PageWindow* w = pageWindow(n);
    w->show();
    w->raise();
    w->activateWindow();
}

void ShellState::closePage(int n) {
    if (n < 1 || n > 100) {
        platform::services().messageBox(QStringLiteral("Error OnClose") + QString::number(n));
        return;
    }
    if (page::PageWindow* w = pageWindow(n))
        w->closePage();
}

// ---------------------------------------------------------------- sounds

void ShellState::loadChimeSound() { chime = state::resources::chimeSound(); }
void ShellState::loadPageBackSound() { pageBackSound = state::resources::pageBackSound(); }
void ShellState::loadPageForwardSound() { pageForwardSound = state::resources::pageForwardSound(); }
void ShellState::loadRandomPageSound() { randomPageSound = state::resources::randomPageSound(); }

} // namespace shell
