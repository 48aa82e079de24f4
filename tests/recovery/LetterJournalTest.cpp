#include "letters/LetterFile.h"
#include "letters/Raccomanda.h"
#include "recovery/JournalReader.h"
#include "recovery/LetterJournal.h"

#include <QDate>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using velmora::letters::LetterFile;
using velmora::letters::Raccomanda;
using velmora::recovery::JournalReader;
using velmora::recovery::LetterJournal;

class TestLetterJournal : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString journalPath() const { return m_dir.filePath(QStringLiteral("recupero.journal")); }

    static void addLetter(Raccomanda &set, int n)
    {
        set.newLetter();
        set.setValue(QStringLiteral("NumRaccomandata"), QStringLiteral("RR%1").arg(n));
        set.setValue(QStringLiteral("Destinatario"), QStringLiteral("Ditta Così & Figli %1").arg(n));
        set.setValue(QStringLiteral("AR"), n % 2 == 0);
        set.setValue(QStringLiteral("AssegnoEuro"), n * 10.05);
        set.setValue(QStringLiteral("DataSpedizione"), QDate(2026, 12, n));
        QVERIFY(set.confirm());
    }

    static Raccomanda *restoredFrom(const QString &path, QObject *owner)
    {
        auto *set = new Raccomanda(owner);
        JournalReader::restore(JournalReader::read(path), *set);
        return set;
    }

private slots:
    void init()
    {
        QFile::remove(journalPath());
    }

    // Every kind of value, a deleted letter in the middle, an edited one and a
    // deleted last letter whose number must not be given again.
    void restoresLettersNumbersAndOrder()
    {
        Raccomanda set;
        set.open();
        LetterJournal journal(journalPath());
        QVERIFY(journal.attach(set));
        for (int n = 1; n <= 5; ++n)
            addLetter(set, n);
        set.moveTo(1);
        set.remove();                     // letter 2
        set.last();
        set.remove();                     // letter 5: the next is still 6
        set.first();
        set.edit();
        set.setValue(QStringLiteral("Note"), QStringLiteral("rivista"));
        set.setValue(QStringLiteral("AssegnoEuro"), QVariant()); // emptied again
        QVERIFY(set.confirm());
        journal.confirmed();

        Raccomanda *back = restoredFrom(journalPath(), this);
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
        Raccomanda set;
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
        const qint64 lastStart = ends.at(2);
        if (damage == QLatin1String("cut-half"))
            bytes.truncate(lastStart + (bytes.size() - lastStart) / 2);
        else if (damage == QLatin1String("cut-frame"))
            bytes.truncate(lastStart + 8);
        else if (damage == QLatin1String("cut-one"))
            bytes.chop(1);
        else if (damage == QLatin1String("flip-last"))
            bytes[lastStart + 20] = char(bytes.at(lastStart + 20) ^ 0x10);
        else if (damage == QLatin1String("garbage"))
            bytes.append("\x07\x00\x00\x00xyz", 7);
        else if (damage == QLatin1String("flip-second"))
            bytes[ends.at(0) + 30] = char(bytes.at(ends.at(0) + 30) ^ 0x01);

        const auto recovered = JournalReader::fromBytes(bytes);
        QCOMPARE(recovered.count(), letters);
        QCOMPARE(recovered.droppedBytes > 0, damage != QLatin1String("none"));
        Raccomanda back;
        JournalReader::restore(recovered, back);
        for (int row = 0; row < letters; ++row)
            QCOMPARE(back.rawRow(row), set.rawRow(row));
    }

    // The journal exists while the set holds letters: saving keeps it, emptying
    // the set in any way or a clean exit removes it.
    void journalLivesWithTheLetters()
    {
        Raccomanda set;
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
        Raccomanda set;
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
        Raccomanda *back = restoredFrom(journalPath(), this);
        QCOMPARE(back->rows(), set.rows());
    }

    // Batch creation and print walks freeze the controls; the table then says only
    // "everything changed" once at the end.
    void frozenChangesAreJournaled()
    {
        Raccomanda set;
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

    void unwritableJournalIsReportedOnce()
    {
        QFile blocker(m_dir.filePath(QStringLiteral("non-cartella")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Raccomanda set;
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
