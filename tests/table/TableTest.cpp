#include "table/Table.h"
#include "table/RowCodec.h"
#include "table/TableAppender.h"

#include <QDate>
#include <QMetaEnum>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

using namespace velmora::table;

namespace {

FieldList testFields()
{
    return {
        {QStringLiteral("Codice"), FieldType::AutoInc, 0, {}},
        {QStringLiteral("Descrizione"), FieldType::String, 12, {}},
        {QStringLiteral("Citta"), FieldType::String, 5, QStringLiteral("Città")},
        {QStringLiteral("Note"), FieldType::Memo, 0, {}},
        {QStringLiteral("Importo"), FieldType::Float, 0, {}},
        {QStringLiteral("Seleziona"), FieldType::Boolean, 0, {}},
        {QStringLiteral("Data"), FieldType::Date, 0, {}},
    };
}

// A table holding one entry per description, numbered 1, 2, 3 ... unless codes are given.
void load(Table &t, const QStringList &descriptions, const QList<int> &codes = {})
{
    QVector<QByteArray> rows;
    for (int i = 0; i < descriptions.size(); ++i) {
        QVector<QVariant> v(t.fieldCount());
        v[0] = codes.isEmpty() ? i + 1 : codes.at(i);
        if (!descriptions.at(i).isEmpty())
            v[1] = descriptions.at(i);
        rows.append(t.encodeRow(v));
    }
    t.setRows(rows);
    t.open();
}

QStringList column(const Table &t, int field)
{
    QStringList out;
    for (int r = 0; r < t.recordCount(); ++r)
        out.append(t.rowValue(r, field).toString());
    return out;
}

void addEntry(Table &t, const QString &description)
{
    t.append();
    t.setValue(QStringLiteral("descrizione"), description);
    QVERIFY(t.post());
}

} // namespace

class TableTest : public QObject {
    Q_OBJECT
private slots:
    void setRowValueReplacesOneValue();
    void appenderStoresAsPost();
    void operations_data();
    void operations();
    void numbering_data();
    void numbering();
    void cutToWidth_data();
    void cutToWidth();
    void textOrder_data();
    void textOrder();
    void numberOrder();
    void orderKeepsCurrentAndIsStable();
    void sameOrderDoesNothing();
    void revertBringsBackRestorePoint();
    void restorePointFollowsEveryKindOfChange();
    void uncommittedChanges_data();
    void uncommittedChanges();
    void duplicateCopiesEveryField();
    void duplicateOnEmptyTable();
    void locateByNumberFollowsChanges();
    void copyAndRename();
    void filteredWalk();
    void signalsForGrids();
};

// Script over a table holding "uno", "due" (an empty one when the script starts with 0):
// a append, e edit, t type "X" into Descrizione, p store, c cancel, x delete,
// f first, n next, l last. Checked: stored descriptions, the entry count, the state.
void TableTest::operations_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("state");
    QTest::newRow("edit on an empty table starts a new entry") << "0e" << QStringList{} << "Insert";
    QTest::newRow("edit while editing keeps the typing") << "etep" << QStringList{"X", "due"} << "Browse";
    QTest::newRow("append stores the edit first") << "eta" << QStringList{"X", "due"} << "Insert";
    QTest::newRow("new entry not counted until stored") << "at" << QStringList{"uno", "due"} << "Insert";
    QTest::newRow("store keeps a new entry at the end") << "atp" << QStringList{"uno", "due", "X"} << "Browse";
    QTest::newRow("cancel gives back the values") << "etc" << QStringList{"uno", "due"} << "Browse";
    QTest::newRow("cancel drops a new entry") << "atc" << QStringList{"uno", "due"} << "Browse";
    QTest::newRow("delete while inserting drops only the new entry") << "atx" << QStringList{"uno", "due"} << "Browse";
    QTest::newRow("delete while editing deletes the entry") << "etx" << QStringList{"due"} << "Browse";
    QTest::newRow("moving stores a changed entry") << "etn" << QStringList{"X", "due"} << "Browse";
    QTest::newRow("moving drops an untouched new entry") << "af" << QStringList{"uno", "due"} << "Browse";
    QTest::newRow("moving stores a typed new entry") << "atf" << QStringList{"uno", "due", "X"} << "Browse";
    QTest::newRow("delete the last, cursor on the one before") << "lxt" << QStringList{"uno"} << "Edit";
}

