#include "common/RealKeys.h"
#include "letters/LetterFile.h"
#include "letters/WorkingSet.h"
#include "recovery/JournalReader.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <csignal>

using velmora::letters::LetterFile;
using velmora::letters::WorkingSet;
using velmora::recovery::JournalReader;

namespace {

const QString kTitle = QStringLiteral("Programma per la stampa delle Raccomandate");

QString xdotool(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    if (!p.waitForFinished(10000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The main windows of the program shown on the screen, whatever copy they belong to.
QStringList programWindows()
{
    const QString found = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                   QStringLiteral("^%1").arg(kTitle)}); // the file and the unsaved mark may follow
    return found.isEmpty() ? QStringList() : found.split(QLatin1Char('\n'));
}

qint64 pidOfWindow(const QString &window)
{
    return xdotool({QStringLiteral("getwindowpid"), window}).toLongLong();
}

} // namespace

// Two real copies of the program on one data folder: the later one hands its file to
// the running one and ends; a hung one keeps the folder; a copy killed while a letter
// is typed gives the letter back at the next start.
class TestRunningCopy : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_program;
    QList<QProcess *> m_started;

    QString journalPath() const { return m_dir->filePath(QStringLiteral("recupero.journal")); }

    QProcess *start(const QStringList &arguments, bool noBoxes = false, const QString &workingFolder = {})
    {
        auto *p = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir->filePath(QStringLiteral("share")));
        if (noBoxes)
            env.insert(QStringLiteral("VELMORA_NO_BOXES"), QStringLiteral("1"));
        p->setProcessEnvironment(env);
        if (!workingFolder.isEmpty())
            p->setWorkingDirectory(workingFolder);
        p->start(m_program, arguments);
        m_started.append(p);
        p->waitForStarted();
        return p;
    }

    // The window of a copy, once it shows.
    static QString windowOf(QProcess *p)
    {
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && p->state() == QProcess::Running) {
            for (const QString &w : programWindows()) {
                if (pidOfWindow(w) == p->processId())
                    return w;
            }
            QTest::qWait(100);
        }
        return {};
    }

    static void killHard(QProcess *p)
    {
        ::kill(pid_t(p->processId()), SIGKILL);
        p->waitForFinished(10000);
    }

