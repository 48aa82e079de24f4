/*
 * Moves table entries between an SQLite file and packed rows. `mapColumns` finds the table
 * whatever the case of its name, lists its columns and matches them to fields by lowercase name,
 * adding an Any field for each column no field names. `ColumnMap::select` builds the query whose
 * columns `readRow` reads through columnOfField. `readRow` rejects any value that could not be
 * written back unchanged and passes the rest to a RowBuilder, while `bindRow` goes the other way,
 * from a packed row to statement parameters numbered from one. `readChangeState` reads the version
 * and last number from a companion table named after the table.
 */
#include "table/SqliteRows.h"

#include "table/RowBuilder.h"
#include "table/RowCodec.h"
#include "table/SqliteReason.h"

#include <QDate>
#include <QFile>
#include <QHash>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

namespace velmora::table::sqlite {

namespace {

// Input is trimmed and lowercased first, so " VERO " gives true. Empty text counts as false, and
// any other word gives nullopt, which `mistypedValue` rejects.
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
    // A number is rounded to the nearest day: 2460000.6 becomes floor(2460001.1) = 2460001.
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
        return qint32(std::floor(sqlite3_column_double(st, c) + 0.5));
    // Only the first ten characters are parsed, so a time written after the date part is ignored.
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
    // The text is read only when a message needs it.
    const auto text = [&] {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, col)),
                                 sqlite3_column_bytes(st, col));
    };
    switch (type) {
    case FieldType::AutoInc:
    case FieldType::Integer: {
        if (sqlType == SQLITE_INTEGER) {
            const qint64 v = sqlite3_column_int64(st, col);
            // The row keeps four bytes for these fields, so a 64-bit value outside the qint32
            // range is refused.
            if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
                return QStringLiteral("il numero %1 è fuori dai limiti del campo (da %2 a %3)")
                    .arg(v)
                    .arg(std::numeric_limits<qint32>::min())
                    .arg(std::numeric_limits<qint32>::max());
            return {};
        }
        // Any storage class other than integer is refused, a REAL such as 3.0 included.
        return QStringLiteral("\"%1\" non è un numero intero").arg(text().left(40));
    }
    case FieldType::Float:
    case FieldType::Currency:
        // Integers and reals are both taken; text and blobs are not.
        if (sqlType == SQLITE_INTEGER || sqlType == SQLITE_FLOAT)
            return {};
        return QStringLiteral("\"%1\" non è un numero").arg(text().left(40));
    case FieldType::Boolean:
        // Numbers always pass. Text passes only if `boolFromText` recognises the word, and a blob
        // never does.
        if (sqlType == SQLITE_INTEGER || sqlType == SQLITE_FLOAT
            || (sqlType == SQLITE_TEXT && boolFromText(reinterpret_cast<const char *>(sqlite3_column_text(st, col)))))
            return {};
        return QStringLiteral("\"%1\" non è un valore sì/no").arg(text().left(40));
    case FieldType::Date:
        // The decision rests entirely on whether `julianFrom` can read a day.
        if (julianFrom(st, col))
            return {};
        return QStringLiteral("\"%1\" non è una data").arg(text().left(40));
    case FieldType::String:
    case FieldType::Memo:
        // Numbers in a text field are accepted and read as their text form; only a blob is
        // refused.
        if (sqlType == SQLITE_BLOB)
            return QStringLiteral("il campo contiene dati binari invece di un testo");
        return {};
    case FieldType::Any:
        return {};
    }
    return {};
}

} // namespace

