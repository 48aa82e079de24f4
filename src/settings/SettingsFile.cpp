/*
 * Picks the store that every setting goes to: a file named by useFile in INI format, none under
 * QStandardPaths' test mode, and otherwise the platform's store under the program's name. Each
 * open builds a new QSettings that the caller owns.
 */
#include "settings/SettingsFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace velmora::settings {

namespace {
QString &namedFile()
{
    // Shared by useFile and open for the whole process; a function-local static exists from its
    // first call.
    static QString file;
    return file;
}
} // namespace

QString SettingsFile::programName()
{
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    // completeBaseName drops only the last suffix: "velmora.exe" gives "velmora".
    if (name.isEmpty())
        name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("velmora") : name;
}

void SettingsFile::useFile(const QString &iniFile)
{
    namedFile() = iniFile;
}

std::unique_ptr<QSettings> SettingsFile::open()
{
    if (!namedFile().isEmpty())
        return std::make_unique<QSettings>(namedFile(), QSettings::IniFormat);
    if (QStandardPaths::isTestModeEnabled())
        return nullptr;
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Software\\") + programName(),
                                       QSettings::NativeFormat);
#else
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::make_unique<QSettings>(QDir(folder).filePath(programName() + QStringLiteral(".conf")),
                                       QSettings::IniFormat);
#endif
}

} // namespace velmora::settings
