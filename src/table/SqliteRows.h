#pragma once

#include "table/FieldDef.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

#include <sqlite3.h>

namespace velmora::table {

class RowBuilder;

// What the SQLite stores of tables share: closing what was opened, the file's columns
// matched to a table's fields, a stored row read into a packed entry and an entry bound
// as a statement's parameters.
namespace sqlite {

QString quoted(const QString &identifier);

// Closes the connection (and every statement left) when it goes out of scope.
struct Connection {
    sqlite3 *db = nullptr;
    Connection() = default;
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    ~Connection()
    {
        if (db)
            sqlite3_close_v2(db);
    }
    int lastCode() const { return db ? sqlite3_extended_errcode(db) : SQLITE_ERROR; }
    // SQLite does not always keep the system's error of a failed write; the failing
    // call is the last one made, so errno still holds it when SQLite's own is missing.
    int systemErrno() const;
    // The Italian reason of the last failure.
    QString reason() const;
    bool exec(const char *sql) const { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    bool exec(const QString &sql) const { return exec(sql.toUtf8().constData()); }
};

// Opens a file to read from it. A write cut short (a kill, a power cut) leaves its journal
// beside the file, and only a connection that may write can roll it back: such a
// connection is tried first, one that only reads when the file cannot be written.
int openToRead(Connection &c, const QString &path);

struct Statement {
    sqlite3_stmt *stmt = nullptr;
    Statement() = default;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement()
    {
        if (stmt)
            sqlite3_finalize(stmt);
    }
    bool prepare(sqlite3 *db, const QString &sql);
};

// A table of the file matched to a table's fields by name, without regard to case: a
// field the file lacks reads empty; a column the table lacks is a kept field
// (FieldType::Any) added after the table's own.
struct ColumnMap {
    QString tableName; // as the file spells it; empty when the file has no such table
    QStringList columnNames;
    FieldList fields;
    QVector<int> columnOfField; // -1 where the file has no column for the field

    // "SELECT <every column> FROM <table>"
    QString select() const;
};

// Finds the table named `name` and matches its columns to `fields`. Returns the reason
// of a failure, empty when the file was read (a missing table is no failure here).
QString mapColumns(const Connection &c, const QString &name, const FieldList &fields, ColumnMap &map);

// Reads the row `st` (a statement of map.select()) stands on into `b`. Returns why a
// value cannot be kept by its field without changing it when written again, empty
// when the row was read.
QString readRow(sqlite3_stmt *st, const ColumnMap &map, RowBuilder &b);

// Binds the values of a packed entry as parameters 1..n of `st`, in field order; an
// empty value stays unbound (NULL after sqlite3_clear_bindings).
void bindRow(sqlite3_stmt *st, const FieldList &fields, const QByteArray &row);

// The two tables a store keeps beside a table `name` in its file: the log of the entry
// numbers each write changed (a row with no number: every entry may have changed), and
// the change number with the highest entry number given.
QString changeLogTable(const QString &name);
QString changeStateTable(const QString &name);
// Where the file's changes stand: both 0 for a file no store wrote. Returns the reason
// of a failure, empty when read.
QString readChangeState(const Connection &c, const QString &name, qint64 &version, qint32 &lastNumber);

} // namespace sqlite
} // namespace velmora::table
