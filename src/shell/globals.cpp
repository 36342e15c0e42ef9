/*
 * Opens and closes page windows by number and fills the shared state's sound fields from the
 * program's resources. Page numbers run from 1 to 100; any other only puts up a message that
 * carries it.
 */
#include "shell/globals.h"
#include "page/pagepuzzle.h"
#include "page/pagewindow.h"
#include "platform/services.h"
#include "shell/pageregistry.h"
#include "state/resources.h"

Globals mGlobals;

// ---------------------------------------------------------------- pages by number

void Globals::mOpenNewPage(int n) {
    if (n < 1 || n > 100) {
        platform::services().messageBox(QStringLiteral("Error OnOpen") + QString::number(n));
        return;
    }
    // Asked before the window is looked up, so a refused page is neither shown nor raised.
    if (page::refuseMissingPage(n))
        return;
    page::PageWindow* w = shell::wMain(n);
    w->show();
    // An open window may lie behind others, and show alone would leave it there.
    w->raise();
    w->activateWindow();
}

void Globals::mClosePage(int n) {
    if (n < 1 || n > 100) {
        platform::services().messageBox(QStringLiteral("Error OnClose") + QString::number(n));
        return;
    }
    if (page::PageWindow* w = shell::wMain(n))
        w->closePage();
}

// ---------------------------------------------------------------- sounds

void Globals::mLoadChimeSound() { chime = state::resources::chimeWav(); }
void Globals::mLoadPageBackSound() { sndPageBack = state::resources::pageBackWav(); }
void Globals::mLoadPageForwardSound() { sndPageForward = state::resources::pageForwardWav(); }
void Globals::mLoadRandomSound() { sndRandom = state::resources::randomWav(); }
