#include "KillScript.h"
#include "recovery/JournalReader.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using velmora::letters::WorkingSet;
using velmora::recovery::JournalReader;

class TestKill : public QObject {
    Q_OBJECT

private slots:
    // The child is killed at random moments while it types and confirms; each time
    // the journal must bring back exactly the letters of the last step it reported,
    // or of the one after it (done but killed before saying so).
    void everyKillRestoresTheConfirmedLetters()
    {
        QRandomGenerator random(20);
        for (int round = 0; round < 20; ++round) {
            QTemporaryDir dir;
            QVERIFY(dir.isValid());
            const QString path = dir.filePath(QStringLiteral("recupero.journal"));

            QProcess child;
            child.start(QStringLiteral(KILL_DRIVER), {path});
            QVERIFY(child.waitForStarted());
            QVERIFY(child.waitForReadyRead(10000));
            QTest::qWait(int(random.bounded(5, 400)));
            ::kill(pid_t(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished(10000));
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);

            // Only whole lines count: the text after the last line break is ignored.
            QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
            lines.removeLast();
            const int reported = lines.isEmpty() ? 0 : lines.last().toInt();
            QVERIFY(reported >= 1);

            const auto recovered = JournalReader::read(path);
            QVERIFY2(recovered.found && recovered.count() > 0, qPrintable(QString::number(round)));
            WorkingSet restored;
            JournalReader::restore(recovered, restored);

            WorkingSet expected;
            expected.open();
            for (int i = 1; i <= reported; ++i)
                killscript::step(expected, i);
            bool same = restored.rows() == expected.rows() && restored.lastAutoInc() == expected.lastAutoInc();
            if (!same) {
                killscript::step(expected, reported + 1);
                same = restored.rows() == expected.rows() && restored.lastAutoInc() == expected.lastAutoInc();
            }
            QVERIFY2(same,
                     qPrintable(QStringLiteral("round %1: step %2, %3 letters back, %4 bytes dropped")
                                    .arg(round)
                                    .arg(reported)
                                    .arg(restored.recordCount())
                                    .arg(recovered.droppedBytes)));
        }
    }
};

QTEST_GUILESS_MAIN(TestKill)
#include "KillTest.moc"
