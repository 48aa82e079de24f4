// velmora-cli importa, run as the user runs it.
#include "addressbook/AddressBook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using velmora::addressbook::AddressBook;

// Each test runs velmora-cli importa through QProcess against a fresh book in the temporary
// folder, then checks its output and reads the book back through AddressBook.
class TestImportaCommand : public QObject {
    Q_OBJECT

    struct Run {
        int exitCode;
        QString out;
        QString err;
    };

    QTemporaryDir m_dir;

    // Puts importa before the arguments; a run lasting over 60 s stops the whole test program with
    // qFatal.
    static Run run(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral(VELMORA_PROGRAM_DIR "/velmora-cli"), QStringList{QStringLiteral("importa")} + args);
        if (!p.waitForFinished(60000))
            qFatal("velmora-cli did not finish");
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    // Removes any earlier Clienti.d and writes an empty table with the client fields, so each test
    // starts from zero entries; a true result from writeAll is taken as failure.
    QString book()
    {
        const QString path = QDir(m_dir.path()).filePath(QStringLiteral("Clienti.d"));
        QFile::remove(path);
        velmora::table::Table t(QStringLiteral("Clienti"), AddressBook::clientiFields());
        if (velmora::table::SqliteTableFile(path).writeAll(t))
            qFatal("cannot write the book");
        return path;
    }

    // -1 when the book cannot be opened (DataModuleCreate true), otherwise its count of entries.
    int entries()
    {
        AddressBook data(m_dir.path());
        return data.DataModuleCreate() ? -1 : data.clienti().recordCount();
    }

    // Path of a sheet under the test data's spreadsheet folder.
    static QString fixture(const char *name)
    {
        return QStringLiteral(VELMORA_TEST_DATA "/spreadsheet/") + QLatin1String(name);
    }

private slots:
    // The runs add up: 3 by column mapping, then 1 more matched by heading, so 4; --azzera then
    // empties the book and imports 3.
    void withMappingAndByHeading()
    {
        const QString archive = book();
        Run r = run({fixture("same.xlsx"), QStringLiteral("--archivio"), archive, QStringLiteral("--colonne"),
                     QStringLiteral("Descrizione=A,città=b,Cap=C")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("Sono stati importati n° 3 anagrafiche\n"));
        // Headings "Cap" and "Importo"... only "Cap" names a field.
        r = run({fixture("same.ods"), QStringLiteral("--archivio"), archive, QStringLiteral("--prima-riga"),
                 QStringLiteral("3")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("Sono stati importati n° 1 anagrafiche\n"));
        QCOMPARE(entries(), 4);
        r = run({fixture("same.csv"), QStringLiteral("--archivio"), archive, QStringLiteral("--azzera"),
                 QStringLiteral("--colonne"), QStringLiteral("Descrizione=A")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(entries(), 3);
        // The four entries emptied are in the copy beside the book.
        const QString backup = archive + QStringLiteral(".bak");
        // The backup's absolute path is printed with native separators.
        QCOMPARE(
            r.out,
            QStringLiteral("Copia dell'anagrafica prima dell'azzeramento: %1\nSono stati importati n° 3 anagrafiche\n")
                .arg(QDir::toNativeSeparators(QFileInfo(backup).absoluteFilePath())));
        velmora::table::Table copy(QStringLiteral("Clienti"), AddressBook::clientiFields());
        // read is taken to succeed when it returns false.
        QVERIFY(!velmora::table::SqliteTableFile(backup).read(copy));
        QCOMPARE(copy.recordCount(), 4);
    }

    // Rows are counted with the heading as row 1, so B;uno is row 3 and D;due row 5; the bad rows
    // are listed, A and C are imported and the exit code stays 0.
    void errorsAreListedWithTheirRows()
    {
        const QString archive = book();
        const QString sheet = QDir(m_dir.path()).filePath(QStringLiteral("importi.csv"));
        QFile f(sheet);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Nome;Importo\nA;1\nB;uno\nC;2\nD;due\n");
        f.close();
        const Run r = run({sheet, QStringLiteral("--archivio"), archive, QStringLiteral("--colonne"),
                           QStringLiteral("Descrizione=A,Importo=B")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out,
                 QStringLiteral("Sono stati importati n° 2 anagrafiche\n"
                                "Righe non importate: 2\n"
                                "Riga 3, Importo (colonna B): \"uno\" non è un importo valido\n"
                                "Riga 5, Importo (colonna B): \"due\" non è un importo valido\n"));
    }

    // Exit code 1 for a file that cannot be read and for a column past the last, 2 for a field
    // name the book does not have.
    void failuresLeaveTheBookAlone_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("columns");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("damaged") << fixture("damaged.xls") << "Descrizione=A" << 1 << "Impossibile leggere il file";
        QTest::newRow("past the last column") << fixture("same.xls") << "Note=Z" << 1 << "oltre l'ultima colonna";
        QTest::newRow("unknown field") << fixture("same.xls") << "Nome=A" << 2 << "Campo sconosciuto";
    }
    void failuresLeaveTheBookAlone()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, columns);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        // The book is filled first, so an emptied book would differ from the saved bytes; the
        // failing run also asks for --azzera.
        const QString archive = book();
        QVERIFY(run({fixture("same.xls"), QStringLiteral("--archivio"), archive, QStringLiteral("--colonne"),
                     QStringLiteral("Descrizione=A")})
                    .exitCode
                == 0);
        QFile file(archive);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        const Run r = run({sheet, QStringLiteral("--archivio"), archive, QStringLiteral("--azzera"),
                           QStringLiteral("--colonne"), columns});
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // Empty output means not even the backup line was printed.
        QVERIFY(r.out.isEmpty());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }
};

QTEST_GUILESS_MAIN(TestImportaCommand)
#include "ImportaCommandTest.moc"