void TableTest::operations()
{
    QFETCH(QString, script);
    QFETCH(QStringList, stored);
    QFETCH(QString, state);
    Table t(QStringLiteral("Clienti"), testFields());
    if (script.startsWith(u'0'))
        load(t, {});
    else
        load(t, {"uno", "due"});
    for (QChar op : script) {
        switch (op.toLatin1()) {
        case 'a':
            t.append();
            break;
        case 'e':
            t.edit();
            break;
        case 't':
            t.setValue(QStringLiteral("Descrizione"), QStringLiteral("X"));
            break;
        case 'p':
            QVERIFY(t.post());
            break;
        case 'c':
            t.cancel();
            break;
        case 'x':
            t.remove();
            break;
        case 'f':
            t.first();
            break;
        case 'n':
            t.next();
            break;
        case 'l':
            t.last();
            break;
        }
    }
    QCOMPARE(column(t, 1), stored);
    QCOMPARE(t.recordCount(), stored.size());
    QCOMPARE(QString::fromLatin1(QMetaEnum::fromType<Table::State>().valueToKey(int(t.state()))), state);
}

// Actions: a = append and store, d = duplicate the current entry and store,
// e = empty, x = remove the last entry. `expected` is the number the final
// store gives.
void TableTest::numbering_data()
{
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<QString>("actions");
    QTest::addColumn<int>("expected");
    QTest::newRow("highest 57 gives 58") << QList<int>{3, 57, 12} << "a" << 58;
    QTest::newRow("empty file starts at 1") << QList<int>{} << "a" << 1;
    QTest::newRow("duplicate gets a new number") << QList<int>{5, 9} << "d" << 10;
    QTest::newRow("numbers only grow") << QList<int>{1, 2} << "aaxxa" << 5;
    QTest::newRow("empty restarts at 1") << QList<int>{40, 41} << "ea" << 1;
}

void TableTest::numbering()
{
    QFETCH(QList<int>, codes);
    QFETCH(QString, actions);
    QFETCH(int, expected);
    Table t(QStringLiteral("Clienti"), testFields());
    QStringList names;
    for (int c : codes)
        names.append(QStringLiteral("voce %1").arg(c));
    load(t, names, codes);
    for (QChar a : actions) {
        if (a == u'a') {
            t.append();
            // The number shown while typing is the one the store gives.
            QCOMPARE(t.value(0).toInt(), t.lastAutoInc() + 1);
            t.setValue(1, QStringLiteral("nuova"));
            QVERIFY(t.post());
        } else if (a == u'd') {
            QVERIFY(!t.duplicate());
            QVERIFY(t.post());
        } else if (a == u'e') {
            t.empty();
        } else if (a == u'x') {
            t.last();
            t.remove();
        }
    }
    QCOMPARE(t.value(0).toInt(), expected);
}

void TableTest::cutToWidth_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("26 characters in Citta keep 25") << "Citta"
                                                    << "abcdefg"
                                                    << "abcde";
    QTest::newRow("exact width") << "Citta"
                                 << "Roma!"
                                 << "Roma!";
    QTest::newRow("accents count as one") << "Citta"
                                          << "àèìòùé"
                                          << "àèìòù";
    QTest::newRow("memo keeps everything") << "Note" << QString(500, u'x') << QString(500, u'x');
    QTest::newRow("empty text is no value") << "Descrizione"
                                            << ""
                                            << "";
}

void TableTest::cutToWidth()
{
    QFETCH(QString, field);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    Table t(QStringLiteral("Clienti"), testFields());
    t.open();
    t.append();
    t.setValue(field, input);
    QVERIFY(t.post());
    QCOMPARE(t.value(field).toString(), expected);
    QCOMPARE(t.value(field).isValid(), !expected.isEmpty());
}

