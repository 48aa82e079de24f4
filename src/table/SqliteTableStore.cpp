#include "table/SqliteTableStore.h"

#include "table/RowBuilder.h"
#include "table/RowCodec.h"
#include "table/SqliteRows.h"
#include "table/Table.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <optional>
#include <unistd.h>

namespace velmora::table {

using sqlite::Connection;
using sqlite::quoted;
using sqlite::Statement;

namespace {

using Rows = QHash<qint32, QByteArray>;

Rows byNumber(const Table &table, const QVector<QByteArray> &rows)
{
    Rows out;
    out.reserve(rows.size());
    for (const QByteArray &row : rows) {
        if (const std::optional<qint32> n = table.numberOf(row))
            out.insert(*n, row);
    }
    return out;
}

// The entries changed here since the restore point, by number; none when some entry has
// no number (then only the whole table can be written).
std::optional<QSet<qint32>> changedHere(const Table &table)
{
    if (table.autoIncField() < 0)
        return std::nullopt;
    if (!table.everyEntryChanged())
        return table.changedNumbers();
    for (const QByteArray &row : table.rows()) {
        if (!table.numberOf(row))
            return std::nullopt;
    }
    const Rows before = byNumber(table, table.restorePoint());
    const Rows now = byNumber(table, table.rows());
    QSet<qint32> changed;
    for (auto it = now.constBegin(); it != now.constEnd(); ++it) {
        if (before.value(it.key()) != it.value())
            changed.insert(it.key());
    }
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        if (!now.contains(it.key()))
            changed.insert(it.key());
    }
    return changed;
}

QByteArray rowOf(const Table &table, qint32 number)
{
    const int row = table.rowOfNumber(number);
    return row < 0 ? QByteArray() : table.rows().at(row);
}

// The entries holding these numbers.
Rows rowsOf(const Table &table, const QSet<qint32> &numbers)
{
    Rows out;
    out.reserve(numbers.size());
    for (const qint32 n : numbers) {
        if (const int row = table.rowOfNumber(n); row >= 0)
            out.insert(n, table.rows().at(row));
    }
    return out;
}

// One look at the file from a connection inside a transaction.
class FileLook {
public:
    FileLook(const Connection &c, const Table &table)
        : m_c(c)
        , m_table(table)
    {
    }

    QString map()
    {
        if (const QString why = sqlite::mapColumns(m_c, m_table.name(), m_table.fields(), m_map); !why.isEmpty())
            return why;
        if (m_map.tableName.isEmpty())
            return QStringLiteral("non contiene la tabella «%1»").arg(m_table.name());
        // Only the table's own fields are compared and written: a column another program
        // added stays as it is in the entries this one does not touch.
        m_map.fields = m_table.fields();
        m_map.columnOfField.resize(m_table.fieldCount());
        return {};
    }
    const sqlite::ColumnMap &columns() const { return m_map; }

    QString keyColumn() const
    {
        const int key = m_table.autoIncField();
        const int col = m_map.columnOfField.value(key, -1);
        return col >= 0 ? m_map.columnNames.at(col) : m_table.field(key).name;
    }

    // The numbers the log says changed after `since`; none when it cannot say (the log was
    // trimmed, a write changed every entry, the file went back to an older state).
    std::optional<QSet<qint32>> loggedSince(qint64 since, qint64 now)
    {
        if (since <= 0 || since > now)
            return std::nullopt;
        Statement st;
        if (!st.prepare(m_c.db,
                        QStringLiteral("SELECT Versione, Codice FROM %1 WHERE Versione > ?1 ORDER BY Versione")
                            .arg(quoted(sqlite::changeLogTable(m_map.tableName)))))
            return std::nullopt;
        sqlite3_bind_int64(st.stmt, 1, since);
        QSet<qint32> numbers;
        qint64 expected = since + 1;
        while (sqlite3_step(st.stmt) == SQLITE_ROW) {
            const qint64 version = sqlite3_column_int64(st.stmt, 0);
            // Every write leaves at least one row: a gap means the log was trimmed.
            if (version > expected)
                return std::nullopt;
            expected = version + 1;
            if (sqlite3_column_type(st.stmt, 1) == SQLITE_NULL)
                return std::nullopt;
            numbers.insert(qint32(sqlite3_column_int64(st.stmt, 1)));
        }
        if (expected <= now)
            return std::nullopt;
        return numbers;
    }

