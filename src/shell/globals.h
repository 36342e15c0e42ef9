// The shared state as the shell holds it: the one instance for the whole run,
// with what only the shell does to it, opening and closing pages by number and
// loading the sounds.
#pragma once

#include "state/sharedstate.h"

struct Globals : state::SharedState {
    // Page opening and closing by number.
    void mOpenNewPage(int page);
    void mClosePage(int page);

    void mLoadChimeSound();
    void mLoadPageBackSound();
    void mLoadPageForwardSound();
    void mLoadRandomSound();

    // Back to the values before start-up (for a fresh run in tests).
    void reset() { *this = Globals(); }
};

extern Globals mGlobals;
