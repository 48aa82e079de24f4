#include "settings/RememberedFolder.h"

#include "settings/SettingsFile.h"

#include <QDir>
#include <QFileInfo>

namespace velmora::settings::RememberedFolder {

namespace {
QString valueName(const QString &section, const QString &dialog)
{
    return section + QLatin1Char('/') + dialog + QStringLiteral("_InitialDir");
}
} // namespace

QString folder(const QString &section, const QString &dialog)
{
    QString kept;
    if (std::unique_ptr<QSettings> s = SettingsFile::open())
        kept = s->value(valueName(section, dialog)).toString().trimmed();
    return kept.isEmpty() || !QFileInfo(kept).isDir() ? QDir::homePath() : kept;
}

void remember(const QString &section, const QString &dialog, const QString &chosenFile)
{
    // A folder that cannot be kept only means the dialog opens at home next time.
    if (std::unique_ptr<QSettings> s = SettingsFile::open())
        s->setValue(valueName(section, dialog), QFileInfo(chosenFile).absolutePath());
}

} // namespace velmora::settings::RememberedFolder
