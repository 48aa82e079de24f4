// Save and load of a large letter file, against merely reading the file's bytes
// and finding its line ends. Prints `name: value unit` lines.

#include "letters/LetterFile.h"
#include "letters/WorkingSet.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include <time.h>

using velmora::letters::LetterFile;
using velmora::letters::WorkingSet;

namespace {

// Letters and runs may be given on the command line, for profiling a smaller case.
int kLetters = 100000;
// Both values are read from the first and second arguments in main, and each is held to at least
// 1.
int kRuns = 3;

// Appends one letter per index and posts it, with values that vary with the index. Letter 7 gets
// "RR000000007IT", postal code 10007, 0.07 on the cheque, an insured value of 1500.25 (because 7 %
// 7 is 0) and the date 8 January 2024.
void fill(WorkingSet &set)
{
    const QDate base(2024, 1, 1);
    for (int i = 0; i < kLetters; ++i) {
        const QString n = QString::number(i);
        set.append();
        set.setValue("NumRaccomandata", QStringLiteral("RR%1IT").arg(i, 9, 10, QLatin1Char('0')));
        set.setValue("Destinatario", QStringLiteral("Società Destinataria Numero %1 S.r.l.").arg(n));
        set.setValue("Des_Indirizzo", QStringLiteral("Via Giuseppe Garibaldi"));
        set.setValue("Des_Numero", QStringLiteral("%1/B").arg(i % 300));
        set.setValue("Des_Cap", QStringLiteral("%1").arg(10000 + i % 89999));
        set.setValue("Des_Comune", QStringLiteral("Città di Castello"));
        set.setValue("Des_Provincia", QStringLiteral("PG"));
        set.setValue("Mittente", QStringLiteral("Studio Legale Rossi & Associati"));
        set.setValue("Mit_Indirizzo", QStringLiteral("Corso Vittorio Emanuele II"));
        set.setValue("Mit_Numero", QStringLiteral("112"));
        set.setValue("Mit_Cap", QStringLiteral("00186"));
        set.setValue("Mit_Comune", QStringLiteral("Roma"));
        set.setValue("Mit_Provincia", QStringLiteral("RM"));
        set.setValue("ViaAerea", i % 2 == 0);
        set.setValue("AR", true);
        set.setValue("Assegno", i % 3 == 0);
        set.setValue("AssegnoEuro", (i % 100000) / 100.0);
        set.setValue("Raccomandata", true);
        set.setValue("Pacco", false);
        set.setValue("Assicurata", i % 5 == 0);
        set.setValue("AssicurataEuro", 1500.25 + i % 7);
        set.setValue("GentileSig", QStringLiteral("Gentile Sig. Mario Bianchi"));
        set.setValue("Note", QStringLiteral("Pratica n. %1 – spese di 12,50 € già anticipate").arg(n));
        set.setValue("DataSpedizione", base.addDays(i % 365));
        set.setValue("UfficioPostale", QStringLiteral("Roma Centro 12"));
        set.setValue("Des_Nazione", QStringLiteral("Italia"));
        set.setValue("Mit_Nazione", QStringLiteral("Italia"));
        set.post();
    }
}

// Processor time of all the process's threads, in seconds.
double cpuNow()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Both fields start far above any real time, so the first run's figures replace them.
struct Timing {
    double wall = 1e9;
    double cpu = 1e9;
};

// Best of a few runs, by the wall clock and by the processor time (the latter
// stays meaningful on a machine busy with other work).
Timing best(const std::function<void()> &run)
{
    Timing t;
    // Wall time and processor time are each kept at their own minimum, so the two figures may come
    // from different runs.
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer wall;
        const double cpu0 = cpuNow();
        wall.start();
        run();
        t.wall = std::min(t.wall, wall.nsecsElapsed() / 1e9);
        t.cpu = std::min(t.cpu, cpuNow() - cpu0);
    }
    return t;
}

