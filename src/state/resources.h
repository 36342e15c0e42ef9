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

std::optional<QImage> programIcon();
std::optional<QImage> titlePicture();

Sound chimeSound();
Sound pageBackSound();
Sound pageForwardSound();
Sound randomPageSound();

// The Help window's texts: the one it opens with, then one for each topic.
QString welcomeText();
QString generalInformationText();
QString systemRequirementsText();
QString whatsNewText();
QString frequentlyAskedQuestionsText();
QString supportText();
QString useAndDistributionText();
QString otherTitlesText();

// Forgets everything held (a fresh run, for tests).
void resetForTests();

} // namespace state::resources