void TableTest::textOrder_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("capital Z before small a")
        << QStringList{"alfa", "Zeta", "beta", "Alfa"} << QStringList{"Alfa", "Zeta", "alfa", "beta"};
    QTest::newRow("empty first") << QStringList{"b", "", "a", ""} << QStringList{"", "", "a", "b"};
    QTest::newRow("prefix first") << QStringList{"Rossini", "Ross", "Rossi"} << QStringList{"Ross", "Rossi", "Rossini"};
    QTest::newRow("spaces and digits before letters") << QStringList{"a", "1", " a"} << QStringList{" a", "1", "a"};
    // Windows-1252: € is 0x80, Š 0x8A, é 0xE9, all after ~ (0x7E) and z.
    QTest::newRow("code page order") << QStringList{"é", "€", "z", "~", "Š"} << QStringList{"z", "~", "€", "Š", "é"};
}

void TableTest::textOrder()
{
    QFETCH(QStringList, values);
    QFETCH(QStringList, expected);
    Table t(QStringLiteral("Clienti"), testFields());
    load(t, values);
    QVERIFY(t.setOrder(QStringLiteral("DESCRIZIONE")));
    QCOMPARE(t.order(), QStringLiteral("Descrizione"));
    QCOMPARE(column(t, 1), expected);
}

void TableTest::numberOrder()
{
    Table t(QStringLiteral("Clienti"), testFields());
    t.open();
    const QList<QVariant> amounts = {10.0, 9.5, QVariant(), -1.0, 100.0};
    for (const QVariant &a : amounts) {
        t.append();
        t.setValue(QStringLiteral("Importo"), a);
        QVERIFY(t.post());
    }
    QVERIFY(t.setOrder(QStringLiteral("Importo")));
    QStringList got = column(t, 4);
    QCOMPARE(got, (QStringList{"", "-1", "9.5", "10", "100"}));
    // Codice orders by value, not as text (10 after 9).
    load(t, {"a", "b", "c"}, {10, 9, 100});
    QVERIFY(t.setOrder(QStringLiteral("Codice")));
    QCOMPARE(column(t, 0), (QStringList{"9", "10", "100"}));
}

void TableTest::orderKeepsCurrentAndIsStable()
{
    Table t(QStringLiteral("Clienti"), testFields());
    load(t, {"b", "a", "b", "a", "c"});
    t.moveTo(2); // the second "b", number 3
    QVERIFY(t.setOrder(QStringLiteral("Descrizione")));
    QCOMPARE(t.value(0).toInt(), 3);
    QCOMPARE(t.value(1).toString(), QStringLiteral("b"));
    // Equal values keep the order they had.
    QCOMPARE(column(t, 0), (QStringList{"2", "4", "1", "3", "5"}));

    // A pending edit is stored first, then sorted with the rest.
    t.first();
    t.edit();
    t.setValue(1, QStringLiteral("zz"));
    QVERIFY(t.setOrder(QStringLiteral("Citta")));
    QVERIFY(!t.isEditing());
    QCOMPARE(t.rowValue(0, 1).toString(), QStringLiteral("zz"));
    QVERIFY(!t.setOrder(QStringLiteral("NoSuchField")));
}

void TableTest::sameOrderDoesNothing()
{
    Table t(QStringLiteral("Clienti"), testFields());
    load(t, {"m", "c"});
    QVERIFY(t.setOrder(QStringLiteral("Descrizione")));
    addEntry(t, QStringLiteral("a"));
    // A new entry keeps its place at the end; so does a changed one.
    t.first();
    t.edit();
    t.setValue(1, QStringLiteral("zz"));
    QVERIFY(t.post());
    QSignalSpy resets(&t, &Table::rowsReset);
    QVERIFY(t.setOrder(QStringLiteral("descrizione")));
    QCOMPARE(resets.count(), 0);
    QCOMPARE(column(t, 1), (QStringList{"zz", "m", "a"}));
    // Another order, then this one again, sorts.
    QVERIFY(t.setOrder(QStringLiteral("Codice")));
    QVERIFY(t.setOrder(QStringLiteral("Descrizione")));
    QCOMPARE(column(t, 1), (QStringList{"a", "m", "zz"}));
}

