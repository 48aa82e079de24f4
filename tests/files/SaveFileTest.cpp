// A file that replaces another only when whole says why it could not, and leaves the old one as it was.
#include "files/SaveFile.h"
#include "common/FullDisk.h"
#include "files/DiskOps.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using velmora::files::SaveFile;

// Each failure row checks the reason text and that the earlier file in the folder is left
// untouched.
class TestSaveFile : public QObject {
    Q_OBJECT

private slots:
    void failureKeepsTheOldFile_data();
    void failureKeepsTheOldFile();
    void foldersAndRenames();
};

void TestSaveFile::failureKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("reason");
    QTest::newRow("disco pieno") << "full"
                                 << "il disco è pieno: liberare spazio e riprovare";
    // Also for root, whom a folder without write permission does not stop.
    QTest::newRow("sotto un file") << "underFile"
                                   << "una parte del percorso non è una cartella";
    QTest::newRow("cartella mancante") << "noFolder"
                                       << "il file o la cartella non esiste";
    QTest::newRow("è una cartella") << "folder"
                                    << "il nome indica una cartella, non un file";
    QTest::newRow("nome troppo lungo") << "longName"
                                       << "il nome del file o del percorso è troppo lungo: sceglierne uno più breve";
}

void TestSaveFile::failureKeepsTheOldFile()
{
    QFETCH(QString, where);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    // The old file is written and closed in its own scope before any save is tried.
    QString path = dir.filePath(QStringLiteral("lettere.bck"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("vecchio");
    }
    // Each row turns the target into a path that cannot be saved: below the old file, in a missing
    // folder, the folder itself, or a 300-character name, longer than the usual 255-byte limit for
    // one name.
    if (where == QLatin1String("underFile"))
        path += QStringLiteral("/nuovo.bck");
    else if (where == QLatin1String("noFolder"))
        path = dir.filePath(QStringLiteral("manca/nuovo.bck"));
    else if (where == QLatin1String("folder"))
        path = dir.path();
    else if (where == QLatin1String("longName"))
        path = dir.filePath(QString(300, QLatin1Char('a')));

    // Held by pointer so it exists only for the "full" row and is released right after the
    // attempt, before the old file is read back.
    std::unique_ptr<FullDisk> full;
    if (where == QLatin1String("full"))
        full = std::make_unique<FullDisk>(dir.path());
    SaveFile file(path);
    // The chain stops at the first step that fails, so the failure may come from open, writeAll or
    // commit depending on the row.
    const bool saved = file.open() && file.writeAll(QByteArray(100000, 'x')) && file.commit();
    full.reset();
    QVERIFY(!saved);
    QCOMPARE(file.reason(), reason);

    // The original name is used here because path has been changed for most rows.
    QFile old(dir.filePath(QStringLiteral("lettere.bck")));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("vecchio"));
    // No half-written file is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("lettere.bck")});
}

// Exercises makeFolder and renameFile, each of which reports its reason through the pointer.
void TestSaveFile::foldersAndRenames()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("file"));
    // An empty file, used both as an obstacle inside paths and as the source of a rename.
    QFile(file).open(QIODevice::WriteOnly);
    QString reason;

    // Missing parents are created: a/b/c is made in one call.
    QVERIFY(velmora::files::makeFolder(dir.filePath(QStringLiteral("a/b/c")), &reason));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("a/b/c"))).isDir());
    // mkdir itself would only say "exists" for a file in the way.
    QVERIFY(!velmora::files::makeFolder(file + QStringLiteral("/sotto/cartella"), &reason));
    QCOMPARE(reason, QStringLiteral("una parte del percorso non è una cartella"));
    // Asking for a folder where a file already is gives the same reason as a file in the middle of
    // the path.
    QVERIFY(!velmora::files::makeFolder(file, &reason));
    QCOMPARE(reason, QStringLiteral("una parte del percorso non è una cartella"));

    // A rename whose source does not exist gets the "does not exist" reason.
    QVERIFY(
        !velmora::files::renameFile(dir.filePath(QStringLiteral("manca")), dir.filePath(QStringLiteral("x")), &reason));
    QCOMPARE(reason, QStringLiteral("il file o la cartella non esiste"));
    QVERIFY(velmora::files::renameFile(file, dir.filePath(QStringLiteral("nuovo")), &reason));
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("nuovo"))));
}

QTEST_GUILESS_MAIN(TestSaveFile)
#include "SaveFileTest.moc"
