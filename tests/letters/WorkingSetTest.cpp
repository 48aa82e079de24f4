/*
 * Exercises WorkingSet across several areas: its field schema, record numbering, and the rules
 * that settle a pending new letter or edit when the user moves. It also covers text cut to field
 * widths, values of several types, the forEachLetter walk, and editor flush callbacks that can
 * refuse a store. Each test opens a fresh set, adds letters with newLetter, setValue and confirm,
 * and reads the current letter back through value. Every check therefore depends on which letter
 * is current after each call.
 */
#include "letters/WorkingSet.h"

#include <QSignalSpy>
#include <QtTest>

using velmora::letters::WorkingSet;
using State = velmora::table::Table::State;

class TestWorkingSet : public QObject {
    Q_OBJECT

private:
    // Adds and confirms one letter carrying only a recipient name, which later tests use to tell
    // letters apart.
    static void addLetter(WorkingSet &set, const QString &name)
    {
        set.newLetter();
        set.setValue(QStringLiteral("Destinatario"), name);
        QVERIFY(set.confirm());
    }
    // Reads the record number of the current letter, the value the numbering checks compare
    // against.
    static int recId(const WorkingSet &set) { return set.value(QStringLiteral("RecId")).toInt(); }

private slots:
    void schemaHasTheStoredFieldsInOrder()
    {
        const auto &fields = WorkingSet::letterFields();
        // 28 fields in all; RecId comes first and is left out of the 27 stored names, which run
        // from NumRaccomandata to Mit_Nazione.
        QCOMPARE(fields.size(), 28);
        QCOMPARE(fields.first().name, QStringLiteral("RecId"));
        QCOMPARE(WorkingSet::storedFieldNames().size(), 27);
        QCOMPARE(WorkingSet::storedFieldNames().first(), QStringLiteral("NumRaccomandata"));
        QCOMPARE(WorkingSet::storedFieldNames().last(), QStringLiteral("Mit_Nazione"));
        WorkingSet set;
        // The lookup is given the name in lower case and still finds the AssegnoEuro field, whose
        // label is Importo Assegno.
        QCOMPARE(set.field(set.fieldIndex(QStringLiteral("assegnoeuro"))).displayLabel(),
                 QStringLiteral("Importo Assegno"));
    }

    void numbering()
    {
        WorkingSet set;
        set.open();
        QVERIFY(set.isEmpty());
        addLetter(set, QStringLiteral("A"));
        addLetter(set, QStringLiteral("B"));
        addLetter(set, QStringLiteral("C"));
        // Letters are numbered from 1 in the order they are added.
        QCOMPARE(recId(set), 3);
        set.remove(); // the third
        QCOMPARE(set.recordCount(), 2);
        set.newLetter();
        QCOMPARE(recId(set), 4); // numbers of deleted letters are never given again

        // A cancelled new letter gives its number back.
        set.cancel();
        QCOMPARE(set.recordCount(), 2);
        set.newLetter();
        QCOMPARE(recId(set), 4);
        set.setValue(QStringLiteral("Mittente"), QStringLiteral("X"));
        QVERIFY(set.confirm());
        // Confirming keeps the number the letter was given when it was started.
        QCOMPARE(recId(set), 4);

        // Clearing restarts at 1.
        set.clearAll();
        QVERIFY(set.isEmpty());
        set.newLetter();
        QCOMPARE(recId(set), 1);
    }

    void settlingRule()
    {
        WorkingSet set;
        set.open();
        // "Nuova" twice without typing leaves one new letter.
        set.newLetter();
        set.newLetter();
        QCOMPARE(set.state(), State::Insert);
        // The new letter is not counted until confirmed, and the second newLetter did not add
        // another one.
        QCOMPARE(set.recordCount(), 0);
        set.setValue(QStringLiteral("Destinatario"), QStringLiteral("ROSSI"));
        set.newLetter(); // the typed letter is confirmed first
        QCOMPARE(set.recordCount(), 1);
        set.first(); // the untouched new letter is dropped
        QCOMPARE(set.state(), State::Browse);
        QCOMPARE(set.recordCount(), 1);
        // An edit without changes returns to browsing on a move.
        set.edit();
        QCOMPARE(set.state(), State::Edit);
        set.last();
        QCOMPARE(set.state(), State::Browse);
        // An edit with changes is stored by a move.
        set.setValue(QStringLiteral("Mittente"), QStringLiteral("VERDI"));
        set.first();
        QCOMPARE(set.value(QStringLiteral("Mittente")).toString(), QStringLiteral("VERDI"));
        // Edit on an empty set starts letter 1.
        WorkingSet empty;
        empty.open();
        empty.edit();
        // Edit with no letter to edit switches to Insert rather than staying in Browse.
        QCOMPARE(empty.state(), State::Insert);
        QCOMPARE(recId(empty), 1);
    }