void TableTest::revertBringsBackRestorePoint()
{
    Table t(QStringLiteral("Clienti"), testFields());
    load(t, {"uno", "due", "tre"});
    // Changes stored by moving on, a delete and a new entry: Revert undoes them all.
    t.first();
    t.edit();
    t.setValue(1, QStringLiteral("UNO!"));
    t.next(); // stores
    t.remove(); // "due"
    addEntry(t, QStringLiteral("quattro"));
    t.last();
    t.edit();
    t.setValue(1, QStringLiteral("in corso"));
    t.revert();
    QVERIFY(!t.isEditing());
    QCOMPARE(column(t, 1), (QStringList{"uno", "due", "tre"}));
    QVERIFY(!t.hasUncommittedChanges());
    // The numbering does not go back.
    addEntry(t, QStringLiteral("cinque"));
    QCOMPARE(t.value(0).toInt(), 5);

    // Commit moves the restore point; a later Revert returns there.
    t.commit();
    t.first();
    t.remove();
    t.revert();
    QCOMPARE(column(t, 1), (QStringList{"uno", "due", "tre", "cinque"}));

    // Reverting under an order keeps the order.
    QVERIFY(t.setOrder(QStringLiteral("Descrizione")));
    addEntry(t, QStringLiteral("a"));
    t.revert();
    QCOMPARE(column(t, 1), (QStringList{"cinque", "due", "tre", "uno"}));

    // After Empty, Revert brings nothing back.
    t.empty();
    t.revert();
    QCOMPARE(t.recordCount(), 0);
}

// Commit copies only what changed while the entries line up with the restore point; every
// other change makes it copy everything. An entry is found by its number by halving while the
// numbers ascend, through an index otherwise. A long mixed walk, checked at every commit and
// revert against the entries as they stood, and at every step for the numbers.
void TableTest::restorePointFollowsEveryKindOfChange()
{
    Table t(QStringLiteral("Clienti"), testFields());
    load(t, {"a", "b", "c", "d", "e", "f"});
    QVector<QByteArray> committed = t.rows();
    QRandomGenerator random(11);
    for (int step = 0; step < 2000; ++step) {
        const QString text = QString::number(step);
        if (t.recordCount() > 0)
            t.moveTo(int(random.bounded(t.recordCount())));
        switch (random.bounded(10)) {
        case 0:
        case 1:
            t.edit();
            t.setValue(1, text);
            QVERIFY(t.post());
            break;
        case 2:
            addEntry(t, text);
            break;
        case 3:
            if (t.recordCount() > 0)
                t.setRowValue(int(random.bounded(t.recordCount())), 2, text.left(5));
            break;
        case 4:
            if (t.recordCount() > 3)
                t.remove();
            break;
        case 5:
            t.clearOrder();
            QVERIFY(t.setOrder(random.bounded(2) ? QStringLiteral("Descrizione") : QStringLiteral("Codice")));
            break;
        case 6: {
            // Another program stored an entry.
            QVector<QVariant> v(t.fieldCount());
            const qint32 number = qint32(random.bounded(t.lastAutoInc() + 2)) + 1;
            v[0] = number;
            v[1] = QStringLiteral("altrove ") + text;
            t.takeStoredEntries({{number, t.encodeRow(v)}});
            committed = t.restorePoint();
            break;
        }
        case 7:
            t.revert();
            QCOMPARE(t.rows().size(), committed.size());
            for (const QByteArray &row : std::as_const(committed))
                QVERIFY(t.rows().contains(row));
            break;
        default:
            t.commit();
            QCOMPARE(t.restorePoint(), t.rows());
            committed = t.rows();
            break;
        }
        // Every entry is found by its number, whether the numbers still ascend or not.
        if (t.recordCount() > 0) {
            const int row = int(random.bounded(t.recordCount()));
            const qint32 number = *t.numberOf(t.rows().at(row));
            int first = 0;
            while (t.numberOf(t.rows().at(first)) != number)
                ++first;
            QCOMPARE(t.rowOfNumber(number), first);
            QCOMPARE(t.rowOfNumber(t.lastAutoInc() + 1), -1);
        }
    }
}

