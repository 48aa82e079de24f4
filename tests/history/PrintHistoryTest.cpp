/*
 * Tests the print history kept in an SQLite file. Each recorded print stores its page setup, its
 * template bytes and a copy of every letter, and prints can be listed, searched, aged out and read
 * back. The helpers build letters in a WorkingSet and a fixed PrintEntry, and init gives every
 * test function and data row its own database file inside one temporary folder. Most cases record
 * through record(). One seeds the file with sqlite3 directly to check an older layout, and the
 * last records through printed() from a PrintJob.
 */
#include "history/PrintHistory.h"
#include "letters/WorkingSet.h"
#include "printing/HeldReport.h"
#include "printing/PrintJob.h"

#include <QDate>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>
#include <sys/stat.h>

using velmora::history::PrintEntry;
using velmora::history::PrintHistory;
using velmora::letters::WorkingSet;
using velmora::printing::PrintDocument;
using velmora::printing::PrintJob;

class TestPrintHistory : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Set by init() before every case; the folder lives as long as the test object.
    QString m_path;

    // Adds and confirms one letter with text, boolean, number and date values, so reading back
    // shows each type survives.
    static void addLetter(WorkingSet &set, const QString &recipient, const QString &number)
    {
        set.newLetter();
        set.setValue(QStringLiteral("Destinatario"), recipient);
        set.setValue(QStringLiteral("NumRaccomandata"), number);
        set.setValue(QStringLiteral("AR"), true);
        set.setValue(QStringLiteral("AssegnoEuro"), 12.34);
        set.setValue(QStringLiteral("DataSpedizione"), QDate(2026, 12, 13));
        // QVERIFY in a void helper returns only from the helper, but the failure is still recorded
        // and fails the test.
        QVERIFY(set.confirm());
    }

    // A receipt entry with landscape paper and a negative left margin, so a lost sign or a swapped
    // width and height would show when read back.
    static PrintEntry entryAt(const QDateTime &when)
    {
        PrintEntry e;
        e.printedAt = when;
        e.document = PrintDocument::SenderReceipt;
        e.printer = QStringLiteral("Ufficio-HP");
        // setTemplate also fills templateHash, which the reading tests compare.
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
        // The counter is static, so names keep growing across cases and rows, as storico-1,
        // storico-2, and so on.
        m_path = m_dir.filePath(QStringLiteral("storico-%1.sqlite").arg(++n));
    }

    void recordsEveryLetterAsPrinted()
    {
        WorkingSet set;
        set.open();
        addLetter(set, QStringLiteral("Società Rossi"), QStringLiteral("RA111IT"));
        addLetter(set, QStringLiteral("Bianchi 100% srl"), QStringLiteral("RA222IT"));
        set.last();
        set.remove(); // numbers as printed: 1 and not 2
        // After this step the set holds two letters, which is why letterCount is 2 below.
        addLetter(set, QStringLiteral("Verdi_Luca"), QStringLiteral("RA333IT"));

        PrintHistory history(m_path);
        // An empty string means success for both open and record.
        QCOMPARE(history.open(), QString());
        const QDateTime when(QDate(2026, 12, 13), QTime(9, 30, 15, 250));
        qint64 id = 0;
        // Only the first record asks for its id; the second is a minute later.
        QCOMPARE(history.record(entryAt(when), set, &id), QString());
        QCOMPARE(history.record(entryAt(when.addSecs(60)), set), QString());

        const QList<PrintEntry> prints = history.prints();
        QCOMPARE(prints.size(), 2);
        // prints() lists newest first, so the first record is last.
        QCOMPARE(prints.last().id, id); // newest first
        const PrintEntry &e = prints.last();
        QCOMPARE(e.printedAt, when);
        QCOMPARE(e.document, PrintDocument::SenderReceipt);
        // The template's bytes are kept, not only its path.
        QCOMPARE(e.templateContent, QByteArray("<TfrxReport/>"));
        QCOMPARE(e.templateHash.size(), 64);
        QCOMPARE(e.leftMargin, -3.5);
        QVERIFY(e.landscape);
        QCOMPARE(e.letterCount, 2);
        QCOMPARE(e.firstRecipient, QStringLiteral("Società Rossi"));

        // letters(id) returns the letters kept for that print, in their order in the set.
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
        // An empty search applies no filter and returns both prints.
        QTest::newRow("empty lists all") << "" << 2;
    }

    void searchesRecipientAndNumber()
    {
        QFETCH(QString, search);
        QFETCH(int, found);
        WorkingSet first;
        first.open();
        addLetter(first, QStringLiteral("Società Rossi"), QStringLiteral("RA111IT"));
        addLetter(first, QStringLiteral("Verdi_Luca"), QStringLiteral("RA333IT"));
        WorkingSet second;
        second.open();
        addLetter(second, QStringLiteral("Bianchi 100% srl"), QStringLiteral("RA222IT"));
        // This letter makes sure that a % read as a wildcard would find two prints instead of one.
        addLetter(second, QStringLiteral("Bianchi 1000 srl"), QStringLiteral("RA444IT"));
        PrintHistory history(m_path);
        QCOMPARE(history.open(), QString());
        QCOMPARE(history.record(entryAt(QDateTime::currentDateTime()), first), QString());
        QCOMPARE(history.record(entryAt(QDateTime::currentDateTime()), second), QString());
        // found counts prints, not letters: each print here holds two letters.
        QCOMPARE(history.prints(search).size(), found);
    }

    void keepsTheDaysItIsTold()
    {
        WorkingSet set;
        set.open();
        addLetter(set, QStringLiteral("Rossi"), QStringLiteral("RA1"));
        {
            // record() works here without open() being called first.
            PrintHistory history(m_path);
            const QDateTime now = QDateTime::currentDateTime();
            QCOMPARE(history.record(entryAt(now.addDays(-400)), set), QString());
            QCOMPARE(history.record(entryAt(now.addDays(-200)), set), QString());
            QCOMPARE(history.record(entryAt(now), set), QString());
        }
        {
            PrintHistory history(m_path);
            QCOMPARE(history.open(), QString()); // a year by default
            // With the default, the 400-day-old print is dropped and the 200-day-old one stays.
            QCOMPARE(history.prints().size(), 2);
        }
        PrintHistory history(m_path);
        // Thirty days leave only the print made now, and its letters are still readable.
        QCOMPARE(history.open(30), QString());
        const auto prints = history.prints();
        QCOMPARE(prints.size(), 1);
        QCOMPARE(history.letters(prints.first().id).size(), 1);
    }

    // The folder in the path is really a file, so the database cannot be created; the failure
    // comes back as text.
    void unwritableHistoryIsSaidOnce()
    {
        QFile blocker(m_dir.filePath(QStringLiteral("file-non-cartella")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        PrintHistory history(m_dir.filePath(QStringLiteral("file-non-cartella/storico.sqlite")));
        WorkingSet set;
        set.open();
        addLetter(set, QStringLiteral("Rossi"), QStringLiteral("RA1"));
        const QString error = history.record(entryAt(QDateTime::currentDateTime()), set);
        QVERIFY(error.startsWith(QStringLiteral("Impossibile scrivere lo storico delle stampe")));
        // takeFirstFailure is true once after a failure and false on the next call.
        QVERIFY(history.takeFirstFailure());
        QVERIFY(!history.takeFirstFailure());
    }

    // A history written by the earlier versions (through Qt's SQLite driver) opens
    // as it is: its prints, their letters, and new prints go on after them.
    void readsAHistoryWrittenBefore()
    {
        // The SQL script builds a database in the older layout at m_path.
        QFile script(QStringLiteral(VELMORA_TEST_DATA "/history/written-by-qtsql.sql"));
        QVERIFY(script.open(QIODevice::ReadOnly));
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(m_path).constData(), &db), SQLITE_OK);
        // The result is checked only after the handle is closed, so a failing QCOMPARE never
        // returns with the file still open.
        const int loaded = sqlite3_exec(db, script.readAll().constData(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
        QCOMPARE(loaded, SQLITE_OK);

        PrintHistory history(m_path);
        QCOMPARE(history.open(0), QString()); // kept whatever their age
        QList<PrintEntry> prints = history.prints();
        QCOMPARE(prints.size(), 2);
        const PrintEntry &receipt = prints.last();
        QCOMPARE(receipt.printedAt, QDateTime(QDate(2025, 3, 4), QTime(9, 30, 15, 250)));
        QCOMPARE(receipt.document, PrintDocument::SenderReceipt);
        QCOMPARE(receipt.templatePath, QStringLiteral("/programma/AvvisoRicevimentoMittente.fr3"));
        QCOMPARE(receipt.templateContent, QByteArray("<TfrxReport/>"));
        // entryAt with an empty time still sets the template, which gives the hash the old entry
        // should carry.
        PrintEntry expected = entryAt({});
        QCOMPARE(receipt.templateHash, expected.templateHash);
        QCOMPARE(receipt.printer, QStringLiteral("Ufficio-HP"));
        QCOMPARE(receipt.paperWidth, 297.0);
        QVERIFY(receipt.landscape);
        QCOMPARE(receipt.leftMargin, -3.5);
        QCOMPARE(receipt.topMargin, 50.0);
        QCOMPARE(receipt.letterCount, 2);
        QCOMPARE(receipt.firstRecipient, QStringLiteral("Società Rossi"));
        const PrintEntry &list = prints.first();
        QCOMPARE(list.document, PrintDocument::DepositList);
        QVERIFY(list.templatePath.isEmpty());
        QVERIFY(list.templateContent.isEmpty());

        const auto letters = history.letters(receipt.id);
        QCOMPARE(letters.size(), 2);
        const WorkingSet fields;
        // Values are looked up by field name through a fresh WorkingSet's field order.
        const auto value = [&](int row, const char *field) {
            return letters.at(row).value(fields.fieldIndex(QString::fromLatin1(field)));
        };
        QCOMPARE(value(0, "AssegnoEuro").toDouble(), 12.34);
        QCOMPARE(value(0, "DataSpedizione").toDate(), QDate(2025, 3, 4));
        QCOMPARE(value(0, "AR").toBool(), true);
        QCOMPARE(value(1, "RecId").toInt(), 2);
        // Searching works on the old layout too, again with % taken literally.
        QCOMPARE(history.prints(QStringLiteral("100%")).size(), 1);

        WorkingSet set;
        set.open();
        addLetter(set, QStringLiteral("Neri"), QStringLiteral("RA555IT"));
        QCOMPARE(history.record(entryAt(QDateTime::currentDateTime()), set), QString());
        prints = history.prints();
        QCOMPARE(prints.size(), 3);
        // New prints continue the old ids, so the third print gets id 3.
        QCOMPARE(prints.first().id, 3);
        QCOMPARE(history.letters(3).size(), 1);
    }

    // What a print road hands over: a print to a printer is recorded, one to a file
    // only while asked; the template is read as it is on disk, through the guards of
    // any file the clerk was sent (a FIFO is not waited on).
    void handedPrintsFollowTheRule_data()
    {
        QTest::addColumn<bool>("toFile");
        QTest::addColumn<bool>("recordFiles");
        QTest::addColumn<QString>("templateKind");
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<QByteArray>("content");
        // content is what the history should hold for the template: empty when there is none, when
        // it is a FIFO, or when it is missing.
        QTest::newRow("printer, built-in layout") << false << false << "" << true << QByteArray();
        QTest::newRow("printer, template") << false << false << "file" << true << QByteArray("<TfrxReport a=\"1\"/>");
        QTest::newRow("file, not asked") << true << false << "file" << false << QByteArray();
        QTest::newRow("file, asked") << true << true << "file" << true << QByteArray("<TfrxReport a=\"1\"/>");
        QTest::newRow("template is a FIFO") << false << false << "fifo" << true << QByteArray();
        QTest::newRow("template gone") << false << false << "missing" << true << QByteArray();
    }

    void handedPrintsFollowTheRule()
    {
        QFETCH(bool, toFile);
        QFETCH(bool, recordFiles);
        QFETCH(QString, templateKind);
        QFETCH(bool, recorded);
        QFETCH(QByteArray, content);
        // The template sits beside the row's own database file, so rows never share it.
        const QString templatePath = m_path + QStringLiteral(".fr3");
        if (templateKind == QLatin1String("file")) {
            QFile file(templatePath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<TfrxReport a=\"1\"/>");
        } else if (templateKind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(templatePath).constData(), 0600), 0);
        }
        WorkingSet set;
        set.open();
        addLetter(set, QStringLiteral("Rossi"), QStringLiteral("RA1"));
        // The job is built from an empty HeldReport; only the fields the history reads are set
        // below.
        PrintJob job = PrintJob::of(PrintDocument::RecipientReceipt, velmora::printing::HeldReport(), set);
        if (!templateKind.isEmpty())
            job.templatePath = templatePath;
        job.toFile = toFile;
        job.target = toFile ? QStringLiteral("/uscita/avvisi.pdf") : QStringLiteral("Ufficio-HP");

        PrintHistory history(m_path);
        QCOMPARE(history.open(), QString());
        // Whether prints to a file are recorded is switched per row.
        history.setRecordsFilePrints(recordFiles);
        // printed() returns an empty string also when it chooses not to record.
        QCOMPARE(history.printed(job), QString());
        const QList<PrintEntry> prints = history.prints();
        QCOMPARE(prints.size(), recorded ? 1 : 0);
        if (!recorded)
            return;
        QCOMPARE(prints.first().document, PrintDocument::RecipientReceipt);
        QCOMPARE(prints.first().printer, job.target);
        QCOMPARE(prints.first().templatePath, job.templatePath);
        QCOMPARE(prints.first().templateContent, content);
        // The paper width comes from the job's page setup.
        QCOMPARE(prints.first().paperWidth, job.pageSetup()->paperWidth);
        QCOMPARE(history.letters(prints.first().id).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestPrintHistory)
#include "PrintHistoryTest.moc"
