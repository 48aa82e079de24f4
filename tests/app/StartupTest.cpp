/*
 * Runs the built program as a child process and checks its start-up from outside. For the
 * address-book cases, the executable is first copied into a fresh temporary folder, so the program
 * finds only the book the test put there, or none. A missing or unreadable book must end the run
 * normally with a non-zero code and a message on standard error. A valid book must keep the
 * program running. The help and version options must print to standard output and exit with 0 even
 * with every display variable removed.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Starts a copy of the program in a folder of its own (the program folder is the
// executable's folder) and checks what start-up does with the address book there.
class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void missingBookEndsStartUp_data();
    void missingBookEndsStartUp();
    void startsWithABook();
    void helpAndVersionWithoutADisplay_data();
    void helpAndVersionWithoutADisplay();

private:
    QString copyProgram(const QTemporaryDir &dir);
    QString m_program;
};

void StartupTest::init()
{
    // VELMORA_PROGRAM_DIR is a compile-time string literal, joined to the executable name by
    // literal concatenation; init fails every case early when the build left no program there.
    m_program = QStringLiteral(VELMORA_PROGRAM_DIR "/velmora");
    if (!QFile::exists(m_program))
        QFAIL("the program is not built");
}

// Returns an empty string when the copy fails, which callers check; QFile::copy does not overwrite
// an existing file, so each call needs a fresh folder.
QString StartupTest::copyProgram(const QTemporaryDir &dir)
{
    const QString copy = dir.filePath(QStringLiteral("velmora"));
    if (!QFile::copy(m_program, copy))
        return {};
    return copy;
}

void StartupTest::missingBookEndsStartUp_data()
{
    // A row with empty content writes no file, so the program meets a missing book rather than an
    // empty one.
    QTest::addColumn<QByteArray>("content"); // empty: no file
    QTest::addColumn<QString>("words");
    QTest::newRow("missing") << QByteArray() << "il file non esiste";
    QTest::newRow("not an address book") << QByteArray("non sono un archivio\n") << "non è un archivio valido";
}

void StartupTest::missingBookEndsStartUp()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, words);
    QTemporaryDir dir;
    const QString program = copyProgram(dir);
    QVERIFY(!program.isEmpty());
    // The book goes next to the copied executable, where the program looks for it.
    const QString book = dir.filePath(QStringLiteral("Clienti.d"));
    if (!content.isEmpty()) {
        QFile f(book);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_NO_BOXES"), QStringLiteral("1"));
    // The offscreen Qt platform lets the child start without a display; the failure is then read
    // from standard error only.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(program, {});
    // A start-up that hangs fails here after 30 seconds instead of blocking the whole run.
    QVERIFY(p.waitForFinished(30000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // A normal exit with a non-zero code tells a refusal apart from a crash.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY(p.exitCode() != 0);
    // The path is looked for in native separators, the form the message is expected to use.
    QVERIFY2(err.contains(QDir::toNativeSeparators(book)), qPrintable(err));
    QVERIFY2(err.contains(words), qPrintable(err));
    // The file is left as it was (or absent).
    QCOMPARE(QFile::exists(book), !content.isEmpty());
    if (!content.isEmpty()) {
        QFile f(book);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
    }
}

void StartupTest::startsWithABook()
{
    const QString built = QStringLiteral(VELMORA_PROGRAM_DIR "/Clienti.d");
    if (!QFile::exists(built))
        QFAIL("the build made no address book");
    QTemporaryDir dir;
    const QString program = copyProgram(dir);
    QVERIFY(!program.isEmpty());
    QVERIFY(QFile::copy(built, dir.filePath(QStringLiteral("Clienti.d"))));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_NO_BOXES"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(program, {});
    QVERIFY(p.waitForStarted());
    // Still running: start-up went past the address book.
    QVERIFY(!p.waitForFinished(1500));
    // Killing and then waiting reaps the child before the temporary folder is removed with the
    // copied executable in it.
    p.kill();
    p.waitForFinished();
}

// Asked on a terminal with no display at all, the program answers and ends.
void StartupTest::helpAndVersionWithoutADisplay_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("said");
    QTest::newRow("--help") << "--help"
                            << "Uso: velmora [FILE.bck]";
    // "-h" is checked against a different fragment of the help text than "--help", the line that
    // lists the version option.
    QTest::newRow("-h") << "-h"
                        << "-v, --version";
    // Only the prefix up to the major number is checked, so any later minor version still passes.
    QTest::newRow("--version") << "--version"
                               << "velmora 2.";
    QTest::newRow("-v") << "-v"
                        << "velmora 2.";
}

void StartupTest::helpAndVersionWithoutADisplay()
{
    QFETCH(QString, option);
    QFETCH(QString, said);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM all removed, no platform can show a
    // window, so these options must be answered before any GUI is needed.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    // The built program is run in place, not copied, since these options need no address book.
    p.start(m_program, {option});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(out.contains(said), qPrintable(out));
}

QTEST_GUILESS_MAIN(StartupTest)
#include "StartupTest.moc"