// Doubles any inner double quote and wraps the name, so ab"c becomes "ab""c".
QString quoted(const QString &identifier)
{
    QString q = identifier;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// errno is captured before the SQLite call, which could change it. SQLite's own recorded system
// error takes precedence when it is non-zero.
int Connection::systemErrno() const
{
    const int err = errno;
    const int own = db ? sqlite3_system_errno(db) : 0;
    return own ? own : err;
}

QString Connection::reason() const
{
    return sqliteReason(lastCode(), systemErrno());
}

// Tries read-write first and falls back to read-only. The failed handle is closed and cleared
// first, since SQLite can hand back a handle even when opening fails. The result code of the
// second attempt is returned.
int openToRead(Connection &c, const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    int rc = sqlite3_open_v2(name.constData(), &c.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK)
        return rc;
    sqlite3_close_v2(c.db);
    c.db = nullptr;
    return sqlite3_open_v2(name.constData(), &c.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
}

bool Statement::prepare(sqlite3 *db, const QString &sql)
{
    // Preparing again finalises the earlier statement first.
    if (stmt) {
        sqlite3_finalize(stmt);
        stmt = nullptr;
    }
    const QByteArray text = sql.toUtf8();
    // The byte length is passed explicitly, so the text needs no terminator.
    return sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr) == SQLITE_OK;
}

QString ColumnMap::select() const
{
    QString s = QStringLiteral("SELECT ");
    for (int col = 0; col < columnNames.size(); ++col)
        s += (col ? QStringLiteral(", ") : QString()) + quoted(columnNames.at(col));
    return s + QStringLiteral(" FROM ") + quoted(tableName);
}

QString mapColumns(const Connection &c, const QString &name, const FieldList &fields, ColumnMap &map)
{
    // The map is reset and starts from the given fields; fields for unknown columns are appended
    // later.
    map = ColumnMap();
    map.fields = fields;
    // Find the table, whatever the case of its name.
    {
        Statement st;
        if (!st.prepare(c.db,
                        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1 "
                                       "COLLATE NOCASE")))
            return c.reason();
        const QByteArray wanted = name.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the name, since wanted is a local.
        sqlite3_bind_text(st.stmt, 1, wanted.constData(), int(wanted.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(st.stmt);
        if (rc == SQLITE_ROW)
            map.tableName = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.stmt, 0)));
        else if (rc != SQLITE_DONE)
            return c.reason();
    }
    // A missing table is not an error: an empty map and an empty reason are returned, and the
    // caller can tell by the empty tableName.
    if (map.tableName.isEmpty())
        return {};

    QStringList types;
    {
        Statement st;
        if (!st.prepare(c.db, QStringLiteral("PRAGMA table_info(%1)").arg(quoted(map.tableName))))
            return c.reason();
        int rc;
        while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW) {
            map.columnNames.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.stmt, 1))));
            types.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.stmt, 2))));
        }
        if (rc != SQLITE_DONE)
            return c.reason();
    }

    // Fields are matched by lowercase name. If two fields differ only in case, the later one takes
    // the key.
    QHash<QString, int> byName;
    for (int i = 0; i < map.fields.size(); ++i)
        byName.insert(map.fields.at(i).name.toLower(), i);
    map.columnOfField = QVector<int>(map.fields.size(), -1);
    for (int col = 0; col < map.columnNames.size(); ++col) {
        const QString key = map.columnNames.at(col).toLower();
        int f = byName.value(key, -1);
        // A column no field names becomes an Any field that keeps the column's name and declared
        // type, so its values are read and can be written back.
        if (f < 0) {
            FieldDef kept;
            kept.name = map.columnNames.at(col);
            kept.type = FieldType::Any;
            kept.sqlType = types.at(col);
            map.fields.append(kept);
            f = int(map.fields.size()) - 1;
            byName.insert(key, f);
            map.columnOfField.append(-1);
        }
        // If two columns differ only in case, the first one keeps the field and the later one is
        // never read.
        if (map.columnOfField[f] < 0)
            map.columnOfField[f] = col;
    }
    return {};
}

QString readRow(sqlite3_stmt *st, const ColumnMap &map, RowBuilder &b)
{
    const FieldList &fields = map.fields;
    for (int f = 0; f < fields.size(); ++f) {
        const int col = map.columnOfField.at(f);
        // A field with no column reads as null, the same as an SQL NULL.
        const int sqlType = col < 0 ? SQLITE_NULL : sqlite3_column_type(st, col);
        if (sqlType == SQLITE_NULL) {
            b.addNull();
            continue;
        }
        // A value its field cannot hold would be written back changed.
        if (const QString why = mistypedValue(st, col, sqlType, fields.at(f).type); !why.isEmpty())
            return QStringLiteral("il campo %1 ha un valore che il programma non può conservare (%2)")
                .arg(fields.at(f).name, why);
        switch (fields.at(f).type) {
        case FieldType::String:
        case FieldType::Memo: {
            const char *t = reinterpret_cast<const char *>(sqlite3_column_text(st, col));
            // The text is fetched before its byte count, so the length matches the UTF-8 form of
            // the value.
            b.addBytes(t, sqlite3_column_bytes(st, col));
            break;
        }
        case FieldType::AutoInc:
        case FieldType::Integer:
            // The narrowing is exact, because the range was checked above.
            b.addInt32(qint32(sqlite3_column_int64(st, col)));
            break;
        case FieldType::Float:
        case FieldType::Currency:
            b.addDouble(sqlite3_column_double(st, col));
            break;
        case FieldType::Boolean:
            if (sqlType == SQLITE_TEXT) {
                const auto v = boolFromText(reinterpret_cast<const char *>(sqlite3_column_text(st, col)));
                if (v)
                    b.addBool(*v);
                else
                    b.addNull();
            } else {
                // A number counts as true when its integer conversion is non-zero, so a stored
                // real 0.5 converts to 0 and reads as false.
                b.addBool(sqlite3_column_int64(st, col) != 0);
            }
            break;
        case FieldType::Date: {
            const auto jd = julianFrom(st, col);
            if (jd)
                b.addDate(*jd);
            else
                b.addNull();
            break;
        }
        case FieldType::Any:
            // An Any value keeps its SQLite storage class, so it is written back with the same
            // class.
            switch (sqlType) {
            case SQLITE_INTEGER:
                b.addAnyInteger(sqlite3_column_int64(st, col));
                break;
            case SQLITE_FLOAT:
                b.addAnyReal(sqlite3_column_double(st, col));
                break;
            case SQLITE_BLOB: {
                const char *d = static_cast<const char *>(sqlite3_column_blob(st, col));
                b.addAnyBlob(d, sqlite3_column_bytes(st, col));
                break;
            }
            default: {
                const char *t = reinterpret_cast<const char *>(sqlite3_column_text(st, col));
                b.addAnyText(t, sqlite3_column_bytes(st, col));
                break;
            }
            }
            break;
        }
    }
    return {};
}

