/*
 * Tests SqliteTableStore, through which several desks, each a Table paired with its own store,
 * share one SQLite file. A desk's write changes only the entries that changed, in place, takes in
 * what other desks wrote meanwhile, and gives new entries fresh numbers when another desk used
 * them. When the same entry changed at two desks it reports a conflict and writes nothing until
 * the conflict is settled. Desk bundles a table and its store and commits only after a clean
 * write; contentOf reads the file through SqliteTableFile alone, so every check sees what a plain
 * reader would. The later tests start the desk helper program in child processes, kill it at
 * random moments or run two at once, and check that the file holds the state before or after a
 * write.
 */
#include "table/SqliteTableStore.h"
#include "table/RowCodec.h"
#include "table/SqliteTableFile.h"
#include "table/Table.h"
#include "table/TableAppender.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>
#include <sys/stat.h>

using namespace velmora::table;

namespace {

// The four fields of the book; index 0 is Codice and 1 Descrizione, which setValue and rowValue
// use by index.
FieldList deskFields()
{
    return {
        {QStringLiteral("Codice"), FieldType::AutoInc, 0, {}},
        {QStringLiteral("Descrizione"), FieldType::String, 120, {}},
        {QStringLiteral("Note"), FieldType::Memo, 0, {}},
        {QStringLiteral("Importo"), FieldType::Float, 0, {}},
    };
}

// A book of `count` entries "voce <n>" numbered from 1, written whole.
void makeBook(const QString &path, int count)
{
    // Rows are encoded with their numbers given outright and set in one go, e.g. number 3 becomes
    // {3, "voce 3", "nota 3", 3.75}; writeAll then writes the whole file.
    Table t(QStringLiteral("Clienti"), deskFields());
    QVector<QByteArray> rows;
    for (int n = 1; n <= count; ++n)
        rows.append(t.encodeRow({n, QStringLiteral("voce %1").arg(n), QStringLiteral("nota %1").arg(n), n * 1.25}));
    t.setRows(rows);
    t.open();
    QVERIFY(!SqliteTableFile(path).writeAll(t));
}

// Number -> Descrizione, as a plain reader of the file finds them.
QMap<int, QString> contentOf(const QString &path)
{
    Table t(QStringLiteral("Clienti"), deskFields());
    const TableError e = SqliteTableFile(path).read(t);
    // A failed read gives the single key -1 with the message, a key no entry uses, so tests check
    // !contains(-1).
    if (e)
        return {{-1, e.message}};
    QMap<int, QString> out;
    for (int r = 0; r < t.recordCount(); ++r)
        out.insert(t.rowValue(r, 0).toInt(), t.rowValue(r, 1).toString());
    return out;
}

quint64 inodeOf(const QString &path)
{
    struct stat st { };
    // 0 when stat fails. An unchanged inode after a write shows the same file was changed, not
    // replaced by another.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

void editEntry(Table &t, int number, const QString &text)
{
    // locate moves the current record to the entry with that number; a failed QVERIFY returns from
    // this helper only.
    QVERIFY(t.locate(QStringLiteral("Codice"), number));
    t.edit();
    t.setValue(1, text);
    QVERIFY(t.post());
}

void addEntry(Table &t, const QString &text)
{
    t.append();
    t.setValue(1, text);
    QVERIFY(t.post());
}

QString descrizione(const Table &t, int number)
{
    // rowOfNumber gives a negative row when no entry has that number, shown as "<nessuna>", the
    // same marker conflicts uses for an entry that is gone.
    const int row = t.rowOfNumber(number);
    return row < 0 ? QStringLiteral("<nessuna>") : t.rowValue(row, 1).toString();
}

// One desk: its table and its store on the shared file.
struct Desk {
    // Every desk has its own table and store on the same path, as separate programs would.
    Table table{QStringLiteral("Clienti"), deskFields()};
    SqliteTableStore store;
    explicit Desk(const QString &path)
        : store(path)
    {
        // The whole file is read at construction; an error is only printed, so the test sees it
        // through the counts that follow.
        const TableError e = store.read(table);
        if (e)
            qWarning("%s", qPrintable(e.message));
    }
    SqliteTableStore::Outcome write()
    {
        // Commits only after a write with no error and no conflict; otherwise the changes stay
        // pending, so settling a conflict and writing again sends them.
        SqliteTableStore::Outcome o = store.write(table);
        if (!o.error && o.conflicts.isEmpty())
            table.commit();
        return o;
    }
};

// The tests that run many writes in child processes keep their files in memory where the
// system offers it: a kill leaves a file as it leaves it on a disk, and the syncs to the
// disk, which take most of the time there, cost nothing.
QString memoryFolder()
{
    // QTemporaryDir fills in XXXXXX itself; without a writable /dev/shm the empty template is
    // passed on.
    return QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm/velmora-XXXXXX") : QString();
}

QString lineFrom(QProcess &p, int timeoutMs = 60000)
{
    // Waits until a whole line is buffered; an empty string means the timeout ran out first.
    // trimmed drops the newline.
    while (!p.canReadLine()) {
        if (!p.waitForReadyRead(timeoutMs))
            return {};
    }
    return QString::fromUtf8(p.readLine()).trimmed();
}

} // namespace

class SqliteTableStoreTest : public QObject {
    Q_OBJECT
private slots:
    void writesOnlyWhatChangedInPlace();
    void twoDesksTakeEachOthersWork();
    void conflicts_data();
    void conflicts();
    void largeWriteMakesOthersLookAtEverything();
    void emptiedBookKeepsOnlyNewEntries();
    void refusedWrites_data();
    void refusedWrites();
    void killedDuringEveryKindOfWrite_data();
    void killedDuringEveryKindOfWrite();
    void twoProcessesConfirmInterleaved();
    void conflictAcrossProcessesIsReported();
};

void SqliteTableStoreTest::writesOnlyWhatChangedInPlace()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Clienti.d"));
    // Entries 1 to 3000, written whole before any desk opens the file.
    makeBook(path, 3000);
    const quint64 inode = inodeOf(path);

