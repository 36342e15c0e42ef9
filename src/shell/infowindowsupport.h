// What the Help, About, Preferences and Index windows have in common: a content
// area of a fixed size, under the program's menu bar, with close and minimise
// buttons only, and an optional white background.
#pragma once

#include "platform/designfaces.h"

#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

class QMenuBar;

namespace shell::detail {

inline constexpr Qt::WindowFlags kInfoWindowFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                    Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                                    Qt::WindowCloseButtonHint;

// Titles the window and gives it its content area, width by height, on which
// its controls stand; returns the area. The window is as big as the area and
// the menu bar above it (setMenuBar), and cannot be resized.
QWidget* setUpInfoWindow(QWidget* w, const QString& title, int width, int height);

// Puts the bar above the window's content area: the window grows by the bar's
// height, and the area keeps its size.
void setMenuBar(QWidget* w, QMenuBar* bar);

// The design face at a design size (screen points at 72 dpi, so pixels),
// plain unless told otherwise.
inline QFont designFont(QFont f, int size, bool bold = false, bool underline = false) {
    f.setPixelSize(size);
    f.setFamily(platform::kDesignFace);
    f.setBold(bold);
    f.setItalic(false);
    f.setUnderline(underline);
    return f;
}

inline void setWhiteBackground(QWidget* w) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::white);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

// Centres the window's frame, title bar included, on the main screen's
// available area, to the pixel. The frame is known only once the window is on
// screen and the window manager has framed it, so the window is centred again
// each time its frame turns out to have another size than the one it was
// centred for; a move by the user leaves the frame's size alone and stays.
void centreOnMainScreen(QWidget* w);

} // namespace shell::detail
