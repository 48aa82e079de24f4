#include "table/SqliteTableFile.h"

#include "files/SystemReason.h"

#include "table/RowBuilder.h"
#include "table/RowCodec.h"
#include "table/SqliteReason.h"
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
#include <limits>
#include <numeric>
#include <vector>
#include <cmath>
#include <optional>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace velmora::table {

namespace {

QString quoted(const QString &identifier)
{
    QString q = identifier;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// Closes the connection (and every statement left) when it goes out of scope.
struct Connection {
    sqlite3 *db = nullptr;
    ~Connection()
    {
        if (db)
            sqlite3_close_v2(db);
    }
    int lastCode() const { return db ? sqlite3_extended_errcode(db) : SQLITE_ERROR; }
    // SQLite does not always keep the system's error of a failed write; the failing
    // call is the last one made, so errno still holds it when SQLite's own is missing.
    int systemErrno() const
    {
        const int err = errno;
        const int own = db ? sqlite3_system_errno(db) : 0;
        return own ? own : err;
    }
};

struct Statement {
    sqlite3_stmt *stmt = nullptr;
    ~Statement()
    {
        if (stmt)
            sqlite3_finalize(stmt);
    }
};

std::optional<bool> boolFromText(const char *text)
{
    const QByteArray t = QByteArray(text).trimmed().toLower();
    if (t == "1" || t == "true" || t == "t" || t == "vero" || t == "yes" || t == "si")
        return true;
    if (t == "0" || t == "false" || t == "f" || t == "falso" || t == "no" || t.isEmpty())
        return false;
    return std::nullopt;
}

// Dates go to the file as ISO text; a number is read as an SQLite Julian day.
std::optional<qint32> julianFrom(sqlite3_stmt *st, int c)
{
    const int type = sqlite3_column_type(st, c);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
        return qint32(std::floor(sqlite3_column_double(st, c) + 0.5));
    const QByteArray text(reinterpret_cast<const char *>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
    const QDate d = QDate::fromString(QString::fromLatin1(text.left(10)), Qt::ISODate);
    if (!d.isValid())
        return std::nullopt;
    return qint32(d.toJulianDay());
}

// Why a stored value cannot be taken by its field without changing it when
// the file is written again; empty when it can.
QString mistypedValue(sqlite3_stmt *st, int col, int sqlType, FieldType type)
{
    const auto text = [&] {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, col)),
                                 sqlite3_column_bytes(st, col));
    };
    switch (type) {
    case FieldType::AutoInc:
    case FieldType::Integer: {
        if (sqlType == SQLITE_INTEGER) {
            const qint64 v = sqlite3_column_int64(st, col);
            if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
                return QStringLiteral("il numero %1 è fuori dai limiti del campo (da %2 a %3)")
                    .arg(v)
                    .arg(std::numeric_limits<qint32>::min())
                    .arg(std::numeric_limits<qint32>::max());
            return {};
        }
        return QStringLiteral("\"%1\" non è un numero intero").arg(text().left(40));
    }
    case FieldType::Float:
    case FieldType::Currency:
        if (sqlType == SQLITE_INTEGER || sqlType == SQLITE_FLOAT)
            return {};
        return QStringLiteral("\"%1\" non è un numero").arg(text().left(40));
    case FieldType::Boolean:
        if (sqlType == SQLITE_INTEGER || sqlType == SQLITE_FLOAT || (sqlType == SQLITE_TEXT && boolFromText(
                                              reinterpret_cast<const char *>(sqlite3_column_text(st, col)))))
            return {};
        return QStringLiteral("\"%1\" non è un valore sì/no").arg(text().left(40));
    case FieldType::Date:
        if (julianFrom(st, col))
            return {};
        return QStringLiteral("\"%1\" non è una data").arg(text().left(40));
    case FieldType::String:
    case FieldType::Memo:
        if (sqlType == SQLITE_BLOB)
            return QStringLiteral("il campo contiene dati binari invece di un testo");
        return {};
    case FieldType::Any:
        return {};
    }
    return {};
}

} // namespace