    Desk desk(path);
    QCOMPARE(desk.table.recordCount(), 3000);
    // Three changes: entry 10 edited, a new entry numbered 3001, entry 20 removed; written counts
    // each once, 3 in all.
    editEntry(desk.table, 10, QStringLiteral("Rossi Mario"));
    addEntry(desk.table, QStringLiteral("Nuova voce"));
    QVERIFY(desk.table.locate(QStringLiteral("Codice"), 20));
    desk.table.remove();
    const SqliteTableStore::Outcome o = desk.write();
    QVERIFY2(!o.error, qPrintable(o.error.message));
    QCOMPARE(o.written, 3);

    // The same file, changed where the entries changed; no journal left beside it.
    QCOMPARE(inodeOf(path), inode);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Clienti.d")});
    const QMap<int, QString> now = contentOf(path);
    // 3000 entries: 3000 + 1 new - 1 removed.
    QCOMPARE(now.size(), 3000);
    QCOMPARE(now.value(10), QStringLiteral("Rossi Mario"));
    QCOMPARE(now.value(3001), QStringLiteral("Nuova voce"));
    QVERIFY(!now.contains(20));
    QCOMPARE(now.value(2999), QStringLiteral("voce 2999"));

    // A plain reader gets back exactly the entries the desk holds.
    Table again(QStringLiteral("Clienti"), deskFields());
    QVERIFY(!SqliteTableFile(path).read(again));
    // Rows are matched by number, and the rows the plain reader finds must equal the desk's byte
    // for byte.
    QHash<int, QByteArray> held;
    for (const QByteArray &row : desk.table.rows())
        held.insert(*desk.table.numberOf(row), row);
    for (const QByteArray &row : again.rows())
        QCOMPARE(row, held.value(*again.numberOf(row)));

    // Nothing changed: nothing written.
    QCOMPARE(desk.write().written, 0);
}