    // The file's entries with these numbers (every entry without numbers); an entry the
    // file lacks is absent from the answer.
    QString entries(const std::optional<QSet<qint32>> &numbers, Rows &out)
    {
        QString sql = m_map.select();
        if (numbers)
            sql += QStringLiteral(" WHERE %1 = ?1").arg(quoted(keyColumn()));
        Statement st;
        if (!st.prepare(m_c.db, sql))
            return m_c.reason();
        RowBuilder b(m_table.fieldCount());
        const auto readAll = [&]() -> QString {
            int rc;
            while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW) {
                if (const QString why = sqlite::readRow(st.stmt, m_map, b); !why.isEmpty())
                    return why;
                const QByteArray row = b.take();
                if (const std::optional<qint32> n = m_table.numberOf(row))
                    out.insert(*n, row);
            }
            return rc == SQLITE_DONE ? QString() : m_c.reason();
        };
        if (!numbers)
            return readAll();
        for (const qint32 n : *numbers) {
            sqlite3_reset(st.stmt);
            sqlite3_bind_int(st.stmt, 1, n);
            if (const QString why = readAll(); !why.isEmpty())
                return why;
        }
        return {};
    }

    qint32 highestNumber()
    {
        Statement st;
        if (!st.prepare(m_c.db,
                        QStringLiteral("SELECT max(%1) FROM %2").arg(quoted(keyColumn()), quoted(m_map.tableName)))
            || sqlite3_step(st.stmt) != SQLITE_ROW)
            return 0;
        return qint32(sqlite3_column_int64(st.stmt, 0));
    }

private:
    const Connection &m_c;
    const Table &m_table;
    sqlite::ColumnMap m_map;
};

// What others wrote, held against what this table holds.
struct Merge {
    Rows take; // changed only elsewhere: into the table
    QList<SqliteTableStore::Conflict> conflicts;
    QList<qint32> collided; // a new entry here and there with the same number
    bool deferred = false; // something was left for later
};

Merge merge(const Table &table, const QSet<qint32> &mine, const std::optional<QSet<qint32>> &logged, const Rows &theirs)
{
    Merge m;
    const Rows before = byNumber(table, table.restorePoint());
    QSet<qint32> candidates;
    if (logged) {
        candidates = *logged;
    } else {
        for (auto it = theirs.constBegin(); it != theirs.constEnd(); ++it)
            candidates.insert(it.key());
        for (auto it = before.constBegin(); it != before.constEnd(); ++it)
            candidates.insert(it.key());
    }
    std::optional<qint32> edited;
    if (table.state() == Table::State::Edit && table.recNo() >= 0)
        edited = table.numberOf(table.rows().at(table.recNo()));

    QList<qint32> ordered(candidates.begin(), candidates.end());
    std::sort(ordered.begin(), ordered.end());
    for (const qint32 n : std::as_const(ordered)) {
        const QByteArray there = theirs.value(n);
        const QByteArray was = before.value(n);
        if (there == was)
            continue;
        if (!mine.contains(n)) {
            if (edited && *edited == n)
                m.deferred = true;
            else
                m.take.insert(n, there);
            continue;
        }
        const QByteArray here = rowOf(table, n);
        if (here == there)
            m.take.insert(n, there);
        else if (was.isEmpty() && !here.isEmpty() && !there.isEmpty())
            m.collided.append(n);
        else
            m.conflicts.append({n, here, there});
    }
    return m;
}

} // namespace

SqliteTableStore::SqliteTableStore(const QString &path)
    : m_path(path)
{
}

QString SqliteTableStore::displayPath() const
{
    return QDir::toNativeSeparators(QFileInfo(m_path).absoluteFilePath());
}

TableError SqliteTableStore::read(Table &table)
{
    return take(table, SqliteTableFile(m_path).readContent(table.name(), table.fields()));
}

TableError SqliteTableStore::take(Table &table, SqliteTableFile::Content content)
{
    if (content.error)
        return content.error;
    m_version = content.version;
    m_lastNumber = content.lastNumber;
    // A file no store wrote: the numbers given are those it holds.
    for (const QByteArray &row : std::as_const(content.rows)) {
        const QByteArrayView key = table.autoIncField() >= 0 && table.autoIncField() < content.fields.size()
            ? RowCodec::slice(row, table.autoIncField())
            : QByteArrayView();
        if (key.size() == qsizetype(sizeof(qint32))) {
            qint32 v;
            std::memcpy(&v, key.data(), sizeof v);
            m_lastNumber = qMax(m_lastNumber, v);
        }
    }
    // The numbering goes on from the highest number read, as with a file no store wrote;
    // numbers given meanwhile by another desk are stepped over when writing.
    SqliteTableFile::take(table, std::move(content));
    return {};
}