// Actions: s = store an edit, n = store a new entry, x = remove, c = commit,
// e = empty, k = cancel an edit, r = revert, u = new entry left untouched and settled.
void TableTest::uncommittedChanges_data()
{
    QTest::addColumn<QString>("actions");
    QTest::addColumn<bool>("changed");
    QTest::newRow("just loaded") << "" << false;
    QTest::newRow("stored edit") << "s" << true;
    QTest::newRow("stored new entry") << "n" << true;
    QTest::newRow("removed") << "x" << true;
    QTest::newRow("committed") << "snc" << false;
    QTest::newRow("empty alone is no change") << "e" << false;
    QTest::newRow("empty keeps an earlier change") << "se" << true;
    QTest::newRow("cancelled edit") << "k" << false;
    QTest::newRow("reverted") << "sxr" << false;
    QTest::newRow("untouched new entry dropped") << "u" << false;
}

void TableTest::uncommittedChanges()
{
    QFETCH(QString, actions);
    QFETCH(bool, changed);
    Table t(QStringLiteral("Clienti"), testFields());
    load(t, {"uno", "due"});
    for (QChar a : actions) {
        switch (a.toLatin1()) {
        case 's':
            t.edit();
            t.setValue(1, QStringLiteral("x"));
            QVERIFY(t.post());
            break;
        case 'n':
            addEntry(t, QStringLiteral("n"));
            break;
        case 'x':
            t.remove();
            break;
        case 'c':
            t.commit();
            break;
        case 'e':
            t.empty();
            break;
        case 'k':
            t.edit();
            t.setValue(1, QStringLiteral("x"));
            t.cancel();
            break;
        case 'r':
            t.revert();
            break;
        case 'u':
            t.append();
            QVERIFY(t.checkBrowseMode());
            break;
        }
    }
    QCOMPARE(t.hasUncommittedChanges(), changed);
}

void TableTest::duplicateCopiesEveryField()
{
    Table t(QStringLiteral("Clienti"), testFields());
    t.open();
    t.append();
    t.setValue(1, QStringLiteral("Rossi"));
    t.setValue(2, QStringLiteral("Roma"));
    t.setValue(3, QStringLiteral("riga 1\nriga 2"));
    t.setValue(4, 12.5);
    t.setValue(5, true);
    t.setValue(6, QDate(2009, 5, 15));
    // Duplicate stores the entry being typed first.
    QVERIFY(!t.duplicate());
    QCOMPARE(t.recordCount(), 1);
    QCOMPARE(t.state(), Table::State::Insert);
    QCOMPARE(t.value(0).toInt(), 2);
    for (int f = 1; f < t.fieldCount(); ++f)
        QCOMPARE(t.value(f), t.rowValue(0, f));
    QVERIFY(t.post());
    QCOMPARE(t.recordCount(), 2);
    QCOMPARE(t.value(0).toInt(), 2);

    // The copy counts as typed: moving away stores it; Cancel drops it.
    QVERIFY(!t.duplicate());
    t.first();
    QCOMPARE(t.recordCount(), 3);
    QVERIFY(!t.duplicate());
    t.cancel();
    QCOMPARE(t.recordCount(), 3);
}

void TableTest::duplicateOnEmptyTable()
{
    Table t(QStringLiteral("Clienti"), testFields());
    t.open();
    const TableError e = t.duplicate();
    QVERIFY(e.isError());
    QVERIFY(e.message.contains(QStringLiteral("nessuna voce")));
    QVERIFY(!t.isEditing());
    QCOMPARE(t.recordCount(), 0);
}

void TableTest::locateByNumberFollowsChanges()
{
    Table t(QStringLiteral("Clienti"), testFields());
    load(t, {"c", "a", "b"});
    QVERIFY(t.locate(QStringLiteral("codice"), 2));
    QCOMPARE(t.value(1).toString(), QStringLiteral("a"));
    QVERIFY(t.setOrder(QStringLiteral("Descrizione")));
    QVERIFY(t.locate(QStringLiteral("Codice"), 1));
    QCOMPARE(t.value(1).toString(), QStringLiteral("c"));
    t.remove();
    QVERIFY(!t.locate(QStringLiteral("Codice"), 1));
    addEntry(t, QStringLiteral("d"));
    QVERIFY(t.locate(QStringLiteral("Codice"), QStringLiteral("4")));
    QCOMPARE(t.value(1).toString(), QStringLiteral("d"));
    QVERIFY(t.locate(QStringLiteral("Descrizione"), QStringLiteral("b")));
    QCOMPARE(t.value(0).toInt(), 3);
    QVERIFY(!t.locate(QStringLiteral("Descrizione"), QStringLiteral("B")));
}