    void textIsCutToItsWidth()
    {
        WorkingSet set;
        set.open();
        set.newLetter();
        const QString name(100, QLatin1Char('N'));
        set.setValue(QStringLiteral("Destinatario"), name + QStringLiteral("XYZ"));
        set.setValue(QStringLiteral("Des_Provincia"), QStringLiteral("Milano"));
        set.setValue(QStringLiteral("Des_Comune"), QStringLiteral("Forlì-Cesena è più lungo"));
        QVERIFY(set.confirm());
        // The 103-character recipient is stored as its first 100 characters, so the XYZ tail is
        // lost.
        QCOMPARE(set.value(QStringLiteral("Destinatario")).toString(), name);
        // The province keeps only two characters.
        QCOMPARE(set.value(QStringLiteral("Des_Provincia")).toString(), QStringLiteral("Mi"));
        // This accented commune name comes back unchanged, so its width covers the whole text.
        QCOMPARE(set.value(QStringLiteral("Des_Comune")).toString(), QStringLiteral("Forlì-Cesena è più lungo"));
    }

    void valuesOfEveryType()
    {
        WorkingSet set;
        set.open();
        set.newLetter();
        set.setValue(QStringLiteral("ViaAerea"), true);
        set.setValue(QStringLiteral("AR"), false);
        set.setValue(QStringLiteral("AssegnoEuro"), 1234.5);
        set.setValue(QStringLiteral("DataSpedizione"), QDate(1949, 2, 28));
        set.setValue(QStringLiteral("Note"), QStringLiteral("€ e àèìòù"));
        QVERIFY(set.confirm());
        // Booleans come back as bool values, false included, not as missing values.
        QCOMPARE(set.value(QStringLiteral("ViaAerea")), QVariant(true));
        QCOMPARE(set.value(QStringLiteral("AR")), QVariant(false));
        QVERIFY(!set.value(QStringLiteral("Assegno")).isValid()); // never set: no value
        // Number, date and text with characters outside ASCII all come back as they were set after
        // confirm.
        QCOMPARE(set.value(QStringLiteral("AssegnoEuro")).toDouble(), 1234.5);
        QCOMPARE(set.value(QStringLiteral("DataSpedizione")).toDate(), QDate(1949, 2, 28));
        QCOMPARE(set.value(QStringLiteral("Note")).toString(), QStringLiteral("€ e àèìòù"));
    }

    void walkFreezesControlsAndEndsOnTheLast()
    {
        WorkingSet set;
        set.open();
        for (int i = 1; i <= 5; ++i)
            addLetter(set, QString::number(i));
        set.moveTo(1);
        // Letter 2 is left with an unconfirmed edit before the walk starts.
        set.edit();
        set.setValue(QStringLiteral("Mittente"), QStringLiteral("pending"));
        QSignalSpy spy(&set, &WorkingSet::recordChanged);
        QStringList seen;
        // The callback runs once per letter with that letter current, so value reads the letter
        // being visited.
        set.forEachLetter([&] { seen << set.value(QStringLiteral("Destinatario")).toString(); });
        QCOMPARE(seen, QStringList({"1", "2", "3", "4", "5"}));
        QCOMPARE(spy.count(), 1); // one refresh at the end
        // recNo counts from 0, so 4 is the fifth and last letter, where the walk stops.
        QCOMPARE(set.recNo(), 4);
        set.moveTo(1);
        // The pending edit to letter 2 survives the walk.
        QCOMPARE(set.value(QStringLiteral("Mittente")).toString(), QStringLiteral("pending"));
    }

    void refusedFlushKeepsTheLetterPending()
    {
        WorkingSet set;
        set.open();
        bool accept = false;
        // The flush callback is asked before each store; while it returns false, confirm fails and
        // the letter stays in Insert. The returned id is what unregisters it.
        const int id = set.addEditorFlush([&] { return accept; });
        set.newLetter();
        set.setValue(QStringLiteral("Destinatario"), QStringLiteral("A"));
        QVERIFY(!set.confirm());
        QCOMPARE(set.state(), State::Insert);
        set.first(); // a refused store also stops a move
        QCOMPARE(set.state(), State::Insert);
        // Once the callback agrees, the same pending letter is stored.
        accept = true;
        QVERIFY(set.confirm());
        QCOMPARE(set.recordCount(), 1);
        set.removeEditorFlush(id);
    }
};

QTEST_GUILESS_MAIN(TestWorkingSet)
#include "WorkingSetTest.moc"
