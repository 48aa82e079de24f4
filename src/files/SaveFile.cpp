#include "files/SaveFile.h"

#include "files/SystemReason.h"

#include <QFileInfo>

#include <cerrno>

namespace velmora::files {

SaveFile::SaveFile(const QString &path)
    : QSaveFile(path)
{
}

void SaveFile::keep(int errorNumber)
{
    if (m_errno == 0)
        m_errno = errorNumber;
}

bool SaveFile::open()
{
    errno = 0;
    if (QSaveFile::open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return true;
    const int failure = errno;
    // Qt refuses a folder or a file it may not replace before any call fails,
    // with English words and no number: name the cause ourselves.
    const QFileInfo target(fileName());
    if (target.isDir())
        keep(EISDIR);
    else if (target.exists() && !target.isWritable())
        keep(EACCES);
    else
        keep(failure);
    return false;
}

qint64 SaveFile::writeData(const char *data, qint64 length)
{
    errno = 0;
    const qint64 written = QSaveFile::writeData(data, length);
    if (written != length)
        keep(errno ? errno : EIO);
    return written;
}

bool SaveFile::writeAll(const QByteArray &bytes)
{
    return write(bytes) == bytes.size();
}

bool SaveFile::commit()
{
    errno = 0;
    if (QSaveFile::commit())
        return true;
    keep(errno);
    return false;
}

QString SaveFile::reason() const
{
    return systemReason(*this, m_errno);
}

} // namespace velmora::files
