#include "recovery/LetterJournal.h"
#include "files/Crc32.h"
#include "letters/LetterFile.h"
#include "letters/WorkingSet.h"
#include "recovery/JournalFormat.h"
#include "recovery/JournalReader.h"

#include <QDataStream>
#include <QDate>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using velmora::letters::LetterFile;
using velmora::letters::WorkingSet;
using velmora::recovery::JournalReader;
using velmora::recovery::LetterJournal;
namespace journal = velmora::recovery::journal;

namespace {

// One record as the journal frames it, its body streamed from the values given.
template <typename... Values>
QByteArray record(char kind, const Values &...values)
{
    QByteArray payload(1, kind);
    QDataStream out(&payload, QIODevice::Append);
    out.setVersion(QDataStream::Qt_6_0);
    (out << ... << values);
    QByteArray frame(journal::kFrameBytes, Qt::Uninitialized);
    qToLittleEndian<quint32>(quint32(payload.size()), frame.data());
    qToLittleEndian<quint32>(velmora::files::crc32(payload), frame.data() + 4);
    return frame + payload;
}

} // namespace

class TestLetterJournal : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString journalPath() const { return m_dir.filePath(QStringLiteral("recupero.journal")); }

    static void addLetter(WorkingSet &set, int n)
    {
        set.newLetter();
        set.setValue(QStringLiteral("NumRaccomandata"), QStringLiteral("RR%1").arg(n));
        set.setValue(QStringLiteral("Destinatario"), QStringLiteral("Ditta Così & Figli %1").arg(n));
        set.setValue(QStringLiteral("AR"), n % 2 == 0);
        set.setValue(QStringLiteral("AssegnoEuro"), n * 10.05);
        set.setValue(QStringLiteral("DataSpedizione"), QDate(2026, 12, n));
        QVERIFY(set.confirm());
    }

    static WorkingSet *restoredFrom(const QString &path, QObject *owner)
    {
        auto *set = new WorkingSet(owner);
        JournalReader::restore(JournalReader::read(path), *set);
        return set;
    }