void print(const char *name, const Timing &t)
{
    std::printf("%s: %.3f s\n", name, t.wall);
    std::printf("%s_cpu: %.3f s\n", name, t.cpu);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // atoi gives 0 for text that is not a number, and the max turns that into 1.
    if (argc > 1)
        kLetters = std::max(1, std::atoi(argv[1]));
    if (argc > 2)
        kRuns = std::max(1, std::atoi(argv[2]));
    const QLocale italian(QLocale::Italian, QLocale::Italy);
    // The same Italian locale is made the default and is also handed to every save and load.
    QLocale::setDefault(italian);
    QTemporaryDir dir;
    const QString file = dir.filePath("lettere.bck");

    WorkingSet set;
    set.open();
    QElapsedTimer fillTimer;
    fillTimer.start();
    // Filling is timed once, not as the best of several runs.
    fill(set);
    const double fillSeconds = fillTimer.nsecsElapsed() / 1e9;

    bool ok = true;
    // The call comes first in each &&, so it always runs, and one failed run leaves ok false for
    // the rest of the program.
    const Timing save = best([&] { ok = LetterFile::save(set, file, italian).ok && ok; });

    // The least any load must do: read the bytes and find where each line ends.
    qsizetype lines = 0;
    // Each line end found counts as one line, and the final check expects one more line than there
    // are letters. If the file cannot be opened, lines stays 0 and that check fails.
    const Timing baseline = best([&] {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return;
        const QByteArray bytes = f.readAll();
        const char *p = bytes.constData();
        const char *end = p + bytes.size();
        qsizetype count = 0;
        while (p < end) {
            const void *lf = std::memchr(p, '\n', size_t(end - p));
            if (!lf)
                break;
            ++count;
            p = static_cast<const char *>(lf) + 1;
        }
        lines = count;
    });

    // The same two operations without the file, to tell the format's work from the disk's.
    QByteArray bytes;
    // The toBytes runs fill bytes, which the in-memory load then reads, so the load must come
    // after them. Each load starts with a fresh working set, so runs do not pile their letters on
    // one another.
    const Timing toBytes = best([&] { ok = LetterFile::toBytes(set, bytes, italian).ok && ok; });
    const Timing fromBytes = best([&] {
        WorkingSet back;
        back.open();
        ok = LetterFile::fromBytes(back, bytes, italian).ok && ok;
    });

    int loaded = 0;
    const Timing load = best([&] {
        WorkingSet back;
        back.open();
        const auto r = LetterFile::load(back, file, italian);
        ok = r.ok && ok;
        // The letter count of the last run is kept for the final check.
        loaded = r.letters;
    });

    // The same letters with LF alone at the end of each line, as an editor may leave them.
    const QString lfFile = dir.filePath("lettere-lf.bck");
    {
        QFile in(file);
        QFile out(lfFile);
        // The copy is made once, outside any timing, with every CR LF pair turned into LF.
        if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly))
            out.write(in.readAll().replace("\r\n", "\n"));
    }
    const Timing loadLf = best([&] {
        WorkingSet back;
        back.open();
        const auto r = LetterFile::load(back, lfFile, italian);
        // Here the letter count is checked inside the run itself.
        ok = r.ok && r.letters == kLetters && ok;
    });

    std::printf("letters: %d count\n", kLetters);
    std::printf("file_size: %.1f MB\n", QFileInfo(file).size() / 1e6);
    std::printf("fill_through_table: %.3f s\n", fillSeconds);
    print("save_100k", save);
    print("load_100k", load);
    print("load_100k_lf_only", loadLf);
    print("save_in_memory_100k", toBytes);
    print("load_in_memory_100k", fromBytes);
    print("baseline_read_find_line_ends", baseline);
    // This is the ratio of the two best wall times: a load of 1.80 s over a baseline of 0.06 s
    // prints 30.00 x.
    std::printf("load_over_baseline: %.2f x\n", load.wall / baseline.wall);
    std::printf("load_over_baseline_cpu: %.2f x\n", load.cpu / baseline.cpu);
    // A failed save or load, a wrong number of letters or a wrong number of line ends makes the
    // exit code 1.
    if (!ok || loaded != kLetters || lines != kLetters + 1) {
        std::fprintf(stderr, "errore: salvataggio o caricamento non riuscito\n");
        return 1;
    }
    return 0;
}
