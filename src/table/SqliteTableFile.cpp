/*
 * Reads one SQLite table into a Table's packed entries, and writes a Table's entries back as a
 * whole new SQLite file. A read opens the file with sqlite::openToRead and matches columns to
 * fields with sqlite::mapColumns. It then selects every row, ordered by the auto-increment column,
 * converts each with sqlite::readRow and reads the change state, all inside one transaction;
 * take() then hands the result to the Table. A write posts any pending edit and builds the
 * complete file in a temporary sibling, syncs it, then renames it over the target, so the target
 * holds either the old or the new content. After a successful write, leftover temporary files
 * older than an hour are removed.
 */
#include "table/SqliteTableFile.h"

#include "files/SystemReason.h"

#include "table/RowBuilder.h"
#include "table/RowCodec.h"
#include "table/SqliteReason.h"
#include "table/SqliteRows.h"
#include "table/Table.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <numeric>
#include <optional>
#include <unistd.h>
#include <vector>

namespace velmora::table {

using sqlite::Connection;
using sqlite::Statement;
using sqlite::quoted;

SqliteTableFile::SqliteTableFile(const QString &path)
    : m_path(path)
{
}

QString SqliteTableFile::displayPath() const
{
    // The absolute path with native separators, used in every error message of reads and writes.
    return QDir::toNativeSeparators(QFileInfo(m_path).absoluteFilePath());
}

QString SqliteTableFile::columnType(const FieldDef &field)
{
    switch (field.type) {
    case FieldType::String:
        return QStringLiteral("VARCHAR(%1)").arg(field.size);
    case FieldType::Memo:
        return QStringLiteral("TEXT");
    case FieldType::AutoInc:
        return QStringLiteral("INTEGER PRIMARY KEY");
    case FieldType::Integer:
        return QStringLiteral("INTEGER");
    case FieldType::Float:
        return QStringLiteral("DOUBLE");
    case FieldType::Currency:
        return QStringLiteral("CURRENCY");
    case FieldType::Boolean:
        return QStringLiteral("BOOLEAN");
    case FieldType::Date:
        return QStringLiteral("DATE");
    // A kept column returns the type text stored with its field; when that text is empty, the
    // CREATE TABLE in writeAll writes the column with no type at all.
    case FieldType::Any:
        return field.sqlType;
    }
    return {};
}

// --- read -------------------------------------------------------------------

TableError SqliteTableFile::read(Table &table) const
{
    // readContent touches no table, and take() runs only on success, so a failed read leaves the
    // table unchanged.
    Content content = readContent(table.name(), table.fields());
    if (content.error)
        return content.error;
    take(table, std::move(content));
    return {};
}

void SqliteTableFile::take(Table &table, Content &&content)
{
    // The field list is replaced only when the count differs, which is the case when the file
    // brought columns the table lacks (appended after the table's own fields).
    if (content.fields.size() != table.fieldCount())
        table.setFields(content.fields);
    table.setRows(std::move(content.rows));
    if (!table.isOpen())
        table.open();
}

SqliteTableFile::Content SqliteTableFile::readContent(const QString &tableName, const FieldList &tableFields) const
{
    Content content;
    const QString shown = displayPath();
    // Every failure goes through here: the reason is wrapped in one message and the entries read
    // so far are dropped, so a failed Content never carries a partial table.
    auto fail = [&](const QString &why) {
        content.error = TableError::make(QStringLiteral("Impossibile aprire l'archivio «%1»: %2.").arg(shown, why));
        content.rows.clear();
        return content;
    };
    const QFileInfo info(m_path);
    if (!info.exists())
        return fail(QStringLiteral("il file non esiste"));
    if (!info.isFile())
        return fail(QStringLiteral("non è un file"));
    if (!info.isReadable())
        return fail(QStringLiteral("il file non può essere letto"));

    Connection c;
    // This may open the file for writing, so that a journal left by an interrupted write is rolled
    // back before anything is read.
    if (sqlite::openToRead(c, m_path) != SQLITE_OK)
        return fail(c.reason());
    c.exec("PRAGMA mmap_size = 1073741824");
    // Another desk may be writing: wait for it rather than fail at once.
    sqlite3_busy_timeout(c.db, 10000);
    // The entries and the change number are read as of one moment.
    if (!c.exec("BEGIN"))
        return fail(c.reason());

    sqlite::ColumnMap map;
    if (const QString why = sqlite::mapColumns(c, tableName, tableFields, map); !why.isEmpty())
        return fail(why);
    // mapColumns reports a missing table as an empty name rather than as a failure, so it is
    // checked here.
    if (map.tableName.isEmpty())
        return fail(QStringLiteral("non contiene la tabella «%1»").arg(tableName));

    QString select = map.select();
    int autoInc = -1;
    // If several fields are AutoInc, the last one found orders the rows; with no such field, or no
    // column for it, rows come in SQLite's own order.
    for (int f = 0; f < tableFields.size(); ++f) {
        if (tableFields.at(f).type == FieldType::AutoInc)
            autoInc = f;
    }
    if (autoInc >= 0 && map.columnOfField.at(autoInc) >= 0)
        select += QStringLiteral(" ORDER BY ") + quoted(map.columnNames.at(map.columnOfField.at(autoInc)));

    {
        Statement st;
        if (!st.prepare(c.db, select))
            return fail(c.reason());
        // One builder, sized to the table's fields plus the file's extra columns, is reused for
        // every row.
        RowBuilder b(int(map.fields.size()));
        int rc;
        while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW) {
            // A value its field cannot hold would be written back changed: the
            // file is refused instead, and stays as it is.
            if (const QString why = sqlite::readRow(st.stmt, map, b); !why.isEmpty())
                return fail(QStringLiteral("alla riga %1 %2; l'archivio non viene usato per non alterarlo")
                                .arg(content.rows.size() + 1)
                                .arg(why));
            content.rows.append(b.take());
        }
        // Any step result other than SQLITE_DONE, such as a lock still held after the busy wait,
        // fails the whole read.
        if (rc != SQLITE_DONE)
            return fail(c.reason());
    }
    // Read inside the same transaction as the rows, so the version matches the entries returned.
    if (const QString why = sqlite::readChangeState(c, map.tableName, content.version, content.lastNumber);
        !why.isEmpty())
        return fail(why);
    // The transaction only read, so a failed COMMIT is ignored; the Connection closes the file
    // when it leaves scope.
    c.exec("COMMIT");
    content.fields = std::move(map.fields);
    return content;
}

