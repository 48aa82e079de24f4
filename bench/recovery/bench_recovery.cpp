// Confirming a letter in a set of 10,000 with the recovery journal on: what the
// clerk waits for after "Conferma" (the letter stored, its record appended, the
// flush to disk asked for). Then a big journal (1,000,000 letters unless
// --letters N says otherwise) restored: the memory of the letters themselves
// (resident memory gained by a fresh process building the set), the restore's
// peak gain (in a fresh process that only restores) and the time it takes.
// The journals go to the folder given, or a temporary folder. Prints one
// figure per line as "name: value unit".
//
//   bench_recovery [--letters N] [folder]
#include "letters/WorkingSet.h"
#include "recovery/JournalReader.h"
#include "recovery/LetterJournal.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>

using velmora::letters::WorkingSet;
using velmora::recovery::JournalReader;
using velmora::recovery::LetterJournal;

static void typeLetter(WorkingSet &set, int i)
{
    set.newLetter();
    set.setValue(QStringLiteral("NumRaccomandata"), QStringLiteral("RR%1IT").arg(i, 9, 10, QLatin1Char('0')));
    set.setValue(QStringLiteral("Destinatario"), QStringLiteral("Studio Legale Associato Rossi Bianchi %1").arg(i));
    set.setValue(QStringLiteral("Des_Indirizzo"), QStringLiteral("Via Giuseppe Garibaldi"));
    set.setValue(QStringLiteral("Des_Numero"), QStringLiteral("%1").arg(i % 300));
    set.setValue(QStringLiteral("Des_Cap"), QStringLiteral("40121"));
    set.setValue(QStringLiteral("Des_Comune"), QStringLiteral("BOLOGNA"));
    set.setValue(QStringLiteral("Des_Provincia"), QStringLiteral("BO"));
    set.setValue(QStringLiteral("Mittente"), QStringLiteral("Condominio Le Querce"));
    set.setValue(QStringLiteral("Mit_Indirizzo"), QStringLiteral("Viale Europa"));
    set.setValue(QStringLiteral("AR"), true);
    set.setValue(QStringLiteral("AssegnoEuro"), 125.5);
    set.setValue(QStringLiteral("DataSpedizione"), QDate(2026, 12, 13));
    set.setValue(QStringLiteral("UfficioPostale"), QStringLiteral("Bologna Centro"));
}

static double percentile(QVector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.at(qMin(v.size() - 1, qsizetype(p * v.size())));
}

// A line of /proc/self/status, in MB.
static double statusMb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// Child: builds a set of `count` letters as the clerk types them, says how much resident
// memory it took, then journals it (attaching a journal to a filled set writes it whole).
static int writeBigJournal(int count, const QString &path)
{
    const double before = statusMb("VmRSS:");
    WorkingSet set;
    set.open();
    for (int i = 1; i <= count; ++i) {
        typeLetter(set, i);
        set.confirm();
    }
    const double after = statusMb("VmRSS:");
    qint64 rowBytes = 0;
    for (const QByteArray &row : set.rows())
        rowBytes += row.size();
    std::printf("letters %.1f\nrowbytes %.1f\n", after - before, rowBytes / 1048576.0);
    QElapsedTimer clock;
    clock.start();
    LetterJournal journal(path);
    if (!journal.attach(set))
        return 1;
    journal.waitForDisk();
    std::printf("write %.1f\n", clock.nsecsElapsed() / 1e6);
    return 0; // no clean exit: the journal stays
}

// Child: restores the journal as the program does at start, and nothing else.
static int restoreBigJournal(const QString &path)
{
    const double before = statusMb("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    const std::clock_t cpuStart = std::clock();
    WorkingSet set;
    velmora::recovery::JournalReader::restore(velmora::recovery::JournalReader::read(path), set);
    const double ms = clock.nsecsElapsed() / 1e6;
    const double cpuMs = double(std::clock() - cpuStart) * 1000.0 / CLOCKS_PER_SEC;
    std::printf("peak %.1f\ntime %.1f\ncpu %.1f\ncount %d\n", statusMb("VmHWM:") - before, ms, cpuMs,
                set.recordCount());
    return 0;
}

// Runs this program again with `arguments` and returns what it printed, a "name value" a line.
static QHash<QString, double> child(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), arguments);
    QHash<QString, double> figures;
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(arguments.join(QLatin1Char(' '))));
        return figures;
    }
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2)
            figures.insert(QString::fromLatin1(parts.at(0)), parts.at(1).toDouble());
    }
    return figures;
}

