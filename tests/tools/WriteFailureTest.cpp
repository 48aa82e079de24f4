// The command line on a full disk and on a path it cannot write: the system's reason in
// Italian, exit 1, and the file that was there before left as it was.
#include "addressbook/AddressBook.h"
#include "common/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A missing or unreadable file gives an empty array, so a target that never existed compares equal
// before and after.
QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestWriteFailure : public QObject {
    Q_OBJECT

private slots:
    void reasonAndOldFileKept_data();
    void reasonAndOldFileKept();
};

// args and message hold "{out}" placeholders, filled in by the test with the target path and its
// native form. full selects the rows run under the full-disk environment.
void TestWriteFailure::reasonAndOldFileKept_data()
{
    QTest::addColumn<QStringList>("args"); // {out} is the file written
    QTest::addColumn<QString>("out"); // in the test's folder
    QTest::addColumn<bool>("full");
    QTest::addColumn<QString>("message"); // {out} is the file's native name

    const QString letters = QStringLiteral(VELMORA_TEST_DATA "/report/lettere3.bck");
    const QString form = QStringLiteral(VELMORA_TEST_DATA "/report/document.fr3");
    const QString sheet = QStringLiteral(VELMORA_TEST_DATA "/spreadsheet/same.csv");
    const QString full = QStringLiteral("il disco è pieno: liberare spazio e riprovare.");
    const QString notFolder = QStringLiteral("una parte del percorso non è una cartella.");

    // In the "sotto un file" rows the target sits under "vecchio", which is a regular file, so the
    // path's folder cannot exist.
    QTest::newRow("PDF, disco pieno") << QStringList{"stampa", letters, "--pdf", "{out}"} << "lettere.pdf" << true
                                      << "Impossibile scrivere il file \"{out}\": " + full;
    QTest::newRow("PDF sotto un file") << QStringList{"stampa", letters, "--pdf", "{out}"} << "vecchio/lettere.pdf"
                                       << false << "Impossibile creare il file \"{out}\": " + notFolder;
    QTest::newRow("modello, disco pieno") << QStringList{"modello", form, "--salva", "{out}"} << "copia.fr3" << true
                                          << "Impossibile scrivere il modello \"{out}\": " + full;
    QTest::newRow("modello sotto un file") << QStringList{"modello", form, "--salva", "{out}"} << "vecchio/copia.fr3"
                                           << false << "Impossibile scrivere il modello \"{out}\": " + notFolder;
    // The address book goes through the table engine (SQLite), not through Qt's files.
    QTest::newRow("archivio, disco pieno") << QStringList{"importa", sheet, "--archivio", "{out}"} << "Clienti.d"
                                           << true << "Impossibile scrivere l'archivio «{out}»: " + full;
}

void TestWriteFailure::reasonAndOldFileKept()
{
    QFETCH(QStringList, args);
    QFETCH(QString, out);
    QFETCH(bool, full);
    QFETCH(QString, message);

    QTemporaryDir dir;
    const QString target = dir.filePath(out);
    // The old file is created in every row. It is the content copied into the target, and the
    // non-folder in the path for the rows that write under it.
    const QString old = dir.filePath(QStringLiteral("vecchio"));
    QFile oldFile(old);
    QVERIFY(oldFile.open(QIODevice::WriteOnly));
    oldFile.write("contenuto di prima");
    oldFile.close();
    // What is there before the failed write: a file of the kind written.
    if (full) {
        if (out.endsWith(QLatin1String(".d"))) {
            velmora::table::Table book(QStringLiteral("Clienti"), velmora::addressbook::AddressBook::clientiFields());
            // The check expects writeAll to report no error, leaving a valid table in place of the
            // archive about to be overwritten.
            QVERIFY(!velmora::table::SqliteTableFile(target).writeAll(book));
        } else {
            QVERIFY(QFile::copy(old, target));
        }
    }
    // The target's bytes before the run, empty when it does not exist.
    const QByteArray before = contentOf(target);

    for (QString &a : args)
        a.replace(QLatin1String("{out}"), target);
    QProcess p;
    if (full)
        p.setProcessEnvironment(fullDiskFor(dir.path()));
    p.start(QStringLiteral(VELMORA_PROGRAM_DIR "/velmora-cli"), args);
    QVERIFY(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // Every row must end with exit code 1, full disk or impossible path alike.
    QCOMPARE(p.exitCode(), 1);
    // The message names the target with native separators, as the program prints it.
    message.replace(QLatin1String("{out}"), QDir::toNativeSeparators(target));
    QVERIFY2(err.contains(message), qPrintable(err));
    // None of the system's or SQLite's English error texts may reach the user.
    for (const char *english : {"Unknown error", "No space", "not writable", "No such file", "Not a directory",
                                "Permission denied", "disk I/O error", "database or disk is full"})
        QVERIFY2(!err.contains(QLatin1String(english)), qPrintable(err));

    QCOMPARE(contentOf(target), before);
    QCOMPARE(contentOf(old), QByteArray("contenuto di prima"));
    // Nothing half-written is left in the folder.
    QStringList expected{QStringLiteral("vecchio")};
    // Only the full-disk rows had a target before the run, so it stays listed next to "vecchio".
    if (full)
        expected.prepend(QFileInfo(target).fileName());
    expected.sort();
    // Hidden files are listed too, so a leftover dot file from a partial write fails the
    // comparison.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
}

QTEST_GUILESS_MAIN(TestWriteFailure)
#include "WriteFailureTest.moc"
