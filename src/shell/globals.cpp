#include "shell/globals.h"
#include "page/pagepuzzle.h"
#include "page/pagewindow.h"
#include "platform/services.h"
#include "shell/pageregistry.h"
#include "shell/resources.h"

Globals mGlobals;

// ---------------------------------------------------------------- pages by number

void Globals::mOpenNewPage(int n) {
    if (n < 1 || n > 100) {
        platform::services().messageBox(QStringLiteral("Error OnOpen") + QString::number(n));
        return;
    }
    if (page::refuseMissingPage(n))
        return;
    page::PageWindow* w = shell::pageWindow(n);
    w->show();
    w->raise();
    w->activateWindow();
}

void Globals::mClosePage(int n) {
    if (n < 1 || n > 100) {
        platform::services().messageBox(QStringLiteral("Error OnClose") + QString::number(n));
        return;
    }
    if (page::PageWindow* w = shell::pageWindow(n))
        w->closePage();
}

// ---------------------------------------------------------------- sounds

void Globals::mLoadChimeSound() { chime = shell::resources::chimeWav(); }
void Globals::mLoadPageBackSound() { sndPageBack = shell::resources::pageBackWav(); }
void Globals::mLoadPageForwardSound() { sndPageForward = shell::resources::pageForwardWav(); }
void Globals::mLoadRandomSound() { sndRandom = shell::resources::randomWav(); }
