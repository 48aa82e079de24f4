#include "app/InstanceGuard.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

using velmora::app::InstanceGuard;
using Outcome = InstanceGuard::Outcome;

// Who runs on a data folder: the first copy, a later copy handing over its files,
// a lock left by a killed copy, a copy that does not answer. The later copy claims
// from a thread of its own, as if it were another process.
class TestInstanceGuard : public QObject {
    Q_OBJECT

    // Claims the folder from another thread; the caller's thread keeps answering
    // (or not, with `answering` false: a hung copy).
    static Outcome claimElsewhere(const QString &folder, const QStringList &files, int waitMs, bool answering,
                                  QString *message = nullptr)
    {
        Outcome outcome = Outcome::First;
        std::unique_ptr<QThread> thread(QThread::create([&] {
            InstanceGuard later(folder);
            outcome = later.claim(files, waitMs);
            if (message)
                *message = later.unreachableMessage();
        }));
        thread->start();
        if (answering) {
            QDeadlineTimer deadline(waitMs + 5000);
            while (!thread->isFinished() && !deadline.hasExpired())
                QTest::qWait(10);
        }
        thread->wait();
        return outcome;
    }

private slots:
    void laterCopiesHandOverTheirFiles()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("dati"));
        InstanceGuard first(folder);
        QCOMPARE(first.claim({}), Outcome::First);
        QVERIFY(QFile::exists(first.lockPath()));
        QSignalSpy called(&first, &InstanceGuard::called);

        const QStringList files{QStringLiteral("/uffici/Forlì/lunedì.bck"), QStringLiteral("/tmp/b c.bck")};
        QCOMPARE(claimElsewhere(folder, files, 5000, true), Outcome::HandedOver);
        QCOMPARE(called.count(), 1);
        QVERIFY(first.hasCalls());
        QCOMPARE(first.takeFiles(), files);
        QVERIFY(!first.hasCalls());

        // Started again without files: still a call (the window comes to the front).
        QCOMPARE(claimElsewhere(folder + QStringLiteral("/."), {}, 5000, true), Outcome::HandedOver);
        QVERIFY(first.hasCalls());
        QVERIFY(first.takeFiles().isEmpty());

        // Another data folder is another copy's business.
        InstanceGuard elsewhere(dir.filePath(QStringLiteral("altri-dati")));
        QCOMPARE(elsewhere.claim({}), Outcome::First);
        QVERIFY(first.serverName() != elsewhere.serverName());
    }

    void folderIsFreeAfterTheFirstCopyEnds()
    {
        QTemporaryDir dir;
        {
            InstanceGuard first(dir.path());
            QCOMPARE(first.claim({}), Outcome::First);
        }
        InstanceGuard next(dir.path());
        QCOMPARE(next.claim({QStringLiteral("/tmp/a.bck")}), Outcome::First);
        QVERIFY(!next.hasCalls());
    }

    // A copy killed leaves its lock (and its socket) behind: the next copy runs.
    void lockOfAKilledCopyIsTakenOver()
    {
        QTemporaryDir dir;
        QProcess gone;
        gone.start(QStringLiteral("sleep"), {QStringLiteral("0")});
        QVERIFY(gone.waitForStarted());
        const qint64 pid = gone.processId();
        QVERIFY(gone.waitForFinished());
        {
            QFile lock(QDir(dir.path()).filePath(QStringLiteral("velmora.lock")));
            QVERIFY(lock.open(QIODevice::WriteOnly));
            lock.write(QStringLiteral("%1\n%2\n%3\n")
                           .arg(pid)
                           .arg(QCoreApplication::applicationName(), QSysInfo::machineHostName())
                           .toUtf8());
        }
        InstanceGuard next(dir.path());
        QCOMPARE(next.claim({}, 2000), Outcome::First);
        // And it answers later copies.
        QCOMPARE(claimElsewhere(dir.path(), {QStringLiteral("/tmp/x.bck")}, 5000, true), Outcome::HandedOver);
        QCOMPARE(next.takeFiles(), QStringList{QStringLiteral("/tmp/x.bck")});
    }

    // A running copy that does not answer keeps the folder: the later copy does not run.
    void hungCopyKeepsTheFolder()
    {
        QTemporaryDir dir;
        InstanceGuard first(dir.path());
        QCOMPARE(first.claim({}), Outcome::First);
        QString message;
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(claimElsewhere(dir.path(), {}, 1500, false, &message), Outcome::Unreachable);
        QVERIFY(timer.elapsed() >= 1400);
        QVERIFY2(message.contains(QStringLiteral("non risponde")), qPrintable(message));
        QVERIFY2(message.contains(QDir::toNativeSeparators(dir.path())), qPrintable(message));
    }
};

QTEST_GUILESS_MAIN(TestInstanceGuard)
#include "InstanceGuardTest.moc"