void TableTest::copyAndRename()
{
    Table book(QStringLiteral("Clienti"), testFields());
    QStringList names;
    for (int i = 0; i < 250; ++i)
        names.append(QStringLiteral("voce %1").arg(i, 3, 10, QLatin1Char('0')));
    load(book, names);
    book.moveTo(1);
    book.edit();
    book.setValue(QStringLiteral("Seleziona"), true);
    book.moveTo(7); // stores; the current entry is the 8th
    QVERIFY(book.setOrder(QStringLiteral("Codice")));

    Table copy(QStringLiteral("Copia"), {});
    QVERIFY(copy.setFilter(QStringLiteral("Selezione = true")).isError()); // no such field yet
    QList<int> reports;
    copy.copyFrom(book, [&](int percent) { reports.append(percent); });
    copy.open();
    // After entries 1, 4, 7 ... (step 250 / 100 + 1 = 3).
    QCOMPARE(reports.size(), 84);
    QCOMPARE(reports.first(), 0);
    QCOMPARE(reports.last(), 100);
    QCOMPARE(copy.recordCount(), 250);
    QCOMPARE(copy.fieldCount(), book.fieldCount());
    QCOMPARE(copy.rowValue(249, 1).toString(), QStringLiteral("voce 249"));
    QCOMPARE(book.value(0).toInt(), 8);

    QSignalSpy fields(&copy, &Table::fieldsChanged);
    QVERIFY(copy.renameField(QStringLiteral("SELEZIONA"), QStringLiteral("Selezione")));
    QCOMPARE(fields.count(), 1);
    QCOMPARE(copy.fieldIndex(QStringLiteral("seleziona")), -1);
    QCOMPARE(copy.rowValue(1, copy.fieldIndex(QStringLiteral("selezione"))).toBool(), true);
    QVERIFY(!copy.renameField(QStringLiteral("Citta"), QStringLiteral("descrizione")));
    QVERIFY(!copy.renameField(QStringLiteral("Nessuno"), QStringLiteral("Altro")));
    // The filter set before the rename now reads.
    QVERIFY(!copy.setFiltered(true));
    QCOMPARE(copy.visibleCount(), 1);

    // Edits in the copy never reach the book.
    copy.first();
    copy.edit();
    copy.setValue(1, QStringLiteral("cambiata"));
    QVERIFY(copy.post());
    QCOMPARE(book.rowValue(1, 1).toString(), QStringLiteral("voce 001"));
}

void TableTest::filteredWalk()
{
    Table t(QStringLiteral("Clienti"), testFields());
    load(t, {"a1", "b1", "a2", "b2", "a3"});
    QVERIFY(!t.setFilter(QStringLiteral("Descrizione LIKE 'A%'")));
    t.moveTo(1);
    QVERIFY(!t.setFiltered(true));
    QVERIFY(t.isFiltered());
    // The cursor leaves the hidden entry.
    QCOMPARE(t.value(1).toString(), QStringLiteral("a2"));
    QStringList seen;
    for (t.first(); !t.eof(); t.next())
        seen.append(t.value(1).toString());
    QCOMPARE(seen, (QStringList{"a1", "a2", "a3"}));
    QCOMPARE(t.visibleCount(), 3);
    QCOMPARE(t.recordCount(), 5);
    // What a grid shows: positions 0..2 are entries 0, 2, 4.
    QCOMPARE(t.visibleRowAt(1), 2);
    QCOMPARE(t.visibleRowAt(3), -1);
    QCOMPARE(t.visiblePosition(4), 2);
    QCOMPARE(t.visiblePosition(3), -1);
    // A stored change that hides an entry is seen at once.
    t.first();
    t.edit();
    t.setValue(1, QStringLiteral("b0"));
    QVERIFY(t.post());
    QCOMPARE(t.visibleCount(), 2);
    QCOMPARE(t.visibleRowAt(0), 2);
    t.edit();
    t.setValue(1, QStringLiteral("a1"));
    QVERIFY(t.post());
    t.last();
    t.prior();
    QCOMPARE(t.value(1).toString(), QStringLiteral("a2"));
    QVERIFY(!t.locate(QStringLiteral("Codice"), 2));
    QVERIFY(t.locate(QStringLiteral("Codice"), 5));

    // Unticking a row during a walk does not lose the walk's place.
    QVERIFY(!t.setFilter(QStringLiteral("Seleziona = false")));
    QStringList touched;
    for (t.first(); !t.eof(); t.next()) {
        t.edit();
        t.setValue(QStringLiteral("Seleziona"), true);
        QVERIFY(t.post());
        touched.append(t.value(1).toString());
    }
    QCOMPARE(touched.size(), 5);
    QCOMPARE(t.visibleCount(), 0);

    // A filter that does not read stays off.
    QVERIFY(!t.setFiltered(false));
    const TableError e = t.setFilter(QStringLiteral("Descrizione = "));
    QVERIFY(e.isError());
    QVERIFY(t.setFiltered(true).isError());
    QVERIFY(!t.isFiltered());
    QCOMPARE(t.visibleCount(), 5);
}

