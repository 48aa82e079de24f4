#pragma once

#include "table/FieldDef.h"
#include "table/SqliteTableFile.h"
#include "table/TableError.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVector>

namespace velmora::table {

class Table;

// A table kept in an SQLite file that other programs may change too: the address book
// on a folder shared by two or three desks.
//
// Reading takes every entry. Writing takes only the entries stored, changed or removed
// since the table's restore point, as rows changed inside one transaction on the file
// itself (rollback journal, full sync): a kill or a power cut leaves the file as it was
// before the write or after it, never in between. The file stays a plain SQLite file
// with one SQL table named like the Table.
//
// Beside it, in the same file, each write leaves the numbers of the entries it changed
// under a change number of its own ("<table>_Modifiche"), and the change number and the
// highest entry number given so far ("<table>_Versione"). Before writing, a store looks at
// what others wrote since it last looked: entries changed only elsewhere are taken into
// the table; an entry changed here and elsewhere is a conflict, and nothing is written
// until the clerk chose which version stays. New entries get numbers no other desk gave.
class SqliteTableStore {
public:
    // An entry changed here and by another program since this store last looked.
    struct Conflict {
        qint32 number = 0;
        QByteArray mine; // as it stands here; empty when removed here
        QByteArray theirs; // as the file holds it; empty when removed there
    };

    struct Outcome {
        TableError error;
        // Nothing was written; each needs settle() before the next write.
        QList<Conflict> conflicts;
        // Entries another program changed, now taken into the table.
        int taken = 0;
        // New entries that took another number, since another program gave theirs first.
        QList<QPair<qint32, qint32>> renumbered;
        // The entries written (0 when there was nothing to write).
        int written = 0;
    };

    explicit SqliteTableStore(const QString &path);

    const QString &path() const { return m_path; }
    QString displayPath() const;

    // Reads every entry into the table (as SqliteTableFile::read) and remembers where the
    // file's changes stood.
    TableError read(Table &table);
    // The same in two steps, the first of which may run on a thread of its own
    // (SqliteTableFile::readContent). On error the table is left as it was.
    TableError take(Table &table, SqliteTableFile::Content content);

    // Takes into the table what other programs wrote since this store last looked.
    // Entries changed here too are left for the write to settle.
    Outcome refresh(Table &table);

    // Stores an entry being edited or inserted, takes in what others wrote, then writes
    // what changed here since the restore point. The restore point does not move (that
    // is Table::commit()). On error, or with conflicts, the file is not changed and the
    // table keeps its changes.
    Outcome write(Table &table);

    // Settles a conflict: mine stays and goes over theirs at the next write, or theirs
    // is taken and mine is dropped.
    static void settle(Table &table, const Conflict &conflict, bool keepMine);

    // How many entries changed at once are still logged one by one; a larger write asks
    // the other desks to read the whole table again.
    static constexpr int kLoggedEntries = 1000;
    // How many writes the log keeps.
    static constexpr int kLoggedWrites = 2000;

private:
    Outcome writeOnce(Table &table, bool &busy);

    QString m_path;
    qint64 m_version = 0; // the file's change number, as this store last saw it
    qint32 m_lastNumber = 0; // the highest entry number given, as last seen
};

} // namespace velmora::table
