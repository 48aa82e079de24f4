#include "spreadsheet/ContainedReader.h"

#include "spreadsheet/Sheet.h"

#include <QDataStream>
#include <QHash>
#include <QIODevice>

#include <memory>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace velmora::spreadsheet {

namespace {

constexpr quint32 magic = 0x56534844; // identifies a complete message

#if defined(Q_OS_UNIX)
// Caps the child's address space at what it maps now plus the budget, and its
// processor time. Called in the child right after the fork.
void limitChild()
{
    unsigned long pages = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) {
        const rlim_t space = rlim_t(pages) * rlim_t(pageSize) + rlim_t(ContainedReader::memoryBudget);
        const rlimit memory{space, space};
        ::setrlimit(RLIMIT_AS, &memory);
    }
    // The soft limit sends SIGXCPU; the hard one a second later ends a child that ignores it.
    const rlimit cpu{rlim_t(ContainedReader::cpuSeconds), rlim_t(ContainedReader::cpuSeconds + 1)};
    ::setrlimit(RLIMIT_CPU, &cpu);
}
#endif

} // namespace

template <typename V>
static void writeRaw(QDataStream &out, const V &v)
{
    out << quint64(v.size());
    out.writeRawData(reinterpret_cast<const char *>(v.data()), int(v.size() * sizeof(v[0])));
}

template <typename V>
static bool readRaw(QDataStream &in, V &v, quint64 limit)
{
    quint64 n = 0;
    in >> n;
    if (in.status() != QDataStream::Ok || n > limit)
        return false;
    v.resize(size_t(n));
    const qint64 bytes = qint64(n * sizeof(v[0]));
    return in.readRawData(reinterpret_cast<char *>(v.data()), int(bytes)) == bytes;
}

static void writeStrings(QDataStream &out, const std::vector<QString> &strings)
{
    out << quint64(strings.size());
    for (const QString &s : strings)
        out << s;
}

static bool readStrings(QDataStream &in, std::vector<QString> &strings, quint64 limit)
{
    quint64 n = 0;
    in >> n;
    if (in.status() != QDataStream::Ok || n > limit)
        return false;
    strings.resize(size_t(n));
    for (QString &s : strings)
        in >> s;
    return in.status() == QDataStream::Ok;
}

QByteArray ContainedReader::serialize(const ReadResult &result)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << magic << qint32(result.error) << result.detail;
    if (!result.ok())
        return bytes;
    const Workbook &wb = result.workbook;
    out << qint32(wb.format()) << qint32(wb.dateSystem()) << qint32(wb.biffVersion()) << qint32(wb.sheetCount());
    // The cell table is plain data and goes as it is; a string table shared by several
    // sheets goes once.
    QHash<const void *, qint32> tables;
    for (const Sheet &sheet : wb.sheets()) {
        const Sheet::Data &d = *sheet.m_data;
        out << d.name << qint32(d.rowCount) << qint32(d.columnCount);
        const void *table = d.sharedStrings.get();
        if (!table) {
            out << qint32(-1);
        } else if (tables.contains(table)) {
            out << tables.value(table);
        } else {
            const qint32 index = qint32(tables.size());
            tables.insert(table, index);
            out << index;
            writeStrings(out, *d.sharedStrings);
        }
        writeStrings(out, d.ownStrings);
        out << d.textPool << d.poolIsUtf8;
        writeRaw(out, d.cells);
        writeRaw(out, d.rows);
        writeRaw(out, d.rowBegin);
        writeRaw(out, d.rowStart);
    }
    out << magic;
    return bytes;
}

bool ContainedReader::deserialize(const QByteArray &bytes, ReadResult &result)
{
    QDataStream in(bytes);
    quint32 head = 0;
    qint32 error = 0;
    in >> head >> error >> result.detail;
    if (head != magic || in.status() != QDataStream::Ok)
        return false;
    result.error = ReadError::Kind(error);
    if (!result.ok())
        return true;
    qint32 format = 0, dateSystem = 0, biff = 0, sheetCount = 0;
    in >> format >> dateSystem >> biff >> sheetCount;
    // No count may exceed what the message could hold.
    const quint64 limit = quint64(bytes.size());
    std::vector<std::shared_ptr<const std::vector<QString>>> tables;
    QList<Sheet> sheets;
    for (qint32 s = 0; s < sheetCount; ++s) {
        auto d = std::make_shared<Sheet::Data>();
        qint32 table = -1;
        in >> d->name >> d->rowCount >> d->columnCount >> table;
        if (in.status() != QDataStream::Ok || table < -1 || table > qint32(tables.size()))
            return false;
        if (table == qint32(tables.size())) {
            auto strings = std::make_shared<std::vector<QString>>();
            if (!readStrings(in, *strings, limit))
                return false;
            tables.push_back(strings);
        }
        if (table >= 0)
            d->sharedStrings = tables[size_t(table)];
        if (!readStrings(in, d->ownStrings, limit))
            return false;
        in >> d->textPool >> d->poolIsUtf8;
        if (in.status() != QDataStream::Ok || !readRaw(in, d->cells, limit / sizeof(Sheet::Entry))
            || !readRaw(in, d->rows, limit) || !readRaw(in, d->rowBegin, limit) || !readRaw(in, d->rowStart, limit))
            return false;
        const quint64 poolSize = quint64(d->textPool.size());
        for (const Sheet::Entry &e : d->cells) {
            if (e.inPool && quint64(e.span.offset) + e.span.length > poolSize)
                return false;
        }
        Sheet sheet;
        sheet.m_data = std::move(d);
        sheets.append(sheet);
    }
    quint32 tail = 0;
    in >> tail;
    if (tail != magic || in.status() != QDataStream::Ok)
        return false;
    result.workbook = Workbook(WorkbookFormat(format), DateSystem(dateSystem), sheets);
    result.workbook.setBiffVersion(biff);
    return true;
}

ReadResult ContainedReader::run(const std::function<ReadResult()> &read)
{
#if defined(Q_OS_UNIX)
    int fds[2];
    if (::pipe(fds) != 0)
        return read();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return read();
    }
    if (pid == 0) {
        // The child: read, send, and leave without running the parent's exit handlers.
        ::close(fds[0]);
        limitChild();
        const QByteArray bytes = serialize(read());
        const char *p = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0) {
            const ssize_t n = ::write(fds[1], p, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                ::_exit(2);
            p += n;
            left -= n;
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray bytes;
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buffer, qsizetype(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ReadResult result;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && deserialize(bytes, result))
        return result;
    if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL)) {
        return ReadResult::failure(ReadError::Kind::TooLarge,
                                   QStringLiteral("la lettura ha superato il limite di %1 secondi").arg(cpuSeconds));
    }
    const QString how = WIFSIGNALED(status) ? QStringLiteral("segnale %1").arg(WTERMSIG(status))
                                            : QStringLiteral("uscita %1").arg(WEXITSTATUS(status));
    return ReadResult::failure(ReadError::Kind::Damaged, QStringLiteral("il lettore si è interrotto (%1)").arg(how));
#else
    return read();
#endif
}

} // namespace velmora::spreadsheet