SqliteTableFile::SqliteTableFile(const QString &path)
    : m_path(path)
{
}

QString SqliteTableFile::displayPath() const
{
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
    case FieldType::Any:
        return field.sqlType;
    }
    return {};
}

// --- read -------------------------------------------------------------------

TableError SqliteTableFile::read(Table &table) const
{
    const QString shown = displayPath();
    auto fail = [&](const QString &why) {
        return TableError::make(QStringLiteral("Impossibile aprire l'archivio «%1»: %2.").arg(shown, why));
    };
    const QFileInfo info(m_path);
    if (!info.exists())
        return fail(QStringLiteral("il file non esiste"));
    if (!info.isFile())
        return fail(QStringLiteral("non è un file"));
    if (!info.isReadable())
        return fail(QStringLiteral("il file non può essere letto"));

    Connection c;
    const QByteArray path = QFile::encodeName(m_path);
    // One thread uses the connection: no locking per call.
    if (sqlite3_open_v2(path.constData(), &c.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        return fail(sqliteReason(c.lastCode(), c.systemErrno()));
    sqlite3_exec(c.db, "PRAGMA mmap_size = 1073741824", nullptr, nullptr, nullptr);

    // Find the table, whatever the case of its name.
    QString tableName;
    {
        Statement st;
        const char *sql = "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE";
        if (sqlite3_prepare_v2(c.db, sql, -1, &st.stmt, nullptr) != SQLITE_OK)
            return fail(sqliteReason(c.lastCode(), c.systemErrno()));
        const QByteArray wanted = table.name().toUtf8();
        sqlite3_bind_text(st.stmt, 1, wanted.constData(), int(wanted.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(st.stmt);
        if (rc == SQLITE_ROW)
            tableName = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.stmt, 0)));
        else if (rc != SQLITE_DONE)
            return fail(sqliteReason(c.lastCode(), c.systemErrno()));
    }
    if (tableName.isEmpty())
        return fail(QStringLiteral("non contiene la tabella «%1»").arg(table.name()));

    // The columns of the file, matched to the table's fields.
    struct Column {
        QString name;
        QString type;
    };
    QList<Column> columns;
    {
        Statement st;
        const QByteArray sql = QStringLiteral("PRAGMA table_info(%1)").arg(quoted(tableName)).toUtf8();
        if (sqlite3_prepare_v2(c.db, sql.constData(), -1, &st.stmt, nullptr) != SQLITE_OK)
            return fail(sqliteReason(c.lastCode(), c.systemErrno()));
        int rc;
        while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW) {
            columns.append({QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.stmt, 1))),
                            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.stmt, 2)))});
        }
        if (rc != SQLITE_DONE)
            return fail(sqliteReason(c.lastCode(), c.systemErrno()));
    }

    FieldList fields = table.fields();
    QHash<QString, int> byName;
    for (int i = 0; i < fields.size(); ++i)
        byName.insert(fields.at(i).name.toLower(), i);
    QVector<int> columnOfField(fields.size(), -1);
    for (int col = 0; col < columns.size(); ++col) {
        const QString key = columns.at(col).name.toLower();
        int f = byName.value(key, -1);
        if (f < 0) {
            FieldDef kept;
            kept.name = columns.at(col).name;
            kept.type = FieldType::Any;
            kept.sqlType = columns.at(col).type;
            fields.append(kept);
            f = int(fields.size()) - 1;
            byName.insert(key, f);
            columnOfField.append(-1);
        }
        if (columnOfField[f] < 0)
            columnOfField[f] = col;
    }

    QString select = QStringLiteral("SELECT ");
    for (int col = 0; col < columns.size(); ++col)
        select += (col ? QStringLiteral(", ") : QString()) + quoted(columns.at(col).name);
    select += QStringLiteral(" FROM ") + quoted(tableName);
    const int autoInc = table.autoIncField();
    if (autoInc >= 0 && columnOfField.at(autoInc) >= 0)
        select += QStringLiteral(" ORDER BY ") + quoted(columns.at(columnOfField.at(autoInc)).name);

    QVector<QByteArray> rows;
    {
        Statement st;
        const QByteArray sql = select.toUtf8();
        if (sqlite3_prepare_v2(c.db, sql.constData(), -1, &st.stmt, nullptr) != SQLITE_OK)
            return fail(sqliteReason(c.lastCode(), c.systemErrno()));
        RowBuilder b(int(fields.size()));
        int rc;
        while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW) {
            for (int f = 0; f < fields.size(); ++f) {
                const int col = columnOfField.at(f);
                const int sqlType = col < 0 ? SQLITE_NULL : sqlite3_column_type(st.stmt, col);
                if (sqlType == SQLITE_NULL) {
                    b.addNull();
                    continue;
                }
                // A value its field cannot hold would be written back changed: the
                // file is refused instead, and stays as it is.
                if (const QString why = mistypedValue(st.stmt, col, sqlType, fields.at(f).type); !why.isEmpty())
                    return fail(QStringLiteral("alla riga %1 il campo %2 ha un valore che il programma non può "
                                               "conservare (%3); l'archivio non viene usato per non alterarlo")
                                    .arg(rows.size() + 1)
                                    .arg(fields.at(f).name, why));
                switch (fields.at(f).type) {
                case FieldType::String:
                case FieldType::Memo: {
                    const char *t = reinterpret_cast<const char *>(sqlite3_column_text(st.stmt, col));
                    b.addBytes(t, sqlite3_column_bytes(st.stmt, col));
                    break;
                }
                case FieldType::AutoInc:
                case FieldType::Integer:
                    b.addInt32(qint32(sqlite3_column_int64(st.stmt, col)));
                    break;
                case FieldType::Float:
                case FieldType::Currency:
                    b.addDouble(sqlite3_column_double(st.stmt, col));
                    break;
                case FieldType::Boolean:
                    if (sqlType == SQLITE_TEXT) {
                        const auto v = boolFromText(reinterpret_cast<const char *>(sqlite3_column_text(st.stmt, col)));
                        if (v)
                            b.addBool(*v);
                        else
                            b.addNull();
                    } else {
                        b.addBool(sqlite3_column_int64(st.stmt, col) != 0);
                    }
                    break;
                case FieldType::Date: {
                    const auto jd = julianFrom(st.stmt, col);
                    if (jd)
                        b.addDate(*jd);
                    else
                        b.addNull();
                    break;
                }
                case FieldType::Any:
                    switch (sqlType) {
                    case SQLITE_INTEGER:
                        b.addAnyInteger(sqlite3_column_int64(st.stmt, col));
                        break;
                    case SQLITE_FLOAT:
                        b.addAnyReal(sqlite3_column_double(st.stmt, col));
                        break;
                    case SQLITE_BLOB: {
                        const char *d = static_cast<const char *>(sqlite3_column_blob(st.stmt, col));
                        b.addAnyBlob(d, sqlite3_column_bytes(st.stmt, col));
                        break;
                    }
                    default: {
                        const char *t = reinterpret_cast<const char *>(sqlite3_column_text(st.stmt, col));
                        b.addAnyText(t, sqlite3_column_bytes(st.stmt, col));
                        break;
                    }
                    }
                    break;
                }
            }
            rows.append(b.take());
        }
        if (rc != SQLITE_DONE)
            return fail(sqliteReason(c.lastCode(), c.systemErrno()));
    }

    if (fields.size() != table.fieldCount())
        table.setFields(fields);
    table.setRows(std::move(rows));
    if (!table.isOpen())
        table.open();
    return {};
}