SqliteTableStore::Outcome SqliteTableStore::refresh(Table &table)
{
    Outcome out;
    if (!table.isOpen() || table.autoIncField() < 0)
        return out;
    Connection c;
    if (sqlite::openToRead(c, m_path) != SQLITE_OK)
        return out; // looked at again later, or said by the next write
    sqlite3_busy_timeout(c.db, 2000);
    if (!c.exec("BEGIN"))
        return out;
    qint64 version = 0;
    qint32 lastNumber = 0;
    if (!sqlite::readChangeState(c, table.name(), version, lastNumber).isEmpty() || version == m_version)
        return out;
    FileLook look(c, table);
    if (!look.map().isEmpty())
        return out;
    const std::optional<QSet<qint32>> logged = look.loggedSince(m_version, version);
    Rows theirs;
    if (!look.entries(logged, theirs).isEmpty())
        return out;
    const std::optional<QSet<qint32>> mine = changedHere(table);
    if (!mine || table.emptiedSinceCommit())
        return out; // the write settles it
    const Merge m = merge(table, *mine, logged, theirs);
    table.takeStoredEntries(m.take);
    table.setLastAutoInc(qMax(table.lastAutoInc(), lastNumber));
    out.taken = int(m.take.size());
    // What was left is looked at again, until the write settles it.
    if (!m.deferred && m.conflicts.isEmpty() && m.collided.isEmpty()) {
        m_version = version;
        m_lastNumber = lastNumber;
    }
    return out;
}

SqliteTableStore::Outcome SqliteTableStore::write(Table &table)
{
    // Another desk holding the file for longer than the wait of one try (or the moment two
    // desks both wanting to write must yield) gets another try after a short pause.
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        bool busy = false;
        Outcome out = writeOnce(table, busy);
        if (!busy || clock.elapsed() > 20000)
            return out;
        QThread::msleep(10 + QRandomGenerator::global()->bounded(40));
    }
}