// --- write ------------------------------------------------------------------

TableError SqliteTableFile::write(Table &table) const
{
    // A pending edit must be posted first; if the table refuses it, nothing is written.
    if (table.isEditing() && !table.post())
        return TableError::make(QStringLiteral("La voce in modifica non può essere memorizzata: l'archivio «%1» "
                                               "non è stato scritto.")
                                    .arg(displayPath()));
    // With nothing changed since the last commit, the file is not touched and no error is
    // returned.
    if (!table.hasUncommittedChanges())
        return {};
    return writeAll(table);
}

TableError SqliteTableFile::writeAll(const Table &table) const
{
    const QString shown = displayPath();
    auto fail = [&](const QString &why) {
        return TableError::make(
            QStringLiteral("Impossibile scrivere l'archivio «%1»: %2. Il file non è stato modificato.")
                .arg(shown, why));
    };

    const QFileInfo target(m_path);
    const QString folder = target.absolutePath();
    // A file marked read-only is refused even where the system would let us replace it
    // (the rename below only needs the folder to be writable).
    constexpr QFileDevice::Permissions anyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // A missing target skips this check and is created by the rename; an existing one needs both a
    // write bit and write access for this process.
    if (target.exists()
        && (!(target.permissions() & anyWrite)
            || ::access(QFile::encodeName(target.absoluteFilePath()).constData(), W_OK) != 0))
        return fail(QStringLiteral("il file è di sola lettura"));

    // The new content goes to a file of its own beside the old one.
    QString tempPath;
    {
        // QTemporaryFile fills the six X with random characters; the cleanup pattern near the end
        // matches exactly this shape.
        QTemporaryFile temp(folder + QLatin1Char('/') + target.fileName() + QStringLiteral(".XXXXXX.tmp"));
        // The file must outlive the QTemporaryFile object; from here on TempGuard decides whether
        // it is removed.
        temp.setAutoRemove(false);
        // Cleared so that a failure that sets no errno yields the folder message instead of a
        // stale system error.
        errno = 0;
        if (!temp.open()) {
            const int err = errno;
            return fail(err ? files::systemReason(err)
                            : QStringLiteral("la cartella «%1» non permette di creare file")
                                  .arg(QDir::toNativeSeparators(folder)));
        }
        tempPath = temp.fileName();
    }
    // Removes the temporary file on every early return; keep is set only after the rename, when
    // that path names the new target.
    struct TempGuard {
        QString path;
        bool keep = false;
        ~TempGuard()
        {
            if (!keep)
                QFile::remove(path);
        }
    } guard{tempPath};
    // The new file takes the old one's permissions so the rename does not change them; a first
    // write gets owner read-write, group and others read-only.
    if (target.exists())
        QFile::setPermissions(tempPath, target.permissions());
    else
        QFile::setPermissions(tempPath,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                  | QFileDevice::ReadOther);

    const FieldList &fields = table.fields();
    {
        Connection c;
        const QByteArray tp = QFile::encodeName(tempPath);
        // The temporary file already exists and is empty, which SQLite opens as an empty database,
        // so no create flag is needed.
        if (sqlite3_open_v2(tp.constData(), &c.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            return fail(sqliteReason(c.lastCode(), c.systemErrno()));
        // The file is private until the rename: no journal, no syncing along the way,
        // one sync of the finished file below.
        auto exec = [&](const QByteArray &sql) {
            return sqlite3_exec(c.db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        };
        if (!exec("PRAGMA journal_mode = OFF") || !exec("PRAGMA synchronous = OFF")
            || !exec("PRAGMA locking_mode = EXCLUSIVE"))
            return fail(sqliteReason(c.lastCode(), c.systemErrno()));

        QString create = QStringLiteral("CREATE TABLE ") + quoted(table.name()) + QStringLiteral(" (");
        QString insert = QStringLiteral("INSERT INTO ") + quoted(table.name()) + QStringLiteral(" VALUES (");
        // Columns and placeholders follow field order, so bindRow's parameters 1..n line up. For
        // example, an AutoInc Code and a String Name of size 40 give columns Code INTEGER PRIMARY
        // KEY, Name VARCHAR(40) and VALUES (?, ?).
        for (int f = 0; f < fields.size(); ++f) {
            const QString type = columnType(fields.at(f));
            create += (f ? QStringLiteral(", ") : QString()) + quoted(fields.at(f).name)
                + (type.isEmpty() ? QString() : QLatin1Char(' ') + type);
            insert += f ? QStringLiteral(", ?") : QStringLiteral("?");
        }
        create += u')';
        insert += u')';
        // All inserts go into one transaction, committed once after the last entry.
        if (!exec(create.toUtf8()) || !exec("BEGIN"))
            return fail(sqliteReason(c.lastCode(), c.systemErrno()));

        Statement st;
        const QByteArray insertSql = insert.toUtf8();
        if (sqlite3_prepare_v2(c.db, insertSql.constData(), -1, &st.stmt, nullptr) != SQLITE_OK)
            return fail(sqliteReason(c.lastCode(), c.systemErrno()));
        // Entries go in ascending number whatever the order set: the number is the file's
        // row key, and adding keys at the end keeps SQLite from splitting pages all over.
        const QVector<QByteArray> &rows = table.rows();
        std::vector<int> order(static_cast<size_t>(rows.size()));
        std::iota(order.begin(), order.end(), 0);
        // Each key is the 4-byte slice of the auto-increment field; an empty slice sorts last, and
        // a slice of any other size counts as 0. Keys 5, empty, 2 give the order 2, 0, 1. Sorting
        // is skipped when the keys are already ascending, and stable_sort keeps equal keys in
        // table order.
        if (const int key = table.autoIncField(); key >= 0) {
            std::vector<qint64> keys(order.size());
            for (size_t i = 0; i < keys.size(); ++i) {
                const QByteArrayView s = RowCodec::slice(rows.at(qsizetype(i)), key);
                qint32 v = 0;
                if (s.size() == qsizetype(sizeof v))
                    std::memcpy(&v, s.data(), sizeof v);
                // Entries without a number go last: SQLite numbers them after the highest.
                keys[i] = s.isEmpty() ? std::numeric_limits<qint64>::max() : v;
            }
            if (!std::is_sorted(keys.begin(), keys.end()))
                std::stable_sort(order.begin(), order.end(),
                                 [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
        }
        for (const int index : order) {
            // Most fields of an entry are empty: clear all at once, bind only the values.
            sqlite3_clear_bindings(st.stmt);
            sqlite::bindRow(st.stmt, fields, rows.at(index));
            if (sqlite3_step(st.stmt) != SQLITE_DONE)
                return fail(sqliteReason(c.lastCode(), c.systemErrno()));
            // Reset so that the same prepared statement runs again for the next entry.
            sqlite3_reset(st.stmt);
        }
        // SQLite refuses to close while statements remain, so this one is finalized first; nulling
        // it keeps Statement's destructor from finalizing it twice.
        sqlite3_finalize(st.stmt);
        st.stmt = nullptr;
        if (!exec("COMMIT"))
            return fail(sqliteReason(c.lastCode(), c.systemErrno()));
        if (sqlite3_close(c.db) != SQLITE_OK)
            return fail(sqliteReason(c.lastCode(), c.systemErrno()));
        // Nulled after a successful close, so Connection's destructor does not close it again.
        c.db = nullptr;
    }

    // The finished file reaches the disk before it takes the old one's place.
    const QByteArray tp = QFile::encodeName(tempPath);
    {
        // SQLite synced nothing (synchronous is off), so the finished file is synced through a
        // descriptor of its own.
        const int fd = ::open(tp.constData(), O_RDONLY);
        if (fd < 0)
            return fail(files::systemReason(errno));
        const int rc = ::fsync(fd);
        // errno is saved before close() can overwrite it.
        const int err = errno;
        ::close(fd);
        if (rc != 0)
            return fail(files::systemReason(err));
    }
    const QByteArray dest = QFile::encodeName(target.absoluteFilePath());
    // The temporary file lies in the target's folder, so the rename swaps the content in one step.
    if (::rename(tp.constData(), dest.constData()) != 0)
        return fail(files::systemReason(errno));
    guard.keep = true;
    // Syncing the folder makes the rename itself lasting; a failure here is ignored, because the
    // new content is already in place.
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    // New files left behind by a write that never finished (the program was killed, the
    // machine went down). A write takes seconds: one an hour old belongs to nobody.
    const QDateTime stale = QDateTime::currentDateTimeUtc().addSecs(-3600);
    const QFileInfoList leftovers =
        QDir(folder).entryInfoList({target.fileName() + QStringLiteral(".??????.tmp")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &left : leftovers) {
        // Only files older than an hour are removed, so the temporary file of a write still
        // running elsewhere is left alone.
        if (left.lastModified().toUTC() < stale)
            QFile::remove(left.absoluteFilePath());
    }
    return {};
}

} // namespace velmora::table
