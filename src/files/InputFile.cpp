/*
 * Opens a file by descriptor and checks, on the opened descriptor, that it is a regular file
 * within a size limit. It then reads with positioned reads that refuse to go past the limit. open
 * resets all state and must succeed before readPiece or readPieceAt. Both go through readInto,
 * which records the failure reason and whether the size caused it. read wraps a temporary
 * InputFile to load a whole file into a growing buffer.
 */
#include "files/InputFile.h"

#include "files/SystemReason.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::files {

namespace {

QString megabytes(qint64 bytes)
{
    // Rounds up to whole megabytes: 1 byte gives 1, and 1048577 bytes give 2.
    return QString::number((bytes + 1024 * 1024 - 1) / (1024 * 1024));
}

QString cannotOpen(const QString &name, const QString &reason)
{
    return QStringLiteral("Impossibile aprire il file \"%1\": %2").arg(name, reason);
}

} // namespace

InputFile::~InputFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool InputFile::open(const QString &path, QString *error, qint64 limit)
{
    // Reopening closes the previous descriptor and clears every field, so nothing of the last file
    // remains.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_name = QDir::toNativeSeparators(path);
    m_limit = limit;
    m_size = 0;
    m_place = 0;
    m_reason.clear();
    m_tooLarge = false;
    // Closes what was opened, keeps the bare reason and, when asked, wraps it in the full
    // sentence; it always returns false.
    auto fail = [&](const QString &reason) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_reason = reason;
        if (error)
            *error = cannotOpen(m_name, reason);
        return false;
    };
    // Opened without waiting, so that a FIFO with no writer cannot hold us; the
    // kind of file is then judged on what was opened, not on the name.
    const QByteArray encoded = QFile::encodeName(path);
    m_fd = ::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (m_fd < 0)
        return fail(systemReason(errno));
    struct stat st { };
    if (::fstat(m_fd, &st) != 0)
        return fail(systemReason(errno));
    if (S_ISDIR(st.st_mode))
        return fail(systemReason(EISDIR));
    if (!S_ISREG(st.st_mode))
        return fail(QStringLiteral("non è un file ordinario (dispositivo, pipe o socket)"));
    // The size is kept even when the file is refused, so size() can report it.
    if (st.st_size > limit) {
        m_size = st.st_size;
        m_tooLarge = true;
        return fail(QStringLiteral("file troppo grande (%1 MB; il limite è %2 MB)")
                        .arg(megabytes(st.st_size), megabytes(limit)));
    }
    // Non-blocking mode was needed only for open, so it is cleared and reads wait normally; if
    // fcntl fails, the flag stays on.
    const int flags = ::fcntl(m_fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK);
    m_size = st.st_size;
    return true;
}

qint64 InputFile::readInto(qint64 offset, char *into, qint64 room, QString *error)
{
    if (m_fd < 0)
        return -1;
    // One byte more than the limit allows is asked for, so that a file grown
    // past it since it was opened is noticed.
    room = qMin(room, m_limit + 1 - offset);
    qint64 got = 0;
    while (got < room) {
        const ssize_t n = ::pread(m_fd, into + got, size_t(room - got), off_t(offset + got));
        // A read interrupted by a signal is retried from the same place.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int saved = errno;
            m_reason = systemReason(saved);
            // A read error is not a size failure, even if an earlier failure was.
            m_tooLarge = false;
            if (error)
                *error = QStringLiteral("Impossibile leggere il file \"%1\": %2").arg(m_name, systemReason(saved));
            return -1;
        }
        // End of file: fewer bytes than room.
        if (n == 0)
            break;
        got += n;
    }
    if (offset + got > m_limit) {
        m_reason = QStringLiteral("file troppo grande (oltre %1 MB)").arg(megabytes(m_limit));
        m_tooLarge = true;
        if (error)
            *error = cannotOpen(m_name, QStringLiteral("file troppo grande (oltre %1 MB)").arg(megabytes(m_limit)));
        return -1;
    }
    return got;
}

qint64 InputFile::readPiece(char *into, qint64 room, QString *error)
{
    const qint64 got = readInto(m_place, into, room, error);
    // The place moves only by bytes actually read; a failure leaves it where it was.
    if (got > 0)
        m_place += got;
    return got;
}

qint64 InputFile::readPieceAt(qint64 offset, char *into, qint64 room, QString *error)
{
    return readInto(offset, into, room, error);
}

bool InputFile::read(const QString &path, QByteArray *bytes, QString *error, qint64 limit)
{
    InputFile file;
    if (!file.open(path, error, limit))
        return false;
    // The size is read once more than announced, so a file that grows while
    // being read still stops at the limit.
    QByteArray data(qsizetype(file.size()), Qt::Uninitialized);
    qsizetype got = 0;
    while (true) {
        // A full buffer grows to twice its size plus 4096 bytes, never beyond limit plus one.
        // Example: a 10-byte file fills its 10 bytes, the buffer grows to 4116, the next read
        // gives 0 bytes and the loop stops with 10.
        if (got == data.size())
            data.resize(qMin<qint64>(limit + 1, qint64(data.size()) * 2 + 4096));
        const qint64 n = file.readPiece(data.data() + got, data.size() - got, error);
        if (n < 0)
            return false;
        got += qsizetype(n);
        // Room left over means the end of the file was reached.
        if (got < data.size())
            break;
    }
    data.truncate(got);
    if (bytes)
        *bytes = std::move(data);
    return true;
}

} // namespace velmora::files