void TableTest::signalsForGrids()
{
    Table t(QStringLiteral("Clienti"), testFields());
    load(t, {"b", "a"});
    QSignalSpy inserted(&t, &Table::rowInserted);
    QSignalSpy removed(&t, &Table::rowRemoved);
    QSignalSpy changed(&t, &Table::rowChanged);
    QSignalSpy resets(&t, &Table::rowsReset);

    QVERIFY(!t.duplicate());
    QVERIFY(t.post());
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.takeFirst().at(0).toInt(), 2);
    t.first();
    t.edit();
    t.setValue(1, QStringLiteral("c"));
    QVERIFY(t.post());
    QCOMPARE(changed.count(), 1);
    t.remove();
    QCOMPARE(removed.count(), 1);
    QCOMPARE(resets.count(), 0);
    QVERIFY(t.setOrder(QStringLiteral("Descrizione")));
    t.revert();
    QVERIFY(!t.setFilter(QStringLiteral("Descrizione = 'a'")));
    QVERIFY(!t.setFiltered(true));
    QCOMPARE(resets.count(), 3);

    // While controls are frozen, one refresh comes at the end.
    resets.clear();
    t.disableControls();
    t.setFiltered(false);
    t.revert();
    t.setOrder(QStringLiteral("Codice"));
    QCOMPARE(resets.count(), 0);
    t.enableControls();
    QCOMPARE(resets.count(), 1);
}

// One value put straight into a stored entry: the others stay byte for byte, the value
// may grow, shrink, appear or vanish, and the entry counts as changed.
void TableTest::setRowValueReplacesOneValue()
{
    Table t(QStringLiteral("t"), testFields());
    load(t, {QStringLiteral("Rossi"), QStringLiteral("Verdi")});
    t.commit();
    const QVector<QVariant> before = RowCodec::decodeAll(t.fields(), t.rawRow(0));
    QSignalSpy changed(&t, &Table::rowChanged);
    const struct {
        int field;
        QVariant value;
        QVariant stored;
    } cases[] = {
        {5, true, true}, // an empty flag set
        {5, false, false}, // the same width, new content
        {1, QStringLiteral("Bianchi Anna Maria"), QStringLiteral("Bianchi Anna")}, // longer, cut
        {1, QStringLiteral("Neri"), QStringLiteral("Neri")}, // shorter
        {3, QStringLiteral("memo"), QStringLiteral("memo")}, // after the others
        {3, QString(70000, u'm'), QString(70000, u'm')}, // the entry outgrows 64 KiB
        {1, QStringLiteral("Gialli"), QStringLiteral("Gialli")}, // a value before it, in the larger entry
        {3, QStringLiteral("corto"), QStringLiteral("corto")}, // small again
        {6, QDate(2026, 12, 14), QDate(2026, 12, 14)}, // the last field
        {4, QVariant(), QVariant()}, // emptied
    };
    QVector<QVariant> expected = before;
    for (const auto &c : cases) {
        t.setRowValue(0, c.field, c.value);
        expected[c.field] = c.stored;
        QCOMPARE(RowCodec::decodeAll(t.fields(), t.rawRow(0)), expected);
    }
    QCOMPARE(t.rowValue(1, 1).toString(), QStringLiteral("Verdi"));
    QCOMPARE(changed.size(), int(std::size(cases)));
    QVERIFY(t.hasUncommittedChanges());
    t.disableControls();
    t.setRowValue(1, 5, true);
    QCOMPARE(changed.size(), int(std::size(cases))); // held back while suspended
    QSignalSpy reset(&t, &Table::rowsReset);
    t.enableControls();
    QCOMPARE(reset.size(), 1);
}