void SqliteTableStoreTest::twoDesksTakeEachOthersWork()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Clienti.d"));
    makeBook(path, 5);
    Desk a(path);
    Desk b(path);

    // Both add an entry: each gets a number of its own.
    addEntry(a.table, QStringLiteral("da A"));
    addEntry(b.table, QStringLiteral("da B"));
    QCOMPARE(a.table.lastAutoInc(), 6);
    QCOMPARE(b.table.lastAutoInc(), 6);
    // A writes first and keeps 6; B's write finds 6 taken and moves its entry to 7, reported as
    // the pair (old 6, new 7), and takes A's entry in.
    QVERIFY(!a.write().error);
    const SqliteTableStore::Outcome ob = b.write();
    QVERIFY(!ob.error && ob.conflicts.isEmpty());
    QCOMPARE(ob.renumbered.size(), 1);
    QCOMPARE(ob.renumbered.first(), qMakePair(qint32(6), qint32(7)));
    QCOMPARE(descrizione(b.table, 6), QStringLiteral("da A"));
    QCOMPARE(descrizione(b.table, 7), QStringLiteral("da B"));

    // Different entries changed at each desk: both stay, and each desk sees the other's.
    editEntry(a.table, 1, QStringLiteral("uno da A"));
    editEntry(b.table, 2, QStringLiteral("due da B"));
    // A writes first, so B's write brings in A's change to entry 1.
    QVERIFY(!a.write().error);
    QVERIFY(!b.write().error);
    QCOMPARE(descrizione(b.table, 1), QStringLiteral("uno da A"));
    QCOMPARE(a.store.refresh(a.table).taken, 1); // B's change (its new entry came with A's write)
    QCOMPARE(descrizione(a.table, 2), QStringLiteral("due da B"));
    QCOMPARE(descrizione(a.table, 7), QStringLiteral("da B"));
    // A removal elsewhere goes too; the entry being edited here waits for the write.
    QVERIFY(b.table.locate(QStringLiteral("Codice"), 3));
    b.table.remove();
    editEntry(b.table, 4, QStringLiteral("quattro da B"));
    QVERIFY(!b.write().error);
    // A is editing entry 4 without posting when it refreshes.
    QVERIFY(a.table.locate(QStringLiteral("Codice"), 4));
    a.table.edit();
    a.table.setValue(1, QStringLiteral("quattro da A, in corso"));
    // Of B's two changes only the removal of 3 comes in; A's text being typed for 4 stays and A is
    // still editing.
    QCOMPARE(a.store.refresh(a.table).taken, 1);
    QCOMPARE(descrizione(a.table, 3), QStringLiteral("<nessuna>"));
    QCOMPARE(a.table.value(1).toString(), QStringLiteral("quattro da A, in corso"));
    QVERIFY(a.table.isEditing());
    // The numbering here goes on after every number given elsewhere.
    QCOMPARE(a.table.lastAutoInc(), 7);

    // The file has B's text for 4, since A has not written its edit, and entry 3 is gone.
    QCOMPARE(contentOf(path),
             (QMap<int, QString>{
                 {1, "uno da A"}, {2, "due da B"}, {4, "quattro da B"}, {5, "voce 5"}, {6, "da A"}, {7, "da B"}}));
}

void SqliteTableStoreTest::conflicts_data()
{
    // removeHere and removeThere pick removal over edit of entry 3 at each desk; keepMine is the
    // choice handed to settle; expected is entry 3's text in the file at the end, "<nessuna>" when
    // it is gone.
    QTest::addColumn<bool>("removeHere");
    QTest::addColumn<bool>("removeThere");
    QTest::addColumn<bool>("keepMine");
    QTest::addColumn<QString>("expected"); // entry 3 in the file at the end
    QTest::newRow("both changed, mine stays") << false << false << true << "qui";
    QTest::newRow("both changed, theirs stays") << false << false << false << "altrove";
    QTest::newRow("changed here, removed there, mine stays") << false << true << true << "qui";
    QTest::newRow("changed here, removed there, removal stays") << false << true << false << "<nessuna>";
    QTest::newRow("removed here, changed there, removal stays") << true << false << true << "<nessuna>";
    QTest::newRow("removed here, changed there, theirs stays") << true << false << false << "altrove";
}

