#include "history/PrintHistory.h"
#include "letters/Raccomanda.h"

#include <QDate>
#include <QTemporaryDir>
#include <QtTest>

using velmora::history::PrintEntry;
using velmora::history::PrintHistory;
using velmora::letters::Raccomanda;
using velmora::printing::PrintDocument;

class TestPrintHistory : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;

    static void addLetter(Raccomanda &set, const QString &recipient, const QString &number)
    {
        set.newLetter();
        set.setValue(QStringLiteral("Destinatario"), recipient);
        set.setValue(QStringLiteral("NumRaccomandata"), number);
        set.setValue(QStringLiteral("AR"), true);
        set.setValue(QStringLiteral("AssegnoEuro"), 12.34);
        set.setValue(QStringLiteral("DataSpedizione"), QDate(2026, 12, 13));
        QVERIFY(set.confirm());
    }

    static PrintEntry entryAt(const QDateTime &when)
    {
        PrintEntry e;
        e.printedAt = when;
        e.document = PrintDocument::SenderReceipt;
        e.printer = QStringLiteral("Ufficio-HP");
        e.setTemplate(QStringLiteral("/programma/AvvisoRicevimentoMittente.fr3"), QByteArray("<TfrxReport/>"));
        e.paperWidth = 297;
        e.paperHeight = 210;
        e.landscape = true;
        e.topMargin = 50;
        e.leftMargin = -3.5;
        return e;
    }

private slots:
    void init()
    {
        // A file of its own for every case and row.
        static int n = 0;
        m_path = m_dir.filePath(QStringLiteral("storico-%1.sqlite").arg(++n));
    }

    void recordsEveryLetterAsPrinted()
    {
        Raccomanda set;
        set.open();
        addLetter(set, QStringLiteral("Società Rossi"), QStringLiteral("RA111IT"));
        addLetter(set, QStringLiteral("Bianchi 100% srl"), QStringLiteral("RA222IT"));
        set.last();
        set.remove(); // numbers as printed: 1 and not 2
        addLetter(set, QStringLiteral("Verdi_Luca"), QStringLiteral("RA333IT"));

        PrintHistory history(m_path);
        QCOMPARE(history.open(), QString());
        const QDateTime when(QDate(2026, 12, 13), QTime(9, 30, 15, 250));
        qint64 id = 0;
        QCOMPARE(history.record(entryAt(when), set, &id), QString());
        QCOMPARE(history.record(entryAt(when.addSecs(60)), set), QString());

        const QList<PrintEntry> prints = history.prints();
        QCOMPARE(prints.size(), 2);
        QCOMPARE(prints.last().id, id); // newest first
        const PrintEntry &e = prints.last();
        QCOMPARE(e.printedAt, when);
        QCOMPARE(e.document, PrintDocument::SenderReceipt);
        QCOMPARE(e.templateContent, QByteArray("<TfrxReport/>"));
        QCOMPARE(e.templateHash.size(), 64);
        QCOMPARE(e.leftMargin, -3.5);
        QVERIFY(e.landscape);
        QCOMPARE(e.letterCount, 2);
        QCOMPARE(e.firstRecipient, QStringLiteral("Società Rossi"));

        const auto letters = history.letters(id);
        QCOMPARE(letters.size(), 2);
        for (int row = 0; row < 2; ++row)
            QCOMPARE(set.encodeRow(letters.at(row)), set.rawRow(row)); // every value, its type and the number
    }

    void searchesRecipientAndNumber_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("found");
        QTest::newRow("recipient, other case") << "rossi" << 1;
        QTest::newRow("registered number") << "RA222" << 1;
        QTest::newRow("percent is a character") << "100%" << 1;
        QTest::newRow("underscore is a character") << "i_L" << 1;
        QTest::newRow("no such letter") << "Neri" << 0;
        QTest::newRow("empty lists all") << "" << 2;
    }

    void searchesRecipientAndNumber()
    {
        QFETCH(QString, search);
        QFETCH(int, found);
        Raccomanda first;
        first.open();
        addLetter(first, QStringLiteral("Società Rossi"), QStringLiteral("RA111IT"));
        addLetter(first, QStringLiteral("Verdi_Luca"), QStringLiteral("RA333IT"));
        Raccomanda second;
        second.open();
        addLetter(second, QStringLiteral("Bianchi 100% srl"), QStringLiteral("RA222IT"));
        addLetter(second, QStringLiteral("Bianchi 1000 srl"), QStringLiteral("RA444IT"));
        PrintHistory history(m_path);
        QCOMPARE(history.open(), QString());
        QCOMPARE(history.record(entryAt(QDateTime::currentDateTime()), first), QString());
        QCOMPARE(history.record(entryAt(QDateTime::currentDateTime()), second), QString());
        QCOMPARE(history.prints(search).size(), found);
    }

    void keepsTheDaysItIsTold()
    {
        Raccomanda set;
        set.open();
        addLetter(set, QStringLiteral("Rossi"), QStringLiteral("RA1"));
        {
            PrintHistory history(m_path);
            const QDateTime now = QDateTime::currentDateTime();
            QCOMPARE(history.record(entryAt(now.addDays(-400)), set), QString());
            QCOMPARE(history.record(entryAt(now.addDays(-200)), set), QString());
            QCOMPARE(history.record(entryAt(now), set), QString());
        }
        {
            PrintHistory history(m_path);
            QCOMPARE(history.open(), QString()); // a year by default
            QCOMPARE(history.prints().size(), 2);
        }
        PrintHistory history(m_path);
        QCOMPARE(history.open(30), QString());
        const auto prints = history.prints();
        QCOMPARE(prints.size(), 1);
        QCOMPARE(history.letters(prints.first().id).size(), 1);
    }

    void unwritableHistoryIsSaidOnce()
    {
        QFile blocker(m_dir.filePath(QStringLiteral("file-non-cartella")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        PrintHistory history(m_dir.filePath(QStringLiteral("file-non-cartella/storico.sqlite")));
        Raccomanda set;
        set.open();
        addLetter(set, QStringLiteral("Rossi"), QStringLiteral("RA1"));
        const QString error = history.record(entryAt(QDateTime::currentDateTime()), set);
        QVERIFY(error.startsWith(QStringLiteral("Impossibile scrivere lo storico delle stampe")));
        QVERIFY(history.takeFirstFailure());
        QVERIFY(!history.takeFirstFailure());
    }
};

QTEST_GUILESS_MAIN(TestPrintHistory)
#include "PrintHistoryTest.moc"
