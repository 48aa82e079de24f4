/*
 * Tests SqliteTableFile, which saves a whole Table into one SQLite file and loads it back into a
 * Table. The cases cover a round trip of every field type, skipping a write when nothing changed,
 * numbering after reopening, and files whose columns differ from the fields. They also cover reads
 * that are refused and leave the table as it was, writes that are refused or cut short and leave
 * the file as it was, and old leftover files. The helpers in the anonymous namespace build the
 * field list, read and write raw bytes, run SQL straight through sqlite3 to build and inspect
 * files, and fork a writer that runs with fewer rights. Each test works in its own QTemporaryDir,
 * so no test depends on another.
 */
#include "table/SqliteTableFile.h"
#include "table/RowCodec.h"
#include "table/Table.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velmora::table;

namespace {

// The eight fields, one per field type used, in an order the tests rely on: setValue and rowValue
// take indexes, so 0 is Codice, 1 Descrizione, 6 Seleziona and 7 DataInserimento. Only the two
// String fields carry a length, 120 and 25.
FieldList fields()
{
    return {
        {QStringLiteral("Codice"), FieldType::AutoInc, 0, {}},
        {QStringLiteral("Descrizione"), FieldType::String, 120, {}},
        {QStringLiteral("Citta"), FieldType::String, 25, {}},
        {QStringLiteral("Note"), FieldType::Memo, 0, {}},
        {QStringLiteral("Importo"), FieldType::Float, 0, {}},
        {QStringLiteral("NumFabbricati"), FieldType::Integer, 0, {}},
        {QStringLiteral("Seleziona"), FieldType::Boolean, 0, {}},
        {QStringLiteral("DataInserimento"), FieldType::Date, 0, {}},
    };
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // Returns the marker "<missing>" when the file cannot be opened, so before-and-after
    // comparisons still work for a file that does not exist.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // True only when the file opened and every byte went out; Truncate makes shorter content
    // replace a longer file completely.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Runs SQL on a file through SQLite itself, to build fixtures and look inside written files.
QStringList sql(const QString &path, const QString &statement)
{
    sqlite3 *db = nullptr;
    QStringList out;
    // sqlite3_open can hand back a handle even when it fails, so it is closed before the single
    // "<open failed>" row is returned.
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return {QStringLiteral("<open failed>")};
    }
    sqlite3_stmt *st = nullptr;
    const QByteArray text = statement.toUtf8();
    const char *tail = text.constData();
    // The text may hold several statements; sqlite3_prepare_v2 moves tail past the one it
    // compiled, so each turn runs the next until the terminating zero. A compile error adds one
    // "<error> " row and ends the loop, which is why fixture scripts are checked with isEmpty().
    while (tail && *tail) {
        if (sqlite3_prepare_v2(db, tail, -1, &st, &tail) != SQLITE_OK) {
            out.append(QStringLiteral("<error> ") + QString::fromUtf8(sqlite3_errmsg(db)));
            break;
        }
        // A null statement means only whitespace or comments were left.
        if (!st)
            break;
        // Each result row becomes one string with its cells joined by '|', e.g.
        // "integer|real|integer|2009-05-15". A NULL cell gives an empty string, so tests that must
        // see NULL select quote() of the column.
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList cells;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                cells.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c))));
            out.append(cells.join(u'|'));
        }
        // Each statement is finalized before the next is compiled, so the close below finds none
        // left open.
        sqlite3_finalize(st);
        st = nullptr;
    }
    sqlite3_close(db);
    return out;
}

