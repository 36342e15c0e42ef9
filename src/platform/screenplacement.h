// Where a window goes on a screen: centred where it fits; on a screen too small
// for it, against the top and left edges of the available area, so that its menu
// bar and its upper left part stay on the screen.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace platform {

// Top left corner for a window of the given size (its frame included) within
// the available area of a screen.
inline QPoint placeInArea(QSize window, QRect area) {
    auto axis = [](int length, int start, int available) {
        return length <= available ? start + (available - length) / 2 : start;
    };
    return {axis(window.width(), area.left(), area.width()), axis(window.height(), area.top(), area.height())};
}

// Top left corner for a window placed at `frame` by the platform, moved only as
// far as it takes to bring it onto the available area (its top left first where
// it is larger than the area).
inline QPoint fitIntoArea(QRect frame, QRect area) {
    auto axis = [](int pos, int length, int start, int available) {
        if (length >= available)
            return start;
        return pos < start ? start : pos + length > start + available ? start + available - length : pos;
    };
    return {axis(frame.left(), frame.width(), area.left(), area.width()),
            axis(frame.top(), frame.height(), area.top(), area.height())};
}

} // namespace platform
