#include "shell/shellstate.h"
#include "page/pagepuzzle.h"
#include "page/pagewindow.h"
#include "platform/services.h"
#include "shell/pageregistry.h"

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
    if (pages->refuseMissing(n))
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

// ---------------------------------------------------------------- texts

namespace {
QString textOrError(const std::optional<QString>& text, int page) {
    if (text)
        return *text;
    platform::services().messageBox(QStringLiteral("Error SetText") + QString::number(page));
    return QString();
}
} // namespace

QString ShellState::instructionText(int page) { return textOrError(state::instructionText(page), page); }
QString ShellState::titleText(int page) { return textOrError(state::titleText(page), page); }

// ---------------------------------------------------------------- sounds

void ShellState::loadChimeSound() { chime = resources->chimeSound(); }
void ShellState::loadPageBackSound() { pageBackSound = resources->pageBackSound(); }
void ShellState::loadPageForwardSound() { pageForwardSound = resources->pageForwardSound(); }
void ShellState::loadRandomPageSound() { randomPageSound = resources->randomPageSound(); }

} // namespace shell
