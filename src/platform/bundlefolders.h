// Where the bundle's files are, found from the running executable's path
// (the bundle's Contents/MacOS folder).
#pragma once

#include <QString>

namespace platform {

// Folder "Resources" beside the folder of the executable.
QString resourcesFolder(const QString& executablePath);
// The folder that holds the executable's bundle.
QString bundleParentFolder(const QString& executablePath);

} // namespace platform
