#include "files/DiskOps.h"

#include "files/SystemReason.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

namespace velmora::files {

namespace {

bool failed(int errorNumber, QString *reason)
{
    if (reason)
        *reason = systemReason(errorNumber);
    return false;
}

} // namespace

bool makeFolder(const QString &folder, QString *reason)
{
    const QFileInfo info(folder);
    if (info.isDir())
        return true;
    // The nearest part of the path that exists tells what stops us: a file where
    // a folder should be is the common case, and mkdir would only say "exists".
    QFileInfo existing(info.absoluteFilePath());
    while (!existing.exists() && !existing.isRoot() && existing.absoluteFilePath() != existing.absolutePath())
        existing = QFileInfo(existing.absolutePath());
    if (existing.exists() && !existing.isDir())
        return failed(ENOTDIR, reason);
    errno = 0;
    if (QDir().mkpath(info.absoluteFilePath()))
        return true;
    return failed(errno ? errno : EACCES, reason);
}

bool renameFile(const QString &from, const QString &to, QString *reason)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    return failed(errno, reason);
}

} // namespace velmora::files