QString fixture(const QString &name)
{
    // An unreadable file gives an empty string, which olderAndNewerLayouts checks before running
    // the script.
    QFile f(QStringLiteral(VELMORA_TEST_DATA "/table/") + name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void addEntry(Table &t, const QString &description)
{
    // Appends one entry setting only Descrizione and posts it; the number comes from the AutoInc
    // field. A failed QVERIFY here returns from this helper alone, and the calling test goes on to
    // its own checks.
    t.append();
    t.setValue(QStringLiteral("Descrizione"), description);
    QVERIFY(t.post());
}

QStringList descriptions(const Table &t)
{
    QStringList out;
    // Column 1 is Descrizione; rows are taken in the table's current order, whatever record is
    // current.
    for (int r = 0; r < t.recordCount(); ++r)
        out.append(t.rowValue(r, 1).toString());
    return out;
}

bool canWriteInto(const QString &folder)
{
    // Creating a file where the folder's permission bits deny it succeeds for the super-user;
    // refusedWrite uses this to tell when those bits do not bind this process. The probe is
    // removed at once either way.
    QFile probe(folder + QStringLiteral("/probe"));
    const bool ok = probe.open(QIODevice::WriteOnly);
    probe.remove();
    return ok;
}

// Writes the table in a child process that runs as the user "nobody", and hands back the
// error message it got: the super-user would write into a read-only folder.
TableError writeAsOrdinaryUser(const SqliteTableFile &file, Table &table)
{
    int channel[2];
    // channel[0] is the read end kept by the parent, channel[1] the write end used by the child.
    if (pipe(channel) != 0)
        return TableError::make(QStringLiteral("pipe"));
    const pid_t child = fork();
    if (child == 0) {
        ::close(channel[0]);
        // The group has to be changed first: once setuid gives up the super-user, setgid is
        // refused. Exit code 2 marks rights that could not be dropped.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        // The child writes its own copy of the table made by fork, so the parent's table keeps its
        // state, uncommitted changes included, whatever the write does. A successful write sends
        // an empty message, zero bytes, which still counts as sent.
        const QByteArray message = file.write(table).message.toUtf8();
        const bool sent = ::write(channel[1], message.constData(), size_t(message.size())) == message.size();
        // _exit leaves without running exit handlers or flushing buffers inherited from the test
        // process.
        _exit(sent ? 0 : 3);
    }
    ::close(channel[1]);
    QByteArray message;
    char buffer[512];
    // Collects the message in pieces of up to 512 bytes until end of file (0) or an error (-1).
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, n);
    ::close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child that died on a signal or exited with 2 or 3 gives a fixed message without the path,
    // which the caller's check on the path then rejects.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return TableError::make(QStringLiteral("the child writer failed"));
    return TableError::make(QString::fromUtf8(message));
}

} // namespace

// QTest runs each private slot as one test; a slot ending in _data fills the rows for the slot of
// the same name, which then runs once per row.
class SqliteTableFileTest : public QObject {
    Q_OBJECT
private slots:
    void roundTrip();
    void writeOnlyWhenChanged();
    void lastNumberGivenAgainAfterReopen();
    void olderAndNewerLayouts();
    void unreadableFiles_data();
    void unreadableFiles();
    void refusedWrite_data();
    void refusedWrite();
    void fullDisk();
    void killedMidWrite();
    void leftoversOfKilledWrites();
};

void SqliteTableFileTest::roundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Clienti.d"));
    Table t(QStringLiteral("Clienti"), fields());
    t.open();
    t.append();
    // Accented letters, guillemets, the euro sign, a dash and CJK characters check that text
    // survives the file's encoding unchanged.
    t.setValue(1, QStringLiteral("Società «Ärger» € 100 — 日本"));
    t.setValue(2, QStringLiteral("Forlì"));
    // A newline, a tab and both kinds of quote check that nothing in the text is escaped or cut.
    t.setValue(3, QStringLiteral("riga uno\nriga due\ttab 'apice' \"virgolette\""));
    // Many decimals: the value must come back equal as a double, not rounded.
    t.setValue(4, 1234.56789);
    t.setValue(5, -7);
    t.setValue(6, true);
    t.setValue(7, QDate(2009, 5, 15));
    QVERIFY(t.post());
    // The second entry sets only Descrizione and the third only a false Seleziona; the fields left
    // unset must read back equal as well.
    addEntry(t, QStringLiteral("solo descrizione"));
    t.append();
    t.setValue(6, false);
    QVERIFY(t.post());
    QVERIFY(t.setOrder(QStringLiteral("Descrizione"))); // written in this order, read back by Codice
    const SqliteTableFile file(path);
    // write and read return a TableError that tests as true when it holds an error, so
    // !file.write(t) asserts success.
    QVERIFY(!file.write(t));
    // filter keeps names containing ".tmp": none may be left after a successful write.
    QVERIFY(!QDir(dir.path()).entryList(QDir::Files).filter(QStringLiteral(".tmp")).size());

    Table back(QStringLiteral("Clienti"), fields());
    QVERIFY(!file.read(back));
    QVERIFY(back.isOpen());
    QCOMPARE(back.recordCount(), 3);
    QCOMPARE(back.fieldCount(), t.fieldCount());
    // Three entries numbered 1 to 3 give 3 as the last number; the read table has no pending
    // changes and stands on the first record.
    QCOMPARE(back.lastAutoInc(), 3);
    QVERIFY(!back.hasUncommittedChanges());
    QCOMPARE(back.recNo(), 0);
    // Put back in Codice order, row r of t is the same entry as row r of back, so every field is
    // compared by index.
    t.setOrder(QStringLiteral("Codice"));
    for (int r = 0; r < 3; ++r) {
        for (int f = 0; f < t.fieldCount(); ++f)
            QCOMPARE(back.rowValue(r, f), t.rowValue(r, f));
    }
    // The file holds the fields as typed columns.
    QCOMPARE(sql(path,
                 QStringLiteral("SELECT typeof(Codice), typeof(Importo), typeof(Seleziona), DataInserimento "
                                "FROM Clienti WHERE Codice = 1")),
             QStringList{QStringLiteral("integer|real|integer|2009-05-15")});
}

