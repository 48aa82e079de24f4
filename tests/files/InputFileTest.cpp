// Input files are read whole only when they are regular files within the limit.
#include "files/InputFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using velmora::files::InputFile;

// Data-driven check of InputFile::read against a limit of 4096 bytes, with one row for each kind
// of path.
class TestInputFile : public QObject {
    Q_OBJECT

private slots:
    void readOrRefuse_data();
    void readOrRefuse();
};

void TestInputFile::readOrRefuse_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("reason"); // empty: read whole
    // The 4096 and 4097 rows show the limit is inclusive: a file exactly as long as the limit is
    // read, and one byte more is refused.
    QTest::newRow("file ordinario") << "file" << qint64(3000) << QString();
    QTest::newRow("file vuoto") << "file" << qint64(0) << QString();
    QTest::newRow("proprio al limite") << "file" << qint64(4096) << QString();
    QTest::newRow("oltre il limite") << "file" << qint64(4097) << "file troppo grande";
    // The FIFO has no writer, so a read that opened it would block; the row expects a refusal
    // instead.
    QTest::newRow("FIFO") << "fifo" << qint64(0) << "non è un file ordinario (dispositivo, pipe o socket)";
    // This reason is a prefix of the FIFO's. That is enough because the check below uses
    // contains().
    QTest::newRow("collegamento a /dev/zero") << "zero" << qint64(0) << "non è un file ordinario";
    QTest::newRow("cartella") << "dir" << qint64(0) << "il nome indica una cartella, non un file";
    QTest::newRow("inesistente") << "none" << qint64(0) << "il file o la cartella non esiste";
}

void TestInputFile::readOrRefuse()
{
    QFETCH(QString, kind);
    QFETCH(qint64, size);
    QFETCH(QString, reason);
    // Each row gets a fresh temporary folder, so no file or FIFO from an earlier row is left
    // behind.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ingresso.bck"));
    const QByteArray content(size, 'x');
    // The "none" kind creates nothing, so the path stays missing.
    if (kind == QLatin1String("file")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("zero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == QLatin1String("dir")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("ingresso.bck")));
    }
    // The buffer starts non-empty so a refusal can be shown to leave it untouched.
    QByteArray bytes("prima");
    QString error;
    const bool ok = InputFile::read(path, &bytes, &error, 4096);
    QCOMPARE(ok, reason.isEmpty());
    if (ok) {
        QCOMPARE(bytes, content);
        QVERIFY(error.isEmpty());
    } else {
        QCOMPARE(bytes, QByteArray("prima")); // nothing handed back
        // The message must begin with the path in native separators and then carry the row's
        // reason.
        QVERIFY2(
            error.startsWith(QStringLiteral("Impossibile aprire il file \"%1\": ").arg(QDir::toNativeSeparators(path))),
            qPrintable(error));
        QVERIFY2(error.contains(reason), qPrintable(error));
    }
}

QTEST_GUILESS_MAIN(TestInputFile)
#include "InputFileTest.moc"