SqliteTableStore::Outcome SqliteTableStore::writeOnce(Table &table, bool &busy)
{
    Outcome out;
    const QString shown = displayPath();
    Connection c;
    auto fail = [&](const QString &why) {
        busy = c.db && (c.lastCode() & 0xff) == SQLITE_BUSY;
        out.error =
            TableError::make(QStringLiteral("Impossibile scrivere l'archivio «%1»: %2. Il file non è stato modificato.")
                                 .arg(shown, why));
        return out;
    };
    if (table.isEditing() && !table.post()) {
        out.error = TableError::make(
            QStringLiteral("La voce in modifica non può essere memorizzata: l'archivio «%1» non è stato scritto.")
                .arg(shown));
        return out;
    }
    if (!table.hasUncommittedChanges())
        return out;

    const QFileInfo target(m_path);
    if (!target.exists())
        return fail(QStringLiteral("il file non esiste"));
    // A file marked read-only is refused even where the system would let us write it.
    constexpr QFileDevice::Permissions anyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (!(target.permissions() & anyWrite)
        || ::access(QFile::encodeName(target.absoluteFilePath()).constData(), W_OK) != 0)
        return fail(QStringLiteral("il file è di sola lettura"));

    if (sqlite3_open_v2(QFile::encodeName(m_path).constData(), &c.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr)
        != SQLITE_OK)
        return fail(c.reason());
    // Another desk writing holds the file for a moment: wait for it.
    sqlite3_busy_timeout(c.db, 5000);
    // The old or the new state after a kill or a power cut: a rollback journal beside the
    // file (the file is left in that mode; one put in another mode is brought back), and
    // every step on the disk before the next.
    {
        Statement mode;
        if (!mode.prepare(c.db, QStringLiteral("PRAGMA journal_mode")) || sqlite3_step(mode.stmt) != SQLITE_ROW)
            return fail(c.reason());
        const QByteArray now(reinterpret_cast<const char *>(sqlite3_column_text(mode.stmt, 0)));
        if (now.compare("delete", Qt::CaseInsensitive) != 0 && !c.exec("PRAGMA journal_mode = DELETE"))
            return fail(c.reason());
    }
    if (!c.exec("PRAGMA synchronous = FULL"))
        return fail(c.reason());
    if (!c.exec("BEGIN IMMEDIATE"))
        return fail(c.reason());
    // Whatever goes wrong below leaves the file as it was.
    struct Rollback {
        const Connection &c;
        bool done = false;
        ~Rollback()
        {
            if (!done)
                c.exec("ROLLBACK");
        }
    } rollback{c};

    FileLook look(c, table);
    if (const QString why = look.map(); !why.isEmpty())
        return fail(why);
    const sqlite::ColumnMap &columns = look.columns();
    const QString name = columns.tableName;
    const QString log = quoted(sqlite::changeLogTable(name));
    const QString state = quoted(sqlite::changeStateTable(name));
    // A field the file has no column for yet gets one.
    for (int f = 0; f < table.fieldCount(); ++f) {
        if (columns.columnOfField.at(f) >= 0)
            continue;
        const QString type = SqliteTableFile::columnType(table.field(f));
        if (!c.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2%3")
                        .arg(quoted(name), quoted(table.field(f).name),
                             type.isEmpty() || table.field(f).type == FieldType::AutoInc ? QString()
                                                                                         : QLatin1Char(' ') + type)))
            return fail(c.reason());
    }

    qint64 version = 0;
    qint32 lastNumber = 0;
    if (const QString why = sqlite::readChangeState(c, name, version, lastNumber); !why.isEmpty())
        return fail(why);
    // The first write of a store on this file makes the log (every later one finds it).
    if (version == 0
        && (!c.exec(
                QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Versione INTEGER NOT NULL, Codice INTEGER)").arg(log))
            || !c.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (Versione)")
                           .arg(quoted(sqlite::changeLogTable(name) + QStringLiteral("_Versione")), log))
            || !c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Versione INTEGER NOT NULL, UltimoCodice INTEGER "
                                      "NOT NULL)")
                           .arg(state))))
        return fail(c.reason());

    const bool emptied = table.emptiedSinceCommit();
    std::optional<QSet<qint32>> mine = changedHere(table);
    const bool whole = !mine;
    if (!whole && !emptied) {
        lastNumber = qMax(lastNumber, look.highestNumber());
        if (version != m_version) {
            // Others wrote since this program last looked.
            const std::optional<QSet<qint32>> logged = look.loggedSince(m_version, version);
            Rows theirs;
            if (const QString why = look.entries(logged, theirs); !why.isEmpty())
                return fail(why);
            const Merge m = merge(table, *mine, logged, theirs);
            if (!m.conflicts.isEmpty()) {
                table.takeStoredEntries(m.take);
                out.taken = int(m.take.size());
                out.conflicts = m.conflicts;
                return out;
            }
            // A new entry here that took a number another desk gave first moves on; theirs
            // comes in under its number.
            qint32 next = qMax(lastNumber, table.lastAutoInc());
            for (const qint32 n : m.collided) {
                table.renumber(n, ++next);
                out.renumbered.append({n, next});
            }
            table.takeStoredEntries(m.take);
            out.taken = int(m.take.size() + m.collided.size());
            if (!m.collided.isEmpty()) {
                Rows theirsToo;
                for (const qint32 n : m.collided)
                    theirsToo.insert(n, theirs.value(n));
                table.takeStoredEntries(theirsToo);
            }
            mine = changedHere(table);
        }
        // New entries numbered after what this program last saw, where others have given
        // numbers since, move after those.
        if (lastNumber > m_lastNumber) {
            const Rows before = byNumber(table, table.restorePoint());
            QList<qint32> moving;
            for (const qint32 n : std::as_const(*mine)) {
                if (n > m_lastNumber && n <= lastNumber && !before.contains(n) && !rowOf(table, n).isEmpty())
                    moving.append(n);
            }
            std::sort(moving.begin(), moving.end());
            qint32 next = qMax(lastNumber, table.lastAutoInc());
            for (const qint32 n : std::as_const(moving)) {
                table.renumber(n, ++next);
                out.renumbered.append({n, next});
            }
            if (!moving.isEmpty())
                mine = changedHere(table);
        }
    }

    // The entries, each as its own rows.
    const QString key = table.autoIncField() >= 0 ? look.keyColumn() : QString();
    QString insert = QStringLiteral("INSERT INTO %1 (").arg(quoted(name));
    QString values;
    for (int f = 0; f < table.fieldCount(); ++f) {
        insert += (f ? QStringLiteral(", ") : QString()) + quoted(table.field(f).name);
        values += f ? QStringLiteral(", ?") : QStringLiteral("?");
    }
    insert += QStringLiteral(") VALUES (") + values + u')';
    Statement add;
    if (!add.prepare(c.db, insert))
        return fail(c.reason());
    const auto store = [&](const QByteArray &row) {
        sqlite3_reset(add.stmt);
        sqlite3_clear_bindings(add.stmt);
        sqlite::bindRow(add.stmt, table.fields(), row);
        return sqlite3_step(add.stmt) == SQLITE_DONE;
    };
    QList<qint32> logged;
    bool everyEntry = whole || emptied;
    if (whole || emptied) {
        if (!c.exec(QStringLiteral("DELETE FROM %1").arg(quoted(name))))
            return fail(c.reason());
        if (whole) {
            for (const QByteArray &row : table.rows()) {
                if (!store(row))
                    return fail(c.reason());
            }
            out.written = int(table.rows().size());
        }
    }
    if (!whole) {
        Statement drop;
        if (!drop.prepare(c.db, QStringLiteral("DELETE FROM %1 WHERE %2 = ?1").arg(quoted(name), quoted(key))))
            return fail(c.reason());
        QList<qint32> numbers(mine->begin(), mine->end());
        // Ascending numbers keep SQLite from splitting pages all over.
        std::sort(numbers.begin(), numbers.end());
        const Rows current = rowsOf(table, *mine);
        for (const qint32 n : std::as_const(numbers)) {
            if (!emptied) {
                sqlite3_reset(drop.stmt);
                sqlite3_bind_int(drop.stmt, 1, n);
                if (sqlite3_step(drop.stmt) != SQLITE_DONE)
                    return fail(c.reason());
            }
            const QByteArray row = current.value(n);
            if (!row.isEmpty() && !store(row))
                return fail(c.reason());
        }
        out.written = int(numbers.size());
        if (numbers.size() > kLoggedEntries)
            everyEntry = true;
        else
            logged = numbers;
    }

    // The log of this write, and where the file now stands.
    const qint64 newVersion = version + 1;
    const qint32 newLastNumber = emptied || whole ? table.lastAutoInc() : qMax(lastNumber, table.lastAutoInc());
    {
        Statement note;
        if (!note.prepare(c.db, QStringLiteral("INSERT INTO %1 (Versione, Codice) VALUES (?1, ?2)").arg(log)))
            return fail(c.reason());
        const auto noteOne = [&](std::optional<qint32> n) {
            sqlite3_reset(note.stmt);
            sqlite3_bind_int64(note.stmt, 1, newVersion);
            if (n)
                sqlite3_bind_int(note.stmt, 2, *n);
            else
                sqlite3_bind_null(note.stmt, 2);
            return sqlite3_step(note.stmt) == SQLITE_DONE;
        };
        if (everyEntry || logged.isEmpty()) {
            if (!noteOne(everyEntry ? std::nullopt : std::optional<qint32>(0)))
                return fail(c.reason());
        }
        if (!everyEntry) {
            for (const qint32 n : std::as_const(logged)) {
                if (!noteOne(n))
                    return fail(c.reason());
            }
        }
    }
    // The log is trimmed now and then, not at every write.
    if ((newVersion % 64 == 0
         && !c.exec(QStringLiteral("DELETE FROM %1 WHERE Versione <= %2").arg(log).arg(newVersion - kLoggedWrites)))
        || !c.exec(QStringLiteral("DELETE FROM %1").arg(state))
        || !c.exec(QStringLiteral("INSERT INTO %1 (Versione, UltimoCodice) VALUES (%2, %3)")
                       .arg(state)
                       .arg(newVersion)
                       .arg(newLastNumber)))
        return fail(c.reason());
    if (!c.exec("COMMIT"))
        return fail(c.reason());
    rollback.done = true;
    m_version = newVersion;
    m_lastNumber = newLastNumber;
    table.setLastAutoInc(qMax(table.lastAutoInc(), newLastNumber));
    return out;
}

void SqliteTableStore::settle(Table &table, const Conflict &conflict, bool keepMine)
{
    table.takeStoredEntries({{conflict.number, conflict.theirs}}, keepMine);
}

} // namespace velmora::table