void SqliteTableFileTest::writeOnlyWhenChanged()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Clienti.d"));
    const SqliteTableFile file(path);
    Table t(QStringLiteral("Clienti"), fields());
    t.open();
    addEntry(t, QStringLiteral("uno"));
    // After write, commit and read, the table matches the file with nothing pending.
    QVERIFY(!file.write(t));
    t.commit();
    QVERIFY(!file.read(t));

    // Nothing changed since the last commit: the file is not touched at all.
    QVERIFY(writeBytes(path, "segnaposto"));
    QVERIFY(!file.write(t));
    QCOMPARE(readAll(path), QByteArray("segnaposto"));
    t.empty(); // emptying alone is no change
    QVERIFY(!file.write(t));
    QCOMPARE(readAll(path), QByteArray("segnaposto"));

    // An entry being typed is stored first and then written.
    t.append();
    t.setValue(1, QStringLiteral("in corso"));
    QVERIFY(!file.write(t));
    // write posted the pending entry before writing, so the table is no longer editing.
    QVERIFY(!t.isEditing());
    // After empty() the new entry takes number 1 and the file holds it alone: the placeholder
    // bytes are replaced by a real table.
    QCOMPARE(sql(path, QStringLiteral("SELECT Codice, Descrizione FROM Clienti")),
             QStringList{QStringLiteral("1|in corso")});
}

void SqliteTableFileTest::lastNumberGivenAgainAfterReopen()
{
    QTemporaryDir dir;
    const SqliteTableFile file(dir.filePath(QStringLiteral("Clienti.d")));
    Table t(QStringLiteral("Clienti"), fields());
    t.open();
    // Entries a, b and c get numbers 1, 2 and 3; removing the last leaves 1 and 2 in the file.
    for (const char *d : {"a", "b", "c"})
        addEntry(t, QLatin1String(d));
    t.last();
    t.remove();
    QVERIFY(!file.write(t));
    Table again(QStringLiteral("Clienti"), fields());
    QVERIFY(!file.read(again));
    addEntry(again, QStringLiteral("d"));
    // After reopening, the next number is one past the highest in the file, 2 + 1 = 3, so the
    // number of the removed entry is given again.
    QCOMPARE(again.value(0).toInt(), 3);
}