private slots:
    void init() { QFile::remove(journalPath()); }

    // Every kind of value, a deleted letter in the middle, an edited one and a
    // deleted last letter whose number must not be given again.
    void restoresLettersNumbersAndOrder()
    {
        WorkingSet set;
        set.open();
        LetterJournal journal(journalPath());
        QVERIFY(journal.attach(set));
        for (int n = 1; n <= 5; ++n)
            addLetter(set, n);
        set.moveTo(1);
        set.remove(); // letter 2
        set.last();
        set.remove(); // letter 5: the next is still 6
        set.first();
        set.edit();
        set.setValue(QStringLiteral("Note"), QStringLiteral("rivista"));
        set.setValue(QStringLiteral("AssegnoEuro"), QVariant()); // emptied again
        QVERIFY(set.confirm());
        journal.confirmed();

        WorkingSet *back = restoredFrom(journalPath(), this);
        QCOMPARE(back->rows(), set.rows());
        QCOMPARE(back->lastAutoInc(), 5);
        QVERIFY(back->hasUnsavedLetters());
        back->newLetter();
        QCOMPARE(back->value(QStringLiteral("RecId")).toInt(), 6);
        back->first();
        QCOMPARE(back->value(QStringLiteral("Destinatario")).toString(), QStringLiteral("Ditta Così & Figli 1"));
        QVERIFY(back->value(QStringLiteral("AssegnoEuro")).isNull());
    }

    void damagedTailKeepsTheRest_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("letters");
        QTest::newRow("last record cut in half") << "cut-half" << 3;
        QTest::newRow("last record's frame only") << "cut-frame" << 3;
        QTest::newRow("last record one byte short") << "cut-one" << 3;
        QTest::newRow("last record's byte changed") << "flip-last" << 3;
        QTest::newRow("garbage after the last record") << "garbage" << 4;
        QTest::newRow("second letter's record changed") << "flip-second" << 1;
    }

    void damagedTailKeepsTheRest()
    {
        QFETCH(QString, damage);
        QFETCH(int, letters);
        WorkingSet set;
        set.open();
        LetterJournal journal(journalPath());
        QVERIFY(journal.attach(set));
        QList<qint64> ends; // file size after each letter
        for (int n = 1; n <= 4; ++n) {
            addLetter(set, n);
            ends.append(QFileInfo(journalPath()).size());
        }
        QFile file(journalPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        // Each confirmed letter ends with the record saying that no letter is being typed
        // any more (frame, kind, one byte).
        const int kNotTypingBytes = 8 + 1 + 1;
        QCOMPARE(bytes.at(bytes.size() - kNotTypingBytes + 8), 'P');
        const qint64 lastStart = ends.at(2);
        if (damage == QLatin1String("cut-half"))
            bytes.truncate(lastStart + (bytes.size() - lastStart) / 2);
        else if (damage == QLatin1String("cut-frame"))
            bytes.truncate(lastStart + 8);
        else if (damage == QLatin1String("cut-one"))
            bytes.chop(kNotTypingBytes + 1); // one byte short of the last letter's record
        else if (damage == QLatin1String("flip-last"))
            bytes[lastStart + 20] = char(bytes.at(lastStart + 20) ^ 0x10);
        else if (damage == QLatin1String("garbage"))
            bytes.append("\x07\x00\x00\x00xyz", 7);
        else if (damage == QLatin1String("flip-second"))
            bytes[ends.at(0) + 30] = char(bytes.at(ends.at(0) + 30) ^ 0x01);

        const auto recovered = JournalReader::fromBytes(bytes);
        QCOMPARE(recovered.count(), letters);
        QCOMPARE(recovered.droppedBytes > 0, damage != QLatin1String("none"));
        WorkingSet back;
        JournalReader::restore(recovered, back);
        for (int row = 0; row < letters; ++row)
            QCOMPARE(back.rawRow(row), set.rawRow(row));
    }

    // A journal of a program with other fields: values go by field name, whatever their
    // order or case; fields the set lacks are left out, fields the journal lacks stay
    // empty, and a value of another kind is taken as the set would take it.
    void lettersOfOtherFieldsGoByName()
    {
        const QStringList names = {QStringLiteral("Destinatario"), QStringLiteral("RecId"),
                                   QStringLiteral("CampoNuovo"),   QStringLiteral("ar"),
                                   QStringLiteral("NOTE"),         QStringLiteral("DataSpedizione")};
        const QDate day(2026, 12, 13);
        QByteArray bytes = journal::signature() + record(journal::Fields, names);
        // As this program's journal holds values...
        bytes += record(journal::Store, qint32(7),
                        QVariantList{QStringLiteral("Così & Figli"), 7, QStringLiteral("x"), true, QVariant(), day});
        // ... and values of other kinds (a number for a text, a list, a text for a date).
        bytes += record(journal::Store, qint32(9),
                        QVariantList{QStringLiteral("BIANCHI"), 9, QStringList{QStringLiteral("a")}, false, 42,
                                     QStringLiteral("2026-12-14")});
        bytes += record(journal::Remove, qint32(8), qint32(9));
        const auto found = JournalReader::fromBytes(bytes);
        QCOMPARE(found.droppedBytes, 0);
        QCOMPARE(found.count(), 2);
        QCOMPARE(found.lastNumber, 9);

        WorkingSet expected;
        const auto row = [&expected](int number, const QString &name, bool ar, const QVariant &note,
                                     const QVariant &date) {
            QVector<QVariant> values(expected.fieldCount());
            values[expected.fieldIndex(QStringLiteral("RecId"))] = number;
            values[expected.fieldIndex(QStringLiteral("Destinatario"))] = name;
            values[expected.fieldIndex(QStringLiteral("AR"))] = ar;
            values[expected.fieldIndex(QStringLiteral("Note"))] = note;
            values[expected.fieldIndex(QStringLiteral("DataSpedizione"))] = date;
            return expected.encodeRow(values);
        };
        WorkingSet back;
        JournalReader::restore(found, back);
        QCOMPARE(back.rows(),
                 (QVector<QByteArray>{row(7, QStringLiteral("Così & Figli"), true, {}, day),
                                      row(9, QStringLiteral("BIANCHI"), false, 42, QStringLiteral("2026-12-14"))}));
        QCOMPARE(found.value(1, QStringLiteral("note")).toString(), QStringLiteral("42"));
        QCOMPARE(found.value(0, QStringLiteral("DataSpedizione")).toDate(), day);
        QVERIFY(found.value(0, QStringLiteral("CampoNuovo")).isNull());
        QCOMPARE(back.lastAutoInc(), 9);
    }

    // A journal larger than what is read at a time, with a record larger than that too
    // and a torn tail, reads from the file as it reads from memory.
    void bigJournalReadsInPieces()
    {
        WorkingSet set;
        set.open();
        {
            LetterJournal journal(journalPath());
            QVERIFY(journal.attach(set));
            set.disableControls();
            for (int n = 1; n <= 3000; ++n) {
                addLetter(set, n % 28 + 1);
                set.setRowValue(n - 1, set.fieldIndex(QStringLiteral("Note")),
                                QStringLiteral("nota lunga %1 ").arg(n).repeated(10));
            }
            set.enableControls();
            journal.waitForDisk();
        }
        QFile file(journalPath());
        QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Append));
        QVariantList huge(WorkingSet::letterFields().size());
        huge[0] = 3001;
        huge[2] = QString(1500 * 1024, QLatin1Char('R'));
        const QByteArray big = record(journal::Store, qint32(3001), huge);
        QVERIFY(big.size() > 2 * 1024 * 1024);
        QVERIFY(file.write(big) == big.size());
        QVERIFY(file.write(big.left(100)) == 100); // torn
        file.close();
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        file.close();

        const auto fromFile = JournalReader::read(journalPath());
        const auto fromMemory = JournalReader::fromBytes(bytes);
        QCOMPARE(fromFile.count(), 3001);
        QCOMPARE(fromFile.droppedBytes, 100);
        QCOMPARE(fromFile.rows, fromMemory.rows);
        QCOMPARE(fromFile.records, fromMemory.records);
        QCOMPARE(fromFile.lastNumber, 3001);
        QCOMPARE(fromFile.unsaved, 3001);
        QCOMPARE(fromFile.value(3000, QStringLiteral("Destinatario")).toString().size(), 1500 * 1024);
        QVector<QByteArray> stored = set.rows();
        stored.append(fromFile.rows.last());
        QCOMPARE(fromFile.rows, stored);
    }

    // The journal exists while the set holds letters: saving keeps it, emptying
    // the set in any way or a clean exit removes it.
    void journalLivesWithTheLetters()
    {
        WorkingSet set;
        set.open();
        LetterJournal journal(journalPath());
        QVERIFY(journal.attach(set));
        QVERIFY(!QFile::exists(journalPath()));
        addLetter(set, 1);
        QVERIFY(QFile::exists(journalPath()));

        QVERIFY(LetterFile::save(set, m_dir.filePath(QStringLiteral("salvate.bck"))).ok);
        QVERIFY(QFile::exists(journalPath()));

        set.remove();
        QVERIFY(!QFile::exists(journalPath()));
        addLetter(set, 2);
        QCOMPARE(JournalReader::read(journalPath()).count(), 1);
        QCOMPARE(JournalReader::read(journalPath()).lastNumber, 2);

        set.clearAll();
        QVERIFY(!QFile::exists(journalPath()));

        // Loading a file replaces the set: the journal holds the loaded letters.
        QVERIFY(LetterFile::load(set, m_dir.filePath(QStringLiteral("salvate.bck"))).ok);
        QCOMPARE(JournalReader::read(journalPath()).count(), 1);

        journal.finish();
        QVERIFY(!QFile::exists(journalPath()));
        addLetter(set, 3); // no longer followed
        QVERIFY(!QFile::exists(journalPath()));
    }

    void manyEditsAreCompacted()
    {
        WorkingSet set;
        set.open();
        LetterJournal journal(journalPath());
        QVERIFY(journal.attach(set));
        for (int n = 1; n <= 3; ++n)
            addLetter(set, n);
        for (int i = 0; i < 3000; ++i) {
            set.moveTo(i % 3);
            set.edit();
            set.setValue(QStringLiteral("Note"), QStringLiteral("giro %1").arg(i));
            QVERIFY(set.confirm());
        }
        QVERIFY(journal.rewrites() >= 2);
        QVERIFY(QFileInfo(journalPath()).size() < 400 * 1024);
        WorkingSet *back = restoredFrom(journalPath(), this);
        QCOMPARE(back->rows(), set.rows());
    }

    // Batch creation and print walks freeze the controls; the table then says only
    // "everything changed" once at the end.
    void frozenChangesAreJournaled()
    {
        WorkingSet set;
        set.open();
        LetterJournal journal(journalPath());
        QVERIFY(journal.attach(set));
        addLetter(set, 1);
        set.disableControls();
        for (int n = 2; n <= 40; ++n)
            addLetter(set, n);
        set.setRowValue(0, set.fieldIndex(QStringLiteral("Note")), QStringLiteral("dal lotto"));
        set.enableControls();
        QCOMPARE(journal.rewrites(), 0); // appended, not rewritten
        QCOMPARE(restoredFrom(journalPath(), this)->rows(), set.rows());

        const qint64 size = QFileInfo(journalPath()).size();
        set.forEachLetter([] {});
        QCOMPARE(QFileInfo(journalPath()).size(), size);
    }

    // A save marks the letters as they stand: what a crash would lose is only what
    // was stored, changed or typed after it, also once the journal is written anew.
    void onlyLettersNotSavedCount()
    {
        WorkingSet set;
        set.open();
        LetterJournal journal(journalPath());
        QVERIFY(journal.attach(set));
        for (int n = 1; n <= 3; ++n)
            addLetter(set, n);
        QCOMPARE(JournalReader::read(journalPath()).unsaved, 3);
        set.markSaved();
        auto found = JournalReader::read(journalPath());
        QCOMPARE(found.count(), 3);
        QCOMPARE(found.unsaved, 0);

        addLetter(set, 4);
        set.moveTo(0);
        set.edit();
        set.setValue(QStringLiteral("Note"), QStringLiteral("rivista dopo il salvataggio"));
        QVERIFY(set.confirm());
        QCOMPARE(JournalReader::read(journalPath()).unsaved, 2);

        // A saved letter removed while the controls are frozen: the journal is written anew.
        const int rewrites = journal.rewrites();
        set.disableControls();
        set.moveTo(1);
        set.remove();
        set.enableControls();
        QVERIFY(journal.rewrites() > rewrites);
        found = JournalReader::read(journalPath());
        QCOMPARE(found.count(), 3);
        QCOMPARE(found.unsaved, 2);

        // Changes typed into a saved letter make it unsaved, once.
        set.moveTo(1);
        set.edit();
        set.setValue(QStringLiteral("Note"), QStringLiteral("in corso"));
        journal.pendingChanged();
        QTRY_VERIFY_WITH_TIMEOUT(JournalReader::read(journalPath()).hasPending(), 3000);
        QCOMPARE(JournalReader::read(journalPath()).unsaved, 3);
        set.cancel();

        // Emptying the set forgets the marks: numbering starts again at 1.
        set.clearAll();
        addLetter(set, 1);
        QCOMPARE(JournalReader::read(journalPath()).unsaved, 1);
    }

    // The letter being typed is journaled without being confirmed (the first change
    // at once, later ones within a second) and comes back being typed, new or edited.
    void letterBeingTypedComesBack_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::newRow("new letter") << true;
        QTest::newRow("stored letter edited") << false;
    }

    void letterBeingTypedComesBack()
    {
        QFETCH(bool, isNew);
        const QString name = QStringLiteral("Destinatario");
        WorkingSet set;
        set.open();
        LetterJournal journal(journalPath());
        QVERIFY(journal.attach(set));
        addLetter(set, 1);
        addLetter(set, 2);
        set.markSaved();
        if (isNew) {
            set.newLetter();
        } else {
            set.first();
            set.edit();
        }
        set.setValue(name, QStringLiteral("ROSSI"));
        auto found = JournalReader::read(journalPath());
        QVERIFY(found.hasPending());
        QCOMPARE(found.pendingIsNew, isNew);
        QCOMPARE(found.unsaved, 1);

        set.setValue(name, QStringLiteral("ROSSI MARIO"));
        set.setValue(QStringLiteral("AR"), true);
        QCOMPARE(JournalReader::read(journalPath()).pending.at(2).toString(), QStringLiteral("ROSSI"));
        QTRY_COMPARE_WITH_TIMEOUT(JournalReader::read(journalPath()).pending.at(2).toString(),
                                  QStringLiteral("ROSSI MARIO"), 3000);

        found = JournalReader::read(journalPath());
        WorkingSet back;
        JournalReader::restore(found, back);
        QCOMPARE(back.state(), isNew ? WorkingSet::State::Insert : WorkingSet::State::Edit);
        QCOMPARE(back.recordCount(), 2);
        QCOMPARE(back.value(name).toString(), QStringLiteral("ROSSI MARIO"));
        QCOMPARE(back.value(QStringLiteral("AR")).toBool(), true);
        QVERIFY(back.hasUnsavedLetters());
        QVERIFY(back.confirm());
        QCOMPARE(back.value(QStringLiteral("RecId")).toInt(), isNew ? 3 : 1);
        QCOMPARE(back.recordCount(), isNew ? 3 : 2);

        // Confirmed, it is a stored letter like any other; dropped, it is gone.
        QVERIFY(set.confirm());
        found = JournalReader::read(journalPath());
        QVERIFY(!found.hasPending());
        QCOMPARE(found.unsaved, 1);
        set.last();
        set.edit();
        set.setValue(QStringLiteral("Note"), QStringLiteral("poi annullata"));
        journal.pendingChanged();
        QTRY_VERIFY_WITH_TIMEOUT(JournalReader::read(journalPath()).hasPending(), 3000);
        set.cancel();
        QVERIFY(!JournalReader::read(journalPath()).hasPending());
    }

    // The first letter of an empty set is journaled while it is typed; dropping it
    // leaves no journal behind.
    void firstLetterBeingTypedMakesTheJournal()
    {
        WorkingSet set;
        set.open();
        LetterJournal journal(journalPath());
        QVERIFY(journal.attach(set));
        set.newLetter();
        QVERIFY(!QFile::exists(journalPath())); // nothing typed yet
        set.setValue(QStringLiteral("Destinatario"), QStringLiteral("BIANCHI"));
        const auto found = JournalReader::read(journalPath());
        QCOMPARE(found.count(), 0);
        QVERIFY(found.hasPending());
        QCOMPARE(found.unsaved, 1);
        set.cancel();
        QVERIFY(!QFile::exists(journalPath()));
    }

    void unwritableJournalIsReportedOnce()
    {
        QFile blocker(m_dir.filePath(QStringLiteral("non-cartella")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        WorkingSet set;
        set.open();
        LetterJournal journal(m_dir.filePath(QStringLiteral("non-cartella/recupero.journal")));
        QSignalSpy failed(&journal, &LetterJournal::failed);
        journal.attach(set);
        addLetter(set, 1);
        addLetter(set, 2);
        QCOMPARE(failed.count(), 1);
        QVERIFY(journal.error().contains(QStringLiteral("Impossibile scrivere il file di recupero")));
        QCOMPARE(set.recordCount(), 2);
    }
};

QTEST_GUILESS_MAIN(TestLetterJournal)
#include "LetterJournalTest.moc"
