// velmora-cli foglio, run as the user runs it.
#include <QFileInfo>
#include <QProcess>
#include <QTest>

class TestFoglioCommand : public QObject {
    Q_OBJECT

private:
    struct Run {
        int exitCode;
        QString out;
        QString err;
    };

    static Run run(const QStringList &args) { return runCli(QStringList{QStringLiteral("foglio")} + args); }

    static Run runCli(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral(VELMORA_PROGRAM_DIR "/velmora-cli"), args);
        if (!p.waitForFinished(60000))
            qFatal("velmora-cli did not finish");
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    static QString fixture(const char *name)
    {
        return QStringLiteral(VELMORA_TEST_DATA "/spreadsheet/") + QLatin1String(name);
    }

private slots:
    void initTestCase()
    {
        if (!QFileInfo::exists(QStringLiteral(VELMORA_PROGRAM_DIR "/velmora-cli")))
            QFAIL("velmora-cli not built");
    }

    void printsTheFirstSheet()
    {
        const Run r = run({fixture("same.xls")});
        QCOMPARE(r.exitCode, 0);
        const QStringList lines = r.out.split(QLatin1Char('\n'));
        QCOMPARE(lines.value(0), QStringLiteral("Nome\tCittà\tCap\tImporto\tData\tAttivo"));
        QCOMPARE(lines.value(1), QStringLiteral("Mario Rossi\tForlì\t04100\t1234.5\t2024-03-15\tVERO"));
        QCOMPARE(lines.value(3), QString()); // an empty row: a row runs to its last cell
    }

    void choosesASheet()
    {
        const Run r = run({fixture("emptyfirst.xls"), QStringLiteral("--foglio"), QStringLiteral("2")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("secondo foglio\n"));
        const Run missing = run({fixture("emptyfirst.xls"), QStringLiteral("--foglio"), QStringLiteral("3")});
        QCOMPARE(missing.exitCode, 1);
        QVERIFY(missing.err.contains(QStringLiteral("il file ha 2 fogli")));
    }

    void badFileExitsWithItsReason()
    {
        const Run r = run({fixture("encrypted.xls")});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.out.isEmpty());
        QVERIFY(r.err.contains(
            QStringLiteral("Impossibile leggere il file \"encrypted.xls\": file protetto da password.")));
        // The system's reason, once and in Italian.
        const Run missing = run({fixture("nonesiste.xls")});
        QCOMPARE(missing.exitCode, 1);
        QCOMPARE(missing.err.trimmed().split(QLatin1Char('\n')).last(),
                 QStringLiteral("Impossibile leggere il file \"nonesiste.xls\": il file o la cartella non esiste."));
    }

    void filesOfOtherPrograms()
    {
        // openpyxl's absolute worksheet target: the numbers are there.
        const Run xlsx = run({fixture("openpyxl.xlsx")});
        QCOMPARE(xlsx.exitCode, 0);
        QCOMPARE(xlsx.out.split(QLatin1Char('\n')).value(1),
                 QStringLiteral("Mario Rossi\tVia Roma 1\t118\tRoma\t1234.5\t2024-03-15"));
        // A cell of two paragraphs shows both lines.
        const Run ods = run({fixture("lines.ods")});
        QCOMPARE(ods.exitCode, 0);
        QCOMPARE(ods.out.split(QLatin1Char('\n')).value(1),
                 QStringLiteral("Mario Rossi\tVia Roma 1\\nScala B\t118\tcitofonare\\ndopo le 18"));
        // Cells whose values the reader could not reach: refused, with the sheet and the cell, once.
        const Run lost = run({fixture("dot_target.xlsx")});
        QCOMPARE(lost.exitCode, 1);
        QVERIFY(lost.out.isEmpty());
        QCOMPARE(
            lost.err.trimmed().split(QLatin1Char('\n')).last(),
            QStringLiteral("Impossibile leggere il file \"dot_target.xlsx\": valori delle celle non letti (nel foglio "
                           "\"Anagrafica\" 19 celle su 19 sono rimaste senza valore, la prima è A1)."));
    }

    void wrongUsage()
    {
        QCOMPARE(run({}).exitCode, 2);
        QCOMPARE(run({fixture("same.xls"), QStringLiteral("--foglio")}).exitCode, 2);
        QCOMPARE(run({fixture("same.xls"), QStringLiteral("--boh")}).exitCode, 2);
    }

    // The command line's own answers, shared by every command: help, version, a
    // wrong word, in Italian.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("shown"); // on the output for 0, else on the errors
        const QStringList commands{"foglio", "importa", "stampa", "distinta", "modello", "griglia"};
        QStringList usage{"Uso: velmora-cli COMANDO"};
        for (const QString &c : commands)
            usage << QStringLiteral("velmora-cli ") + c;
        QTest::newRow("help") << QStringList{"--help"} << 0 << usage;
        QTest::newRow("short help") << QStringList{"-h"} << 0 << usage;
        QTest::newRow("version") << QStringList{"--version"} << 0 << QStringList{"velmora-cli "};
        QTest::newRow("command help") << QStringList{"foglio", "--help"} << 0
                                      << QStringList{"Uso: velmora-cli foglio FILE", "--foglio N", "-h, --help"};
        QTest::newRow("help of a command with many options")
            << QStringList{"stampa", "--help"} << 0
            << QStringList{"--pdf USCITA.pdf", "--margine-sinistro MM", "--registra", "--calibrazione DX,DY,SX,SY"};
        QTest::newRow("nothing") << QStringList{} << 2 << usage;
        QTest::newRow("unknown command") << QStringList{"nessuno"} << 2
                                         << QStringList{"Comando sconosciuto: nessuno", "velmora-cli griglia"};
        QTest::newRow("unknown option") << QStringList{"--boh"} << 2 << QStringList{"Opzione sconosciuta: --boh"};
        QTest::newRow("unknown option of a command")
            << QStringList{"griglia", "--boh"} << 2 << QStringList{"Opzione sconosciuta: --boh"};
        QTest::newRow("value missing") << QStringList{"griglia", "--pdf"} << 2
                                       << QStringList{"Manca il valore dopo --pdf"};
        QTest::newRow("a file too many") << QStringList{"foglio", "a.xls", "b.xls"} << 2
                                         << QStringList{"Argomento non valido: b.xls"};
    }
    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QStringList, shown);
        const Run r = runCli(args);
        QCOMPARE(r.exitCode, exitCode);
        const QString &text = exitCode == 0 ? r.out : r.err;
        for (const QString &s : shown)
            QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" not in:\n") + text));
    }
};

QTEST_GUILESS_MAIN(TestFoglioCommand)
#include "FoglioCommandTest.moc"