void SqliteTableStoreTest::conflicts()
{
    QFETCH(bool, removeHere);
    QFETCH(bool, removeThere);
    QFETCH(bool, keepMine);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Clienti.d"));
    makeBook(path, 5);
    Desk here(path);
    Desk there(path);

    // The other desk changes or removes entry 3, also edits 5, which this desk leaves alone, and
    // writes first.
    if (removeThere) {
        QVERIFY(there.table.locate(QStringLiteral("Codice"), 3));
        there.table.remove();
    } else {
        editEntry(there.table, 3, QStringLiteral("altrove"));
    }
    editEntry(there.table, 5, QStringLiteral("cinque altrove")); // no conflict: comes in
    QVERIFY(!there.write().error);

    // This desk then changes or removes 3 and edits 1.
    if (removeHere) {
        QVERIFY(here.table.locate(QStringLiteral("Codice"), 3));
        here.table.remove();
    } else {
        editEntry(here.table, 3, QStringLiteral("qui"));
    }
    editEntry(here.table, 1, QStringLiteral("uno qui"));
    // The file's bytes before this desk's write, to show that a write meeting a conflict changes
    // nothing.
    const QByteArray before = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    SqliteTableStore::Outcome o = here.write();
    QVERIFY(!o.error);
    // Only entry 3 conflicts; mine is empty when it was removed here and theirs when it was
    // removed there.
    QCOMPARE(o.conflicts.size(), 1);
    const SqliteTableStore::Conflict c = o.conflicts.first();
    QCOMPARE(c.number, 3);
    QCOMPARE(c.mine.isEmpty(), removeHere);
    QCOMPARE(c.theirs.isEmpty(), removeThere);
    if (!removeHere)
        QCOMPARE(RowCodec::decode(here.table.fields(), c.mine, 1).toString(), QStringLiteral("qui"));
    if (!removeThere)
        QCOMPARE(RowCodec::decode(here.table.fields(), c.theirs, 1).toString(), QStringLiteral("altrove"));
    // Nothing written, and what did not conflict came in.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    QCOMPARE(descrizione(here.table, 5), QStringLiteral("cinque altrove"));
    // Desk::write did not commit, so this desk's own changes still wait.
    QVERIFY(here.table.hasUncommittedChanges());

    // With keepMine the conflict ends with this desk's side, its text or its removal; without,
    // with the other's. E.g. "removed here, changed there, theirs stays" brings back "altrove".
    SqliteTableStore::settle(here.table, c, keepMine);
    o = here.write();
    QVERIFY2(!o.error && o.conflicts.isEmpty(), qPrintable(o.error.message));
    const QMap<int, QString> now = contentOf(path);
    // The file and this desk's table agree on entry 3, and the entries changed at either desk
    // without conflict are in.
    QCOMPARE(now.value(3, QStringLiteral("<nessuna>")), expected);
    QCOMPARE(descrizione(here.table, 3), expected);
    QCOMPARE(now.value(1), QStringLiteral("uno qui"));
    QCOMPARE(now.value(5), QStringLiteral("cinque altrove"));
}

void SqliteTableStoreTest::largeWriteMakesOthersLookAtEverything()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Clienti.d"));
    makeBook(path, 10);
    Desk a(path);
    Desk b(path);
    {
        // The appender is destroyed at the end of the block, before the write.
        TableAppender add(a.table);
        // More new entries than kLoggedEntries, by 200; B's next write must still take every one
        // of them besides sending its own edit of entry 2.
        for (int i = 0; i < SqliteTableStore::kLoggedEntries + 200; ++i) {
            add.setText(1, QStringLiteral("importata %1").arg(i));
            QVERIFY(add.store());
        }
    }
    QVERIFY(!a.write().error);
    editEntry(b.table, 2, QStringLiteral("due da B"));
    const SqliteTableStore::Outcome o = b.write();
    QVERIFY(!o.error && o.conflicts.isEmpty());
    QCOMPARE(o.taken, SqliteTableStore::kLoggedEntries + 200);
    QCOMPARE(b.table.recordCount(), 10 + SqliteTableStore::kLoggedEntries + 200);
    const QMap<int, QString> now = contentOf(path);
    QCOMPARE(now.size(), 10 + SqliteTableStore::kLoggedEntries + 200);
    QCOMPARE(now.value(2), QStringLiteral("due da B"));
}

