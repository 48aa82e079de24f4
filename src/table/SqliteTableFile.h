#pragma once

#include "table/FieldDef.h"
#include "table/TableError.h"

#include <QByteArray>
#include <QString>
#include <QVector>

namespace velmora::table {

class Table;

// One table kept whole in one SQLite file: a single SQL table named like the Table,
// one column per field. The file is opened only for the length of a read or a write.
//
// A write never touches the file in place: the entries go to a new file in the same
// folder, which then replaces the old one in a single rename. A crash, a kill or a
// full disk during a write therefore leaves the previous content whole.
class SqliteTableFile {
public:
    explicit SqliteTableFile(const QString &path);

    const QString &path() const { return m_path; }
    // The path as shown to the user.
    QString displayPath() const;

    // Reads every entry into `table`, ascending by its auto-increment field, and opens it.
    // The read entries become the restore point and the numbering continues from the
    // highest number read. Columns are matched to fields by name, without regard to case:
    // a field the file lacks reads empty; a column the table lacks is added to the table as
    // a kept field (FieldType::Any) and goes back to the file unchanged on the next write.
    // On error the table is left as it was.
    TableError read(Table &table) const;

    // What a read brings: the fields (the table's, then the file's other columns), the
    // entries ascending by number, and where the changes logged in the file stood (see
    // SqliteTableStore; nothing for a file no store wrote).
    struct Content {
        FieldList fields;
        QVector<QByteArray> rows;
        qint64 version = 0;
        qint32 lastNumber = 0;
        TableError error;
    };
    // The reading part of read(): touches no table, so it may run on a thread of its own.
    Content readContent(const QString &tableName, const FieldList &fields) const;
    // Puts what was read into the table, as read() does.
    static void take(Table &table, Content &&content);

    // Stores an entry being edited or inserted, then, when an entry was stored or removed
    // since the last commit, replaces the file by the table's entries. The restore point
    // does not move (that is commit()). On error the file keeps its previous content
    // and the table keeps its changes.
    TableError write(Table &table) const;

    // Replaces the file by the table's entries, changed or not.
    TableError writeAll(const Table &table) const;

    // The SQL column type used for a field.
    static QString columnType(const FieldDef &field);

private:
    QString m_path;
};

} // namespace velmora::table