// Entries added through an appender are stored byte for byte as append + setValue + post
// store them: cutting, empty texts, every kind of value, the numbering, the before-store
// hook, and an entry still being typed when the appender starts.
void TableTest::appenderStoresAsPost()
{
    FieldList fields = testFields();
    fields.append(FieldDef(QStringLiteral("Kept"), FieldType::Any));
    Table posted(QStringLiteral("t"), fields);
    Table appended(QStringLiteral("t"), fields);
    // The hook of the address book's kind: an empty Descrizione takes Citta.
    const auto hook = [](EntryValues &e) {
        if (e.value(1).toString().isEmpty())
            e.setValue(1, e.value(2));
    };
    QSignalSpy inserted(&appended, &Table::rowInserted);
    for (Table *t : {&posted, &appended}) {
        load(*t, {QStringLiteral("uno")}, {7});
        t->setBeforePost(hook);
        t->append();
        t->setValue(1, QStringLiteral("in corso"));
    }
    inserted.clear();

    using Values = QList<QPair<int, QVariant>>;
    const QList<Values> entries = {
        {{1, QStringLiteral("Società Cooperativa")}, {2, QStringLiteral("Città di Castello")}},
        {{1, QStringLiteral("ABCDEFGHIJK\U0001F600")}, {3, QString(300, QChar(0x20AC))}}, // a pair is not split
        {{2, QStringLiteral("Roma")}}, // the hook fills Descrizione
        {{1, QString()}, {2, QStringLiteral("Bari")}, {4, 1234.5}}, // an empty text is no value
        {{4, 0.0}, {5, false}, {6, QDate(2026, 12, 14)}, {7, qlonglong(42)}},
        {{0, 99}, {7, QStringLiteral("testo")}, {5, true}}, // a number given is replaced
        {},
    };
    TableAppender appender(appended);
    QCOMPARE(appended.recordCount(), 2); // the entry being typed was stored first
    for (const Values &entry : entries) {
        posted.append();
        for (const auto &[field, value] : entry) {
            posted.setValue(field, value);
            if (value.typeId() == QMetaType::QString && fields.at(field).isText())
                appender.setText(field, value.toString());
            else if (value.typeId() == QMetaType::Double)
                appender.setNumber(field, value.toDouble());
            else
                appender.setValue(field, value);
        }
        QVERIFY(posted.post());
        QVERIFY(appender.store());
        QCOMPARE(appended.recNo(), appended.recordCount() - 1);
    }
    QCOMPARE(appended.recordCount(), posted.recordCount());
    for (int r = 0; r < posted.recordCount(); ++r)
        QCOMPARE(appended.rawRow(r), posted.rawRow(r));
    QCOMPARE(appended.rowValue(2, 0).toInt(), 9);
    QCOMPARE(appended.rowValue(4, 1).toString(), QStringLiteral("Roma"));
    QCOMPARE(appended.lastAutoInc(), posted.lastAutoInc());
    QCOMPARE(appended.state(), Table::State::Browse);
    QVERIFY(appended.hasUncommittedChanges());
    QCOMPARE(inserted.size(), int(entries.size()) + 1);

    // Values given to an entry that is then dropped do not reach the next one.
    appender.setText(2, QStringLiteral("Lecce"));
    appender.clear();
    QVERIFY(appender.store());
    QVERIFY(RowCodec::isNull(appended.rawRow(appended.recordCount() - 1), 2));

    // While bound controls are held back, one refresh comes at the end.
    QSignalSpy resets(&appended, &Table::rowsReset);
    inserted.clear();
    appended.disableControls();
    appender.setText(1, QStringLiteral("zeta"));
    QVERIFY(appender.store());
    QCOMPARE(inserted.size(), 0);
    appended.enableControls();
    QCOMPARE(resets.size(), 1);
}

QTEST_GUILESS_MAIN(TableTest)
#include "TableTest.moc"