void SqliteTableStoreTest::emptiedBookKeepsOnlyNewEntries()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Clienti.d"));
    makeBook(path, 50);
    Desk other(path);
    Desk desk(path);
    // Emptying and adding two gives them numbers 1 and 2, and the write leaves only them in the
    // file.
    desk.table.empty();
    addEntry(desk.table, QStringLiteral("prima"));
    addEntry(desk.table, QStringLiteral("seconda"));
    QVERIFY(!desk.write().error);
    QCOMPARE(contentOf(path), (QMap<int, QString>{{1, "prima"}, {2, "seconda"}}));
    // The other desk reads it all again; its next entry takes a number of its own.
    QCOMPARE(other.store.refresh(other.table).taken, 50);
    QCOMPARE(other.table.recordCount(), 2);
    // terza's number is checked through last(), the value at the highest key; it must not reuse 1
    // or 2.
    addEntry(other.table, QStringLiteral("terza"));
    QVERIFY(!other.write().error);
    const QMap<int, QString> now = contentOf(path);
    QCOMPARE(now.size(), 3);
    QCOMPARE(now.value(1), QStringLiteral("prima"));
    QCOMPARE(now.value(2), QStringLiteral("seconda"));
    QCOMPARE(now.last(), QStringLiteral("terza"));
}

void SqliteTableStoreTest::refusedWrites_data()
{
    // how picks the way the write is refused, reason a part of the expected message.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("reason");
    QTest::newRow("read-only file") << "readonly"
                                    << "il file è di sola lettura";
    QTest::newRow("file gone") << "gone"
                               << "il file non esiste";
    QTest::newRow("table gone") << "table"
                                << "non contiene la tabella «Clienti»";
}