void SqliteTableFileTest::olderAndNewerLayouts()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Clienti.d"));
    // The script builds a Clienti table with two entries and five columns unknown to fields().
    const QString script = fixture(QStringLiteral("older-and-newer.sql"));
    QVERIFY(!script.isEmpty());
    // An empty result means every statement compiled and none returned rows.
    QVERIFY(sql(path, script).isEmpty());
    // quote() prints each value as an SQL literal, NULL as NULL, so the comparison sees stored
    // values and their kinds exactly; "clienti" finds the table because SQLite matches table names
    // without regard to case.
    const QString extras = QStringLiteral("SELECT Codice, quote(Vecchio_Campo), quote(Peso), quote(Foto), "
                                          "quote(Grande), quote(Vuoto) FROM clienti ORDER BY Codice");
    const QStringList before = sql(path, extras);
    QCOMPARE(before.size(), 2);

    const SqliteTableFile file(path);
    Table t(QStringLiteral("Clienti"), fields());
    QVERIFY(!file.read(t));
    // Bianchi comes first and is the current record after the read; Note and Importo have no value
    // there.
    QCOMPARE(descriptions(t), (QStringList{"Bianchi", "Rossi"}));
    QCOMPARE(t.value(QStringLiteral("Citta")).toString(), QStringLiteral("Milano"));
    QVERIFY(!t.value(QStringLiteral("Note")).isValid());
    QVERIFY(!t.value(QStringLiteral("Importo")).isValid());
    // Each unknown column becomes one more field, five in all, and the lowercase name "grande"
    // still finds the column declared as Grande, with type Any.
    QCOMPARE(t.fieldCount(), fields().size() + 5);
    QCOMPARE(t.field(t.fieldIndex(QStringLiteral("grande"))).type, FieldType::Any);
    // The last number, 4, comes from the file and not from counting its two entries.
    QCOMPARE(t.lastAutoInc(), 4);

    // Change one entry, add one, duplicate one: the unknown columns travel with them.
    t.edit();
    t.setValue(QStringLiteral("Note"), QStringLiteral("nuova nota"));
    QVERIFY(t.post());
    QVERIFY(!t.duplicate());
    QVERIFY(t.post());
    addEntry(t, QStringLiteral("Verdi"));
    QVERIFY(!file.write(t));

    QStringList after = sql(path, extras);
    // The two old entries keep their unknown values exactly.
    QCOMPARE(after.mid(0, 2), before);
    // The copy carries entry 2's unknown values under number 5: the row of 2 with "2|" turned into
    // "5|".
    QCOMPARE(after.at(2), QString(before.at(0)).replace(QStringLiteral("2|"), QStringLiteral("5|")));
    // Verdi, added here, has NULL in all five unknown columns.
    QCOMPARE(after.at(3), QStringLiteral("6|NULL|NULL|NULL|NULL|NULL"));
    QCOMPARE(sql(path, QStringLiteral("SELECT Note, Descrizione FROM Clienti WHERE Codice = 2")),
             QStringList{QStringLiteral("nuova nota|Bianchi")});
    // Declared types of the kept columns stay as they were.
    const QStringList types = sql(path,
                                  QStringLiteral("SELECT name, type FROM pragma_table_info('Clienti') "
                                                 "WHERE name IN ('Vecchio_Campo', 'Grande', 'Vuoto')"));
    // Vuoto was declared without a type and reads back with an empty one.
    QCOMPARE(types, (QStringList{"Vecchio_Campo|CHAR(3)", "Grande|BIGINT", "Vuoto|"}));

    // A book without numbers (no Codice column) gets them on the first write, after
    // the numbers given meanwhile.
    const QString unnumbered = dir.filePath(QStringLiteral("Senza.d"));
    QVERIFY(sql(unnumbered,
                QStringLiteral("CREATE TABLE Clienti (Descrizione TEXT); "
                               "INSERT INTO Clienti VALUES ('a'); INSERT INTO Clienti VALUES ('b');"))
                .isEmpty());
    Table loose(QStringLiteral("Clienti"), fields());
    QVERIFY(!SqliteTableFile(unnumbered).read(loose));
    // c, added after reading, takes number 1; on writing, a and b receive 2 and 3 in their file
    // order.
    addEntry(loose, QStringLiteral("c"));
    QVERIFY(!SqliteTableFile(unnumbered).write(loose));
    QCOMPARE(sql(unnumbered, QStringLiteral("SELECT Codice, Descrizione FROM Clienti ORDER BY Codice")),
             (QStringList{"1|c", "2|a", "3|b"}));

    // Reading again gives the same fields, not a second copy of the unknown ones.
    QVERIFY(!file.read(t));
    QCOMPARE(t.fieldCount(), fields().size() + 5);
}

