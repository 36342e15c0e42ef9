// The files the program reads from its bundle's resources folder: the icon, the
// title picture, the four sounds and the eight help texts. Each is read on first
// use and held for the run; the pictures are tried again while they are missing,
// the sounds and texts get one attempt per run.
#pragma once

#include "state/sharedstate.h"

#include <QImage>
#include <QString>
#include <optional>

namespace state::resources {

std::optional<QImage> ddicon();
std::optional<QImage> TarrowbyTitle();

Sound chimeWav();
Sound pageBackWav();
Sound pageForwardWav();
Sound randomWav();

QString ReadMeFirst0();
QString ReadMeFirstMac1();
QString ReadMeFirstMac2();
QString ReadMeFirstMac3();
QString ReadMeFirstMac4();
QString ReadMeFirstMac6();
QString ReadMeFirst7();
QString ReadMeFirstMac8();

// Forgets everything held (a fresh run, for tests).
void resetForTests();

} // namespace state::resources
