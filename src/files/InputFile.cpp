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

class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

QString megabytes(qint64 bytes)
{
    return QString::number((bytes + 1024 * 1024 - 1) / (1024 * 1024));
}

} // namespace

bool InputFile::read(const QString &path, QByteArray *bytes, QString *error, qint64 limit)
{
    const QString name = QDir::toNativeSeparators(path);
    auto fail = [&](const QString &reason) {
        if (error)
            *error = QStringLiteral("Impossibile aprire il file \"%1\": %2").arg(name, reason);
        return false;
    };
    // Opened without waiting, so that a FIFO with no writer cannot hold us; the
    // kind of file is then judged on what was opened, not on the name.
    const QByteArray encoded = QFile::encodeName(path);
    const Descriptor fd(::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0)
        return fail(systemReason(errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return fail(systemReason(errno));
    if (S_ISDIR(st.st_mode))
        return fail(systemReason(EISDIR));
    if (!S_ISREG(st.st_mode))
        return fail(QStringLiteral("non è un file ordinario (dispositivo, pipe o socket)"));
    if (st.st_size > limit) {
        return fail(QStringLiteral("file troppo grande (%1 MB; il limite è %2 MB)")
                        .arg(megabytes(st.st_size), megabytes(limit)));
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);

    // The size is read once more than announced, so a file that grows while
    // being read still stops at the limit.
    QByteArray data(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype got = 0;
    while (true) {
        if (got == data.size()) {
            if (data.size() > limit)
                break;
            data.resize(qMin<qint64>(limit + 1, qint64(data.size()) * 2 + 4096));
        }
        const ssize_t n = ::read(fd.get(), data.data() + got, size_t(data.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int saved = errno;
            if (error)
                *error = QStringLiteral("Impossibile leggere il file \"%1\": %2").arg(name, systemReason(saved));
            return false;
        }
        if (n == 0)
            break;
        got += n;
    }
    if (got > limit)
        return fail(QStringLiteral("file troppo grande (oltre %1 MB)").arg(megabytes(limit)));
    data.truncate(got);
    if (bytes)
        *bytes = std::move(data);
    return true;
}

} // namespace velmora::files
