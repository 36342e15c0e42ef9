// The shared state as the shell holds it: the one instance for the whole run,
// with the book's pages and what only the shell does to it: the texts with
// their error message, and loading the sounds.
#pragma once

#include "page/pagesource.h"
#include "state/sharedstate.h"

#include <memory>

namespace shell {

struct ShellState : state::SharedState {
    // The book's pages; a test may put in a source that lacks some.
    std::shared_ptr<const page::PageSource> pages = std::make_shared<page::PageSource>();

    // The page texts; a page outside the book has none, and says so in a message.
    QString instructionText(int page);
    QString titleText(int page);

    void loadChimeSound();
    void loadPageBackSound();
    void loadPageForwardSound();
    void loadRandomPageSound();
};

// The run's shared state.
ShellState& sharedState();

} // namespace shell
