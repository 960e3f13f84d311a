/*
 * Hands a local path to a desktop program through one helper, which uses the given program name on
 * Windows and the desktop's own file association elsewhere.
 */
#include "platform/DesktopPrograms.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QUrl>

namespace platform {
namespace {

bool start([[maybe_unused]] const char* windowsProgram, const std::string& path) {
    const QString local = QString::fromStdString(path);
#ifdef Q_OS_WIN
    // The path travels as a separate argument, so blanks in it do not split it.
    return QProcess::startDetached(QString::fromLatin1(windowsProgram),
                                   {QDir::toNativeSeparators(local)});
#else
    return QDesktopServices::openUrl(QUrl::fromLocalFile(local));
#endif
}

} // namespace

bool OpenFolder(const std::string& folder) {
    return start("Explorer.exe", folder);
}
bool OpenTextFile(const std::string& path) {
    return start("Notepad.exe", path);
}
bool OpenPicture(const std::string& path) {
    return start("mspaint.exe", path);
}

} // namespace platform
