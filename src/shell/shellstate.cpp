/*
 * Holds the run's one shared state and hands it out by reference, so a change made by one caller
 * is seen by the others. The text getters turn a missing text into a message and an empty string,
 * and the loaders copy sounds from resources into the state's fields.
 */
#include "shell/shellstate.h"
#include "platform/services.h"

namespace shell {

namespace {
ShellState theSharedState;
} // namespace

ShellState& sharedState() { return theSharedState; }

// ---------------------------------------------------------------- texts

namespace {
QString textOrError(const std::optional<QString>& text, int page) {
    // A text that is present but empty passes without a message.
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