void SqliteTableStoreTest::refusedWrites()
{
    QFETCH(QString, how);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Clienti.d"));
    makeBook(path, 3);
    Desk desk(path);
    editEntry(desk.table, 2, QStringLiteral("cambiata"));
    if (how == QLatin1String("readonly")) {
        // Only the owner may read the file, and nobody may write it.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
    } else if (how == QLatin1String("gone")) {
        QVERIFY(QFile::remove(path));
    } else {
        // The file stays but the table is dropped straight through sqlite3.
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "DROP TABLE Clienti", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    const SqliteTableStore::Outcome o = desk.write();
    QVERIFY(o.error);
    QVERIFY2(o.error.message.contains(reason), qPrintable(o.error.message));
    QVERIFY2(o.error.message.contains(QDir::toNativeSeparators(path)), qPrintable(o.error.message));
    // The refused write left the edit pending in the table.
    QVERIFY(desk.table.hasUncommittedChanges());
    QCOMPARE(descrizione(desk.table, 2), QStringLiteral("cambiata"));
    // Only in the read-only case is there still a file whose entry 2 can be compared.
    if (how == QLatin1String("readonly"))
        QCOMPARE(contentOf(path).value(2), QStringLiteral("voce 2"));
}

void SqliteTableStoreTest::killedDuringEveryKindOfWrite_data()
{
    // Which kind of write the helper does: confirms, deletes, or one import of 65000 entries.
    QTest::addColumn<QString>("mode");
    QTest::newRow("confirms") << "confirm";
    QTest::newRow("deletes") << "delete";
    QTest::newRow("import of 65,000 rows") << "import";
}

// A desk killed at random moments leaves the file readable, as before or after the
// write under way, never in between.
void SqliteTableStoreTest::killedDuringEveryKindOfWrite()
{
    QFETCH(QString, mode);
    QTemporaryDir dir(memoryFolder());
    const QString path = dir.filePath(QStringLiteral("Clienti.d"));
    makeBook(path, 200);
    // A fixed seed gives the same wait times on every run.
    QRandomGenerator random(7);
    constexpr int kKills = 20;
    int next = 0; // confirms: the first change of the next round
    int importWindowMs = 0;
    for (int round = 0; round < kKills; ++round) {
        // Delete mode refills the book with 1000 entries once fewer than 100 are left.
        if (mode == QLatin1String("delete") && contentOf(path).size() < 100)
            makeBook(path, 1000);
        // An import adds 65000: 200 becomes 65200, then 130200 after a second, which passes 70000
        // and brings the book back to 200.
        if (mode == QLatin1String("import") && contentOf(path).size() > 70000)
            makeBook(path, 200);
        const QMap<int, QString> before = contentOf(path);
        // confirm mode also gets the index of its first change; import gets the count and this
        // round's marker "giro N".
        QStringList args{mode, path};
        if (mode == QLatin1String("confirm"))
            args << QString::number(next);
        if (mode == QLatin1String("import"))
            args << QStringLiteral("65000") << QStringLiteral("giro %1").arg(round);
        QProcess child;
        child.start(QStringLiteral(VELMORA_TABLE_DESK), args);
        QVERIFY(child.waitForStarted());
        QList<QString> lines;
        if (mode == QLatin1String("import")) {
            // The helper prints "writing" as it starts; the first import runs to the end and its
            // time sets the window, later ones are killed at a random time from 0 to that window.
            QCOMPARE(lineFrom(child), QStringLiteral("writing"));
            if (round == 0) {
                // The first import runs to its end: how long one takes sets where the kills land.
                QElapsedTimer clock;
                clock.start();
                QVERIFY(child.waitForFinished(120000));
                importWindowMs = int(clock.elapsed());
                qInfo("one import of 65,000 entries written in %d ms", importWindowMs);
            } else {
                QTest::qWait(int(random.bounded(importWindowMs + 1)));
            }
        } else {
            // The other modes are killed after 20 to 199 ms; the upper bound of bounded is
            // exclusive.
            QTest::qWait(int(random.bounded(20, 200)));
        }
        child.kill();
        child.waitForFinished(10000);
        // What the helper printed before the kill, one trimmed non-empty line each.
        const QByteArray out = child.readAllStandardOutput();
        for (const QByteArray &line : out.split('\n')) {
            if (!line.trimmed().isEmpty())
                lines.append(QString::fromUtf8(line.trimmed()));
        }

        const QMap<int, QString> after = contentOf(path);
        // A -1 key means the file could not be read after the kill.
        QVERIFY2(!after.contains(-1), qPrintable(after.value(-1)));
        if (mode == QLatin1String("import")) {
            // An import is in the file whole or not at all, and "done" printed means it must be
            // there. When it is, the highest number rises by exactly 65000 and the last entry
            // carries this round's marker.
            const bool done = lines.contains(QStringLiteral("done"));
            if (after.size() == before.size())
                QVERIFY2(!done, "a finished import is in the file");
            else
                QCOMPARE(after.size(), before.size() + 65000);
            if (after.size() > before.size()) {
                QCOMPARE(after.lastKey(), before.lastKey() + 65000);
                QCOMPARE(after.last(), QStringLiteral("giro %1").arg(round));
            }
            continue;
        }
        // Changes made one at a time: the file holds every finished one, and at most the
        // one under way besides.
        int finished = 0;
        for (const QString &line : std::as_const(lines)) {
            if (line.startsWith(QLatin1String("done ")))
                ++finished;
        }
        QMap<int, QString> expected = before;
        if (mode == QLatin1String("confirm")) {
            // Change i writes "conferma i" into entry i % 50 + 1, e.g. i = 57 goes to entry 8.
            const auto apply = [&expected](int i) { expected[i % 50 + 1] = QStringLiteral("conferma %1").arg(i); };
            for (int i = next; i < next + finished; ++i)
                apply(i);
            // The file may hold one change more, the one under way at the kill; it then counts as
            // finished, and next moves past it.
            if (after != expected) {
                apply(next + finished);
                QVERIFY2(after == expected, qPrintable(QStringLiteral("round %1").arg(round)));
                ++finished;
            }
            next += finished;
        } else {
            // Each finished delete removes the lowest-numbered entry; one more may be gone.
            for (int i = 0; i < finished && !expected.isEmpty(); ++i)
                expected.remove(expected.firstKey());
            if (after != expected) {
                QVERIFY(!expected.isEmpty());
                expected.remove(expected.firstKey());
                QVERIFY2(after == expected, qPrintable(QStringLiteral("round %1").arg(round)));
            }
        }
    }
}

void SqliteTableStoreTest::twoProcessesConfirmInterleaved()
{
    QTemporaryDir dir(memoryFolder());
    const QString path = dir.filePath(QStringLiteral("Clienti.d"));
    makeBook(path, 20);
    constexpr int kEach = 1000;
    QProcess a;
    QProcess b;
    // Two helpers in "desk" mode, A and B, each add 1000 entries "A i" or "B i" to the same file
    // at the same time.
    a.start(QStringLiteral(VELMORA_TABLE_DESK),
            {QStringLiteral("desk"), path, QStringLiteral("A"), QString::number(kEach)});
    b.start(QStringLiteral(VELMORA_TABLE_DESK),
            {QStringLiteral("desk"), path, QStringLiteral("B"), QString::number(kEach)});
    QVERIFY(a.waitForFinished(300000));
    QVERIFY(b.waitForFinished(300000));
    QCOMPARE(QString::fromUtf8(a.readAllStandardOutput()).trimmed(), QStringLiteral("done"));
    QCOMPARE(QString::fromUtf8(b.readAllStandardOutput()).trimmed(), QStringLiteral("done"));

    const QMap<int, QString> now = contentOf(path);
    // 20 + 2 × 1000 = 2020 entries: nothing lost.
    QCOMPARE(now.size(), 20 + 2 * kEach);
    // Built from the map's values; as many distinct texts as entries means no entry was written
    // twice.
    const QSet<QString> names(now.begin(), now.end());
    QCOMPARE(names.size(), now.size()); // every entry once, each under a number of its own
    for (int i = 0; i < kEach; ++i) {
        QVERIFY(names.contains(QStringLiteral("A %1").arg(i)));
        QVERIFY(names.contains(QStringLiteral("B %1").arg(i)));
    }
}

void SqliteTableStoreTest::conflictAcrossProcessesIsReported()
{
    QTemporaryDir dir(memoryFolder());
    const QString path = dir.filePath(QStringLiteral("Clienti.d"));
    makeBook(path, 5);
    QProcess a;
    QProcess b;
    // Both helpers open the file to edit entry 3, print "ready", and wait for a newline before
    // writing.
    a.start(QStringLiteral(VELMORA_TABLE_DESK),
            {QStringLiteral("edit"), path, QStringLiteral("3"), QStringLiteral("Rossi da A")});
    b.start(QStringLiteral(VELMORA_TABLE_DESK),
            {QStringLiteral("edit"), path, QStringLiteral("3"), QStringLiteral("Rossi da B")});
    QCOMPARE(lineFrom(a), QStringLiteral("ready"));
    QCOMPARE(lineFrom(b), QStringLiteral("ready"));
    // A writes first and succeeds; B then meets A's change.
    a.write("\n");
    QCOMPARE(lineFrom(a), QStringLiteral("done"));
    b.write("\n");
    // B reports the entry number, its own text and A's, separated by " | ", and exits with 3; the
    // file keeps A's text.
    QCOMPARE(lineFrom(b), QStringLiteral("conflict 3 Rossi da B | Rossi da A"));
    QVERIFY(a.waitForFinished());
    QVERIFY(b.waitForFinished());
    QCOMPARE(b.exitCode(), 3);
    QCOMPARE(contentOf(path).value(3), QStringLiteral("Rossi da A"));
}

// The test object runs under a QCoreApplication; the .moc include is needed for the Q_OBJECT class
// declared here.
QTEST_GUILESS_MAIN(SqliteTableStoreTest)
#include "SqliteTableStoreTest.moc"
