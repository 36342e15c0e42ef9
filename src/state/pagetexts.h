// The line of text under a page's picture: the instruction while the puzzle is
// open, the picture's title once it is a colouring page. Both come by page
// number from fixed tables; only pages 1 to 50 have titles.
#pragma once

#include <QString>
#include <functional>

namespace state {

// Shows the user a message and returns once it has been dismissed.
using MessageBox = std::function<void(const QString& text)>;

// The texts of a page of the book. A number outside 1 to 100 is told to the user
// through messageBox ("Error SetText" and the number) and gives the empty text;
// the caller carries on with it.
QString instructionText(int page, const MessageBox& messageBox);
QString titleText(int page, const MessageBox& messageBox);

} // namespace state