void SqliteTableFileTest::unreadableFiles_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all; "<dir>": a folder
    QTest::addColumn<QString>("words");
    QTest::newRow("missing") << QByteArray() << "il file non esiste";
    QTest::newRow("not sqlite") << QByteArray("Codice\tDescrizione\n1\tRossi\n") << "non è un archivio valido";
    // The "<sql>" prefix means the rest is run as SQL to build the file; here it holds only a
    // table of another name.
    QTest::newRow("other table") << QByteArray("<sql>CREATE TABLE Comuni (COMUNE TEXT);")
                                 << "non contiene la tabella «Clienti»";
    QTest::newRow("folder") << QByteArray("<dir>") << "non è un file";
    // "<truncated>" builds a large book and then cuts the file to half its size.
    QTest::newRow("cut short") << QByteArray("<truncated>") << "l'archivio è danneggiato";
    // Values the fields cannot hold would be written back changed: the book is refused, untouched.
    const QByteArray table = "<sql>CREATE TABLE Clienti (Codice INTEGER PRIMARY KEY, Descrizione VARCHAR(120), "
                             "Importo DOUBLE, DataInserimento DATE);";
    // 3000000000 is above 2147483647, the largest signed 32-bit number, so Codice cannot hold it;
    // the message names row 1 and the field.
    QTest::newRow("number past 32 bits") << table + "INSERT INTO Clienti VALUES (3000000000, 'Rossi', 1, NULL);"
                                         << "alla riga 1 il campo Codice ha un valore che il programma non può "
                                            "conservare (il numero 3000000000 è fuori dai limiti";
    // The second row holds text in the DOUBLE column, so the message names row 2 even though row 1
    // was fine.
    QTest::newRow("text in a number") << table
            + "INSERT INTO Clienti VALUES (1, 'Rossi', 2, NULL);"
              "INSERT INTO Clienti VALUES (2, 'Bianchi', 'molto', NULL);"
                                      << "alla riga 2 il campo Importo ha un valore che il programma non può "
                                         "conservare (\"molto\" non è un numero)";
    QTest::newRow("not a date") << table + "INSERT INTO Clienti VALUES (1, 'Rossi', 2, 'ieri');"
                                << "(\"ieri\" non è una data)";
}

void SqliteTableFileTest::unreadableFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, words);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Clienti.d"));
    // The content column picks how the file is prepared: a folder, an SQL script, a cut file, raw
    // bytes, or, when empty, no file at all.
    if (content == "<dir>")
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Clienti.d")));
    else if (content.startsWith("<sql>"))
        QVERIFY(sql(path, QString::fromUtf8(content.mid(5))).isEmpty());
    else if (content == "<truncated>") {
        // A book of many pages, cut in the middle as by a copy that stopped.
        Table full(QStringLiteral("Clienti"), fields());
        full.open();
        // 2000 entries make a file large enough that half its size cuts through its data.
        for (int i = 0; i < 2000; ++i)
            addEntry(full, QStringLiteral("voce numero %1").arg(i));
        QVERIFY(!SqliteTableFile(path).writeAll(full));
        QVERIFY(QFile::resize(path, QFileInfo(path).size() / 2));
    } else if (!content.isEmpty())
        QVERIFY(writeBytes(path, content));
    // Kept so the read can be shown to leave the file, or its absence, as it was.
    const QByteArray before = readAll(path);

    // The table is open with one entry before the read; a refused read must keep that entry and
    // the original field count.
    Table t(QStringLiteral("Clienti"), fields());
    t.open();
    addEntry(t, QStringLiteral("resta"));
    const TableError e = SqliteTableFile(path).read(t);
    QVERIFY(e.isError());
    QVERIFY2(e.message.contains(words), qPrintable(e.message));
    // The message names the path in the platform's separators.
    QVERIFY2(e.message.contains(QDir::toNativeSeparators(path)), qPrintable(e.message));
    QCOMPARE(readAll(path), before);
    QCOMPARE(descriptions(t), QStringList{QStringLiteral("resta")});
    QCOMPARE(t.fieldCount(), fields().size());
}

void SqliteTableFileTest::refusedWrite_data()
{
    // "file" makes the book read-only, "folder" takes write rights from its folder, "gone" removes
    // the folder with the book.
    QTest::addColumn<QString>("how");
    QTest::newRow("read-only file") << "file";
    QTest::newRow("read-only folder") << "folder";
    QTest::newRow("folder gone") << "gone";
}