// Parameter f + 1 takes field f. A field with an empty slice is not bound, so it keeps whatever
// the statement held before, which is NULL on a fresh or cleared statement.
void bindRow(sqlite3_stmt *st, const FieldList &fields, const QByteArray &row)
{
    char dateText[16];
    const int n = int(fields.size());
    for (int f = 0; f < n; ++f) {
        const QByteArrayView s = RowCodec::slice(row, f);
        const int p = f + 1;
        if (s.isEmpty())
            continue;
        switch (fields.at(f).type) {
        case FieldType::String:
        case FieldType::Memo:
            // SQLITE_STATIC binds a pointer into row, so row must stay alive and unchanged until
            // the statement has been stepped.
            sqlite3_bind_text(st, p, s.data(), int(s.size()), SQLITE_STATIC);
            break;
        case FieldType::AutoInc:
        case FieldType::Integer: {
            qint32 v;
            std::memcpy(&v, s.data(), sizeof v);
            sqlite3_bind_int(st, p, v);
            break;
        }
        case FieldType::Float:
        case FieldType::Currency: {
            double v;
            std::memcpy(&v, s.data(), sizeof v);
            sqlite3_bind_double(st, p, v);
            break;
        }
        case FieldType::Boolean:
            // Stored as 1 or 0, whatever non-zero byte the row holds.
            sqlite3_bind_int(st, p, s.at(0) != 0 ? 1 : 0);
            break;
        case FieldType::Date: {
            qint32 jd;
            std::memcpy(&jd, s.data(), sizeof jd);
            int y, m, d;
            QDate::fromJulianDay(jd).getDate(&y, &m, &d);
            // The date goes to the file as yyyy-mm-dd text. dateText is shared by every date
            // field, so SQLITE_TRANSIENT makes SQLite copy it before the next date overwrites it.
            const int len = std::snprintf(dateText, sizeof dateText, "%04d-%02d-%02d", y, m, d);
            sqlite3_bind_text(st, p, dateText, len, SQLITE_TRANSIENT);
            break;
        }
        case FieldType::Any: {
            // Any slices start with the tag byte that `appendAny` or `addAny*` wrote; body is the
            // value itself.
            const QByteArrayView body = s.sliced(1);
            switch (s.at(0)) {
            case 'i': {
                qint64 v;
                std::memcpy(&v, body.data(), sizeof v);
                sqlite3_bind_int64(st, p, v);
                break;
            }
            case 'r': {
                double v;
                std::memcpy(&v, body.data(), sizeof v);
                sqlite3_bind_double(st, p, v);
                break;
            }
            case 'b':
                // As with text, the blob is bound by pointer into row.
                sqlite3_bind_blob(st, p, body.data(), int(body.size()), SQLITE_STATIC);
                break;
            default:
                sqlite3_bind_text(st, p, body.data(), int(body.size()), SQLITE_STATIC);
                break;
            }
            break;
        }
        }
    }
}

// The change log table is named after the table with a fixed suffix.
QString changeLogTable(const QString &name)
{
    return name + QStringLiteral("_Modifiche");
}

QString changeStateTable(const QString &name)
{
    return name + QStringLiteral("_Versione");
}

// Both outputs are zero when the state table is missing or has no row. An empty string means
// success.
QString readChangeState(const Connection &c, const QString &name, qint64 &version, qint32 &lastNumber)
{
    version = 0;
    lastNumber = 0;
    Statement exists;
    if (!exists.prepare(c.db,
                        QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 "
                                       "COLLATE NOCASE")))
        return c.reason();
    const QByteArray state = changeStateTable(name).toUtf8();
    sqlite3_bind_text(exists.stmt, 1, state.constData(), int(state.size()), SQLITE_TRANSIENT);
    // No state table is not an error: the zeros stand.
    const int found = sqlite3_step(exists.stmt);
    if (found == SQLITE_DONE)
        return {};
    if (found != SQLITE_ROW)
        return c.reason();
    Statement st;
    // Only the first row of the state table is read.
    if (!st.prepare(c.db, QStringLiteral("SELECT Versione, UltimoCodice FROM %1").arg(quoted(changeStateTable(name)))))
        return c.reason();
    const int rc = sqlite3_step(st.stmt);
    if (rc == SQLITE_ROW) {
        version = sqlite3_column_int64(st.stmt, 0);
        // The last number is narrowed to qint32.
        lastNumber = qint32(sqlite3_column_int64(st.stmt, 1));
    } else if (rc != SQLITE_DONE) {
        return c.reason();
    }
    return {};
}

} // namespace velmora::table::sqlite
