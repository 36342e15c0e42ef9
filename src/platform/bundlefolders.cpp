/*
 * Both folders are worked out from the path's text alone: /a/B.app/Contents/MacOS/x gives
 * /a/B.app/Contents/Resources and /a, whether or not they exist.
 */
#include "platform/bundlefolders.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

QString resourcesFolder(const QString& executablePath) {
    QFileInfo exe(executablePath);
    return QDir::cleanPath(exe.absolutePath() + QStringLiteral("/../Resources"));
}

QString bundleParentFolder(const QString& executablePath) {
    QFileInfo exe(executablePath);
    return QDir::cleanPath(exe.absolutePath() + QStringLiteral("/../../.."));
}

} // namespace platform