void SqliteTableFileTest::refusedWrite()
{
    QFETCH(QString, how);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("programma"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/Clienti.d");
    const SqliteTableFile file(path);
    Table t(QStringLiteral("Clienti"), fields());
    t.open();
    addEntry(t, QStringLiteral("prima"));
    // The first write succeeds and commit makes "prima" the restore point; before holds the file's
    // bytes for comparison.
    QVERIFY(!file.write(t));
    t.commit();
    const QByteArray before = readAll(path);

    // "dopo" is the change the refused write must not put in the file.
    addEntry(t, QStringLiteral("dopo"));
    if (how == QLatin1String("file")) {
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    } else if (how == QLatin1String("folder")) {
        // The folder keeps read and search rights but loses write rights for all, while the file
        // itself stays writable.
        QVERIFY(QFile::setPermissions(
            folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ExeOther));
    } else {
        QVERIFY(QDir(folder).removeRecursively());
    }
    // The super-user writes into read-only folders: that case is tried as an ordinary user.
    const bool asOrdinaryUser = how == QLatin1String("folder") && canWriteInto(folder);
    if (asOrdinaryUser)
        QVERIFY(QFile::setPermissions(dir.path(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadOther | QFileDevice::ExeOther));
    const TableError e = asOrdinaryUser ? writeAsOrdinaryUser(file, t) : file.write(t);
    // Write rights come back so QTemporaryDir can delete the folder; in the "gone" case the call
    // finds nothing and its result is ignored.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(e.isError());
    QVERIFY2(e.message.contains(QDir::toNativeSeparators(path)), qPrintable(e.message));
    // The message must say the file was not modified.
    QVERIFY(e.message.contains(QStringLiteral("non è stato modificato")));
    // When the file still exists its bytes are unchanged and it is the only entry in the folder,
    // hidden files included, so no unfinished copy is left.
    if (how != QLatin1String("gone")) {
        QCOMPARE(readAll(path), before);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
    // The working table keeps the change; the restore point stays where it was.
    QCOMPARE(descriptions(t), (QStringList{"prima", "dopo"}));
    QVERIFY(t.hasUncommittedChanges());
    // The restore point holds one row, "prima", and revert goes back to it.
    QCOMPARE(t.restorePoint().size(), 1);
    t.revert();
    QCOMPARE(descriptions(t), QStringList{QStringLiteral("prima")});
}

void SqliteTableFileTest::fullDisk()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Clienti.d"));
    // mid(0, 4) keeps Codice, Descrizione, Citta and Note.
    Table t(QStringLiteral("Clienti"), fields().mid(0, 4));
    t.open();
    for (int i = 0; i < 50; ++i)
        addEntry(t, QStringLiteral("voce %1").arg(i));
    // The 50 entries are written first, so there is a file to compare.
    QVERIFY(!SqliteTableFile(path).write(t));
    const QByteArray before = readAll(path);

    // The child may write files of at most 256 KiB: the write beyond is refused, as a
    // disk that allows no larger file does.
    QProcess child;
    // The helper program takes the mode "limit", the path and the limit in bytes, 262144 = 256 ×
    // 1024, and prints what the write reported.
    child.start(QStringLiteral(VELMORA_TABLE_WRITER), {QStringLiteral("limit"), path, QStringLiteral("262144")});
    QVERIFY(child.waitForFinished(60000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    // Exit code 0 means the helper ran to its end; its output must carry the path and the message
    // for a file too large for the disk.
    QVERIFY2(child.exitCode() == 0, qPrintable(out));
    QVERIFY2(out.contains(QDir::toNativeSeparators(path)), qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("il file supera la dimensione massima ammessa dal disco")), qPrintable(out));
    // The refused write leaves the file as it was and nothing else beside it.
    QCOMPARE(readAll(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void SqliteTableFileTest::killedMidWrite()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Clienti.d"));
    // 1000 entries first, then 60000 by each later writer: a write far larger than the first, so a
    // kill can land inside it.
    const int oldRows = 1000;
    const int newRows = 60000;
    {
        QProcess first;
        // The first helper runs to its end, leaving the old content described "vecchio".
        first.start(QStringLiteral(VELMORA_TABLE_WRITER),
                    {QStringLiteral("big"), path, QString::number(oldRows), QStringLiteral("vecchio")});
        QVERIFY(first.waitForFinished(60000));
        QCOMPARE(first.exitCode(), 0);
    }
    int sawOld = 0, sawNew = 0;
    // Rounds 0 to 3 kill 20, 60, 100 and 140 ms after the first output (20 + 40 × round); rounds 4
    // and 5 wait for the end, so their kill finds the process done.
    for (int round = 0; round < 6; ++round) {
        QProcess child;
        child.start(QStringLiteral(VELMORA_TABLE_WRITER),
                    {QStringLiteral("big"), path, QString::number(newRows), QStringLiteral("nuovo %1").arg(round)});
        // The first output shows the helper has started its work.
        QVERIFY(child.waitForReadyRead(60000));
        // Somewhere inside the write; the last rounds let it finish.
        if (round < 4)
            QTest::qWait(20 + 40 * round);
        else
            child.waitForFinished(60000);
        child.kill();
        child.waitForFinished(10000);

        // Only the four columns this check needs are taken as fields.
        Table t(QStringLiteral("Clienti"),
                {{QStringLiteral("Codice"), FieldType::AutoInc, 0, {}},
                 {QStringLiteral("Descrizione"), FieldType::String, 120, {}},
                 {QStringLiteral("Note"), FieldType::Memo, 0, {}},
                 {QStringLiteral("Importo"), FieldType::Float, 0, {}}});
        const TableError e = SqliteTableFile(path).read(t);
        // The file must open after every kill.
        QVERIFY2(!e, qPrintable(e.message));
        QSet<QString> markers;
        for (int r = 0; r < t.recordCount(); ++r)
            markers.insert(t.rowValue(r, 1).toString());
        // One marker: every entry comes from the same write, never a mix of two.
        QCOMPARE(markers.size(), 1);
        const QString marker = *markers.begin();
        // Old content is 1000 entries; once a round has finished, later rounds start from its
        // 60000 new ones, so only kills before that can count as old.
        if (marker == QLatin1String("vecchio") || t.recordCount() == oldRows) {
            ++sawOld;
            QCOMPARE(t.recordCount(), oldRows);
        } else {
            ++sawNew;
            QCOMPARE(t.recordCount(), newRows);
            QVERIFY(marker.startsWith(QLatin1String("nuovo")));
        }
        // Whatever is left beside it is an unfinished new file, never the address book.
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden)) {
            if (name != QLatin1String("Clienti.d"))
                QFile::remove(dir.filePath(name));
        }
    }
    qInfo("killed writes: %d left the old content, %d the new", sawOld, sawNew);
    // At least one kill must have landed inside a write and left the old content.
    QVERIFY(sawOld > 0);
}

void SqliteTableFileTest::leftoversOfKilledWrites()
{
    QTemporaryDir dir;
    // Leftover names are the book's name, a suffix and ".tmp"; the third belongs to another book,
    // Comuni.d.
    const QString old = dir.filePath(QStringLiteral("Clienti.d.a1b2c3.tmp"));
    const QString fresh = dir.filePath(QStringLiteral("Clienti.d.d4e5f6.tmp"));
    const QString other = dir.filePath(QStringLiteral("Comuni.d.a1b2c3.tmp"));
    for (const QString &p : {old, fresh, other})
        QVERIFY(writeBytes(p, "mezzo file"));
    // old and other are dated two hours (7200 s) back; fresh keeps the present time.
    for (const QString &p : {old, other}) {
        QFile f(p);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-7200), QFileDevice::FileModificationTime));
    }
    Table t(QStringLiteral("Clienti"), fields());
    t.open();
    addEntry(t, QStringLiteral("uno"));
    QVERIFY(!SqliteTableFile(dir.filePath(QStringLiteral("Clienti.d"))).write(t));
    // Only the old leftover of this file goes; one that may still be in progress stays.
    QVERIFY(!QFile::exists(old));
    QVERIFY(QFile::exists(fresh));
    QVERIFY(QFile::exists(other));
}

// QTEST_GUILESS_MAIN runs the test object under a QCoreApplication; the .moc include is needed
// since the Q_OBJECT class is declared in this source.
QTEST_GUILESS_MAIN(SqliteTableFileTest)
#include "SqliteTableFileTest.moc"