static void bigJournal(int count, const QString &folder)
{
    const QString path = folder + QStringLiteral("/recupero-grande.journal");
    const QHash<QString, double> written = child({QStringLiteral("--write-journal"), QString::number(count), path});
    const QHash<QString, double> restored = child({QStringLiteral("--restore-journal"), path});
    const QByteArray n = QByteArray::number(count);
    std::printf("journal_write_%s: %.1f ms\n", n.constData(), written.value(QStringLiteral("write")));
    std::printf("journal_size_%s: %.1f MB\n", n.constData(), QFileInfo(path).size() / 1048576.0);
    std::printf("letters_memory_%s: %.1f MB\n", n.constData(), written.value(QStringLiteral("letters")));
    std::printf("letters_row_bytes_%s: %.1f MB\n", n.constData(), written.value(QStringLiteral("rowbytes")));
    std::printf("recover_%s_peak: %.1f MB\n", n.constData(), restored.value(QStringLiteral("peak")));
    const double letters = written.value(QStringLiteral("letters"));
    std::printf("recover_%s_peak_ratio: %.2f x\n", n.constData(),
                letters > 0 ? restored.value(QStringLiteral("peak")) / letters : 0.0);
    std::printf("recover_%s: %.1f ms\n", n.constData(), restored.value(QStringLiteral("time")));
    std::printf("recover_%s_cpu: %.1f ms\n", n.constData(), restored.value(QStringLiteral("cpu")));
    std::printf("recovered_letters_%s: %d count\n", n.constData(), int(restored.value(QStringLiteral("count"))));
    QFile::remove(path);
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() == 3 && args.at(0) == QLatin1String("--write-journal"))
        return writeBigJournal(args.at(1).toInt(), args.at(2));
    if (args.size() == 2 && args.at(0) == QLatin1String("--restore-journal"))
        return restoreBigJournal(args.at(1));
    int bigCount = 1000000;
    if (args.size() >= 2 && args.at(0) == QLatin1String("--letters")) {
        bigCount = args.at(1).toInt();
        args = args.mid(2);
    }
    QTemporaryDir tmp;
    const QString folder = !args.isEmpty() ? args.first() : tmp.path();
    const QString path = folder + QStringLiteral("/recupero-bench.journal");
    constexpr int kSet = 10000;
    constexpr int kConfirms = 300;

    WorkingSet set;
    set.open();
    for (int i = 1; i <= kSet; ++i) {
        typeLetter(set, i);
        set.confirm();
    }

    QElapsedTimer clock;
    LetterJournal journal(path);
    clock.start();
    journal.attach(set);
    std::printf("journal_write_10000: %.1f ms\n", clock.nsecsElapsed() / 1e6);

    // The same confirmations without a journal, for comparison.
    WorkingSet bare;
    bare.open();
    for (int i = 1; i <= kSet; ++i) {
        typeLetter(bare, i);
        bare.confirm();
    }
    QVector<double> plain;
    for (int i = 0; i < kConfirms; ++i) {
        typeLetter(bare, kSet + i);
        clock.start();
        bare.confirm();
        plain.append(clock.nsecsElapsed() / 1e6);
    }

    QVector<double> journaled;
    for (int i = 0; i < kConfirms; ++i) {
        typeLetter(set, kSet + i);
        clock.start();
        set.confirm();
        journal.confirmed();
        journaled.append(clock.nsecsElapsed() / 1e6);
        QCoreApplication::processEvents();
    }
    // Editing a letter in the middle of the set and confirming it.
    QVector<double> edited;
    for (int i = 0; i < kConfirms; ++i) {
        set.moveTo((i * 37) % set.recordCount());
        set.edit();
        set.setValue(QStringLiteral("Note"), QStringLiteral("modifica %1").arg(i));
        clock.start();
        set.confirm();
        journal.confirmed();
        edited.append(clock.nsecsElapsed() / 1e6);
    }
    clock.start();
    journal.waitForDisk();
    std::printf("confirm_10000_plain_median: %.3f ms\n", percentile(plain, 0.5));
    std::printf("confirm_10000_journal_median: %.3f ms\n", percentile(journaled, 0.5));
    std::printf("confirm_10000_journal_p99: %.3f ms\n", percentile(journaled, 0.99));
    std::printf("confirm_10000_journal_max: %.3f ms\n", percentile(journaled, 1.0));
    std::printf("edit_confirm_10000_journal_median: %.3f ms\n", percentile(edited, 0.5));
    std::printf("edit_confirm_10000_journal_max: %.3f ms\n", percentile(edited, 1.0));
    std::printf("journal_rewrites: %d count\n", journal.rewrites());
    std::printf("journal_size: %.2f MB\n", QFileInfo(path).size() / 1048576.0);

    clock.start();
    const auto recovered = JournalReader::read(path);
    WorkingSet back;
    JournalReader::restore(recovered, back);
    std::printf("recover_10000: %.1f ms\n", clock.nsecsElapsed() / 1e6);
    std::printf("recovered_letters: %d count\n", back.recordCount());
    journal.finish();

    if (bigCount > 0)
        bigJournal(bigCount, folder);
    return 0;
}