private slots:
    void init()
    {
        // A copy of the program in a folder of its own: that folder is its data folder.
        m_dir = std::make_unique<QTemporaryDir>();
        m_program = m_dir->filePath(QStringLiteral("velmora"));
        QVERIFY(QFile::copy(QStringLiteral(VELMORA_PROGRAM_DIR "/velmora"), m_program));
        QVERIFY(QFile::copy(QStringLiteral(VELMORA_PROGRAM_DIR "/Clienti.d"),
                            m_dir->filePath(QStringLiteral("Clienti.d"))));
    }

    void cleanup()
    {
        for (QProcess *p : std::as_const(m_started)) {
            if (p->state() != QProcess::NotRunning) {
                ::kill(pid_t(p->processId()), SIGCONT);
                killHard(p);
            }
        }
        qDeleteAll(m_started);
        m_started.clear();
        m_dir.reset();
    }

    void laterCopyHandsItsFileToTheRunningOne()
    {
        // A file of three letters, named relative to where the later copy is started.
        const QString office = m_dir->filePath(QStringLiteral("ufficio"));
        QVERIFY(QDir().mkpath(office));
        {
            WorkingSet set;
            set.open();
            for (const char *name : {"ROSSI MARIO", "BIANCHI ANNA", "VERDI LUCA"}) {
                set.newLetter();
                set.setValue(QStringLiteral("Destinatario"), QString::fromLatin1(name));
                QVERIFY(set.confirm());
            }
            QVERIFY(LetterFile::save(set, QDir(office).filePath(QStringLiteral("lunedì.bck"))).ok);
        }

        QProcess *first = start({});
        const QString window = windowOf(first);
        QVERIFY2(!window.isEmpty(), first->readAllStandardError().constData());

        // The clerk is in another window and the program is minimized.
        QWidget elsewhere;
        elsewhere.setWindowTitle(QStringLiteral("Un altro programma"));
        elsewhere.resize(400, 300);
        elsewhere.show();
        elsewhere.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        xdotool({QStringLiteral("windowminimize"), QStringLiteral("--sync"), window});
        QTRY_VERIFY_WITH_TIMEOUT(programWindows().isEmpty(), 5000);

        QProcess *later = start({QStringLiteral("lunedì.bck")}, false, office);
        QVERIFY(later->waitForFinished(20000));
        QCOMPARE(later->exitStatus(), QProcess::NormalExit);
        QCOMPARE(later->exitCode(), 0);

        // The running copy is back in front, alone, with the letters of the file (as
        // loaded: nothing unsaved).
        QTRY_COMPARE_WITH_TIMEOUT(programWindows(), QStringList{window}, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(pidOfWindow(xdotool({QStringLiteral("getactivewindow")})), first->processId(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(JournalReader::read(journalPath()).count(), 3, 10000);
        QCOMPARE(JournalReader::read(journalPath()).unsaved, 0);
        QCOMPARE(JournalReader::read(journalPath()).value(1, QStringLiteral("Destinatario")).toString(),
                 QStringLiteral("BIANCHI ANNA"));
        QCOMPARE(first->state(), QProcess::Running);

        // A running copy that does not answer: the later copy says so and does not open.
        ::kill(pid_t(first->processId()), SIGSTOP);
        QProcess *blocked = start({}, true);
        QVERIFY(blocked->waitForFinished(30000));
        const QString said = QString::fromUtf8(blocked->readAllStandardError());
        ::kill(pid_t(first->processId()), SIGCONT);
        QCOMPARE(blocked->exitStatus(), QProcess::NormalExit);
        QCOMPARE(blocked->exitCode(), 1);
        QVERIFY2(said.contains(QStringLiteral("è già aperto")) && said.contains(QStringLiteral("non risponde")),
                 qPrintable(said));
        QCOMPARE(programWindows(), QStringList{window});
    }

    // The program killed while a letter is typed (the text still in its box): the next
    // start offers it back, counted as the one unsaved letter, and has it being typed.
    void letterTypedWhenKilledComesBack()
    {
        QProcess *first = start({});
        const QString window = windowOf(first);
        QVERIFY2(!window.isEmpty(), first->readAllStandardError().constData());
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        QTRY_COMPARE_WITH_TIMEOUT(xdotool({QStringLiteral("getactivewindow")}), window, 5000);
        QVERIFY(realkeys::press({QStringLiteral("ctrl+n")}));
        QVERIFY(realkeys::type(QStringLiteral("RR123456789IT")));

        const auto typed = [this] {
            const auto found = JournalReader::read(journalPath());
            return found.hasPending() ? found.pending.value(1).toString() : QString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(typed(), QStringLiteral("RR123456789IT"), 5000);
        killHard(first);

        QProcess *next = start({}, true);
        QVERIFY(!windowOf(next).isEmpty());
        // What the program says reaches the pipe in its own time: gather it until the line is there.
        QString said;
        const auto heard = [&] {
            said += QString::fromUtf8(next->readAllStandardError());
            return said.contains(QStringLiteral("sono state ritrovate 1 raccomandate non salvate"));
        };
        QTRY_VERIFY_WITH_TIMEOUT(heard(), 10000);
        // Taken back (the question left unanswered restores): it is the letter being typed again.
        QTRY_COMPARE_WITH_TIMEOUT(typed(), QStringLiteral("RR123456789IT"), 5000);
        QCOMPARE(JournalReader::read(journalPath()).count(), 0);
    }
};

QTEST_MAIN(TestRunningCopy)
#include "RunningCopyDesktopTest.moc"