// --- write ------------------------------------------------------------------

TableError SqliteTableFile::write(Table &table) const
{
    if (table.isEditing() && !table.post())
        return TableError::make(QStringLiteral("La voce in modifica non può essere memorizzata: l'archivio «%1» "
                                               "non è stato scritto.")
                                    .arg(displayPath()));
    if (!table.hasUncommittedChanges())
        return {};
    return writeAll(table);
}

TableError SqliteTableFile::writeAll(const Table &table) const
{
    const QString shown = displayPath();
    auto fail = [&](const QString &why) {
        return TableError::make(
            QStringLiteral("Impossibile scrivere l'archivio «%1»: %2. Il file non è stato modificato.").arg(shown, why));
    };

    const QFileInfo target(m_path);
    const QString folder = target.absolutePath();
    // A file marked read-only is refused even where the system would let us replace it
    // (the rename below only needs the folder to be writable).
    constexpr QFileDevice::Permissions anyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (target.exists()
        && (!(target.permissions() & anyWrite)
            || ::access(QFile::encodeName(target.absoluteFilePath()).constData(), W_OK) != 0))
        return fail(QStringLiteral("il file è di sola lettura"));

    // The new content goes to a file of its own beside the old one.
    QString tempPath;
    {
        QTemporaryFile temp(folder + QLatin1Char('/') + target.fileName() + QStringLiteral(".XXXXXX.tmp"));
        temp.setAutoRemove(false);
        errno = 0;
        if (!temp.open()) {
            const int err = errno;
            return fail(err ? files::systemReason(err)
                            : QStringLiteral("la cartella «%1» non permette di creare file").arg(QDir::toNativeSeparators(folder)));
        }
        tempPath = temp.fileName();
    }
    struct TempGuard {
        QString path;
        bool keep = false;
        ~TempGuard()
        {
            if (!keep)
                QFile::remove(path);
        }
    } guard{tempPath};
    if (target.exists())
        QFile::setPermissions(tempPath, target.permissions());
    else
        QFile::setPermissions(tempPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                            | QFileDevice::ReadOther);

    const FieldList &fields = table.fields();
    {
        Connection c;
        const QByteArray tp = QFile::encodeName(tempPath);
        if (sqlite3_open_v2(tp.constData(), &c.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            return fail(sqliteReason(c.lastCode(), c.systemErrno()));
        // The file is private until the rename: no journal, no syncing along the way,
        // one sync of the finished file below.
        auto exec = [&](const QByteArray &sql) { return sqlite3_exec(c.db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK; };
        if (!exec("PRAGMA journal_mode = OFF") || !exec("PRAGMA synchronous = OFF")
            || !exec("PRAGMA locking_mode = EXCLUSIVE"))
            return fail(sqliteReason(c.lastCode(), c.systemErrno()));

        QString create = QStringLiteral("CREATE TABLE ") + quoted(table.name()) + QStringLiteral(" (");
        QString insert = QStringLiteral("INSERT INTO ") + quoted(table.name()) + QStringLiteral(" VALUES (");
        for (int f = 0; f < fields.size(); ++f) {
            const QString type = columnType(fields.at(f));
            create += (f ? QStringLiteral(", ") : QString()) + quoted(fields.at(f).name)
                + (type.isEmpty() ? QString() : QLatin1Char(' ') + type);
            insert += f ? QStringLiteral(", ?") : QStringLiteral("?");
        }
        create += u')';
        insert += u')';
        if (!exec(create.toUtf8()) || !exec("BEGIN"))
            return fail(sqliteReason(c.lastCode(), c.systemErrno()));

        Statement st;
        const QByteArray insertSql = insert.toUtf8();
        if (sqlite3_prepare_v2(c.db, insertSql.constData(), -1, &st.stmt, nullptr) != SQLITE_OK)
            return fail(sqliteReason(c.lastCode(), c.systemErrno()));
        const int n = int(fields.size());
        char dateText[16];
        // Entries go in ascending number whatever the order set: the number is the file's
        // row key, and adding keys at the end keeps SQLite from splitting pages all over.
        const QVector<QByteArray> &rows = table.rows();
        std::vector<int> order(static_cast<size_t>(rows.size()));
        std::iota(order.begin(), order.end(), 0);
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
                std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
        }
        for (const int index : order) {
            const QByteArray &row = rows.at(index);
            // Most fields of an entry are empty: clear all at once, bind only the values.
            sqlite3_clear_bindings(st.stmt);
            for (int f = 0; f < n; ++f) {
                const QByteArrayView s = RowCodec::slice(row, f);
                const int p = f + 1;
                if (s.isEmpty())
                    continue;
                switch (fields.at(f).type) {
                case FieldType::String:
                case FieldType::Memo:
                    sqlite3_bind_text(st.stmt, p, s.data(), int(s.size()), SQLITE_STATIC);
                    break;
                case FieldType::AutoInc:
                case FieldType::Integer: {
                    qint32 v;
                    std::memcpy(&v, s.data(), sizeof v);
                    sqlite3_bind_int(st.stmt, p, v);
                    break;
                }
                case FieldType::Float:
                case FieldType::Currency: {
                    double v;
                    std::memcpy(&v, s.data(), sizeof v);
                    sqlite3_bind_double(st.stmt, p, v);
                    break;
                }
                case FieldType::Boolean:
                    sqlite3_bind_int(st.stmt, p, s.at(0) != 0 ? 1 : 0);
                    break;
                case FieldType::Date: {
                    qint32 jd;
                    std::memcpy(&jd, s.data(), sizeof jd);
                    int y, m, d;
                    QDate::fromJulianDay(jd).getDate(&y, &m, &d);
                    const int len = std::snprintf(dateText, sizeof dateText, "%04d-%02d-%02d", y, m, d);
                    sqlite3_bind_text(st.stmt, p, dateText, len, SQLITE_TRANSIENT);
                    break;
                }
                case FieldType::Any: {
                    const QByteArrayView body = s.sliced(1);
                    switch (s.at(0)) {
                    case 'i': {
                        qint64 v;
                        std::memcpy(&v, body.data(), sizeof v);
                        sqlite3_bind_int64(st.stmt, p, v);
                        break;
                    }
                    case 'r': {
                        double v;
                        std::memcpy(&v, body.data(), sizeof v);
                        sqlite3_bind_double(st.stmt, p, v);
                        break;
                    }
                    case 'b':
                        sqlite3_bind_blob(st.stmt, p, body.data(), int(body.size()), SQLITE_STATIC);
                        break;
                    default:
                        sqlite3_bind_text(st.stmt, p, body.data(), int(body.size()), SQLITE_STATIC);
                        break;
                    }
                    break;
                }
                }
            }
            if (sqlite3_step(st.stmt) != SQLITE_DONE)
                return fail(sqliteReason(c.lastCode(), c.systemErrno()));
            sqlite3_reset(st.stmt);
        }
        sqlite3_finalize(st.stmt);
        st.stmt = nullptr;
        if (!exec("COMMIT"))
            return fail(sqliteReason(c.lastCode(), c.systemErrno()));
        if (sqlite3_close(c.db) != SQLITE_OK)
            return fail(sqliteReason(c.lastCode(), c.systemErrno()));
        c.db = nullptr;
    }

    // The finished file reaches the disk before it takes the old one's place.
    const QByteArray tp = QFile::encodeName(tempPath);
    {
        const int fd = ::open(tp.constData(), O_RDONLY);
        if (fd < 0)
            return fail(files::systemReason(errno));
        const int rc = ::fsync(fd);
        const int err = errno;
        ::close(fd);
        if (rc != 0)
            return fail(files::systemReason(err));
    }
    const QByteArray dest = QFile::encodeName(target.absoluteFilePath());
    if (::rename(tp.constData(), dest.constData()) != 0)
        return fail(files::systemReason(errno));
    guard.keep = true;
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    // New files left behind by a write that never finished (the program was killed, the
    // machine went down). A write takes seconds: one an hour old belongs to nobody.
    const QDateTime stale = QDateTime::currentDateTimeUtc().addSecs(-3600);
    const QFileInfoList leftovers = QDir(folder).entryInfoList({target.fileName() + QStringLiteral(".??????.tmp")},
                                                               QDir::Files | QDir::Hidden);
    for (const QFileInfo &left : leftovers) {
        if (left.lastModified().toUTC() < stale)
            QFile::remove(left.absoluteFilePath());
    }
    return {};
}

} // namespace velmora::table
