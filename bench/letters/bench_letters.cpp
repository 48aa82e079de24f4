// The working set at scale, and letter files of a million letters.
// Prints one figure per line as "name: value unit".
//
//   bench_letters [letters in the set] [letters in the file] [runs]
//   bench_letters --load FILE | --save FILE | --write FILE LETTERS full|batch
//
// Two kinds of letter: "batch", as batch creation makes them from the address
// book, and "full", every field filled (the largest a letter gets in practice).
//
// Each load and save of the file runs in a fresh child process, so that its
// peak resident memory is its own. The machine may be shared: processor time
// is printed beside wall time, with the load average at the start.
#include "letters/LetterFile.h"
#include "letters/WorkingSet.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <time.h>

using velmora::letters::LetterFile;
using velmora::letters::WorkingSet;
using velmora::table::FieldType;

namespace {

// A figure of /proc/self/status, in MB ("VmRSS", "VmHWM").
double statusMb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key)) + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

double cpuNow()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

QByteArray loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return "?";
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.mid(0, 3).join(' ');
}

// A letter file written directly, as the program saves one: Windows-1252, CR LF,
// texts of the usual lengths, varied per letter. `full`: every field filled;
// otherwise what batch creation takes from the address book (number, recipient,
// sender, the return receipt, the date), the rest empty.
bool writeLetterFile(const QString &path, int count, bool full)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    std::string out = WorkingSet::storedFieldNames().join(QLatin1Char('\t')).toStdString() + "\r\n";
    const QDate base(2024, 1, 1);
    char buf[1024];
    for (int i = 0; i < count; ++i) {
        const QByteArray date = base.addDays(i % 365).toString(QStringLiteral("dd/MM/yyyy")).toLatin1();
        const int n = full
            ? std::snprintf(
                buf, sizeof buf,
                "RR%09dIT\tSociet\xE0 Destinataria Numero %d S.r.l.\tVia Giuseppe Garibaldi\t%d/B\t%05d\t"
                "Citt\xE0 di Castello\tPG\tStudio Legale Rossi & Associati\tCorso Vittorio Emanuele II\t112\t00186\t"
                "Roma\tRM\t%s\tTrue\t%s\t%d,%02d\tTrue\tFalse\t%s\t%d,25\tGentile Sig. Mario Bianchi\t"
                "Pratica n. %d \x96 spese di 12,50 \x80 gi\xE0 anticipate\t%s\tRoma Centro 12\tItalia\tItalia\r\n",
                i, i, i % 300, 10000 + i % 89999, i % 2 == 0 ? "True" : "False", i % 3 == 0 ? "True" : "False",
                (i % 100000) / 100, (i % 100000) % 100, i % 5 == 0 ? "True" : "False", 1500 + i % 7, i,
                date.constData())
            : std::snprintf(
                buf, sizeof buf,
                "RR%09dIT\tRossi Mario %d\tVia Garibaldi\t%d\t%05d\tCitt\xE0 di Castello\tPG\t"
                "Studio Legale Bianchi\tCorso Italia\t112\t00186\tRoma\tRM\tFalse\tTrue\tFalse\t\tTrue\tFalse\tFalse\t"
                "\t\t\t%s\t\tItalia\tItalia\r\n",
                i, i, i % 300, 10000 + i % 89999, date.constData());
        out.append(buf, size_t(n));
        if (out.size() > (8u << 20)) {
            if (f.write(out.data(), qint64(out.size())) != qint64(out.size()))
                return false;
            out.clear();
        }
    }
    return f.write(out.data(), qint64(out.size())) == qint64(out.size()) && f.flush();
}

// Child: loads the file once and prints "wall cpu peak_mb letters".
int loadChild(const QString &path)
{
    const QLocale italian(QLocale::Italian, QLocale::Italy);
    WorkingSet set;
    set.open();
    QElapsedTimer wall;
    const double cpu0 = cpuNow();
    wall.start();
    const auto r = LetterFile::load(set, path, italian);
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    const double cpu = cpuNow() - cpu0;
    if (!r.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(r.error));
        return 1;
    }
    std::printf("%.3f %.3f %.1f %d\n", seconds, cpu, statusMb("VmHWM:"), r.letters);
    return 0;
}

// Child: loads the file, then saves the letters and prints "wall cpu letters
// peak_mb" (the peak of the whole process, the load included).
int saveChild(const QString &path)
{
    const QLocale italian(QLocale::Italian, QLocale::Italy);
    WorkingSet set;
    set.open();
    if (!LetterFile::load(set, path, italian).ok)
        return 1;
    QElapsedTimer wall;
    const double cpu0 = cpuNow();
    wall.start();
    const auto r = LetterFile::save(set, path + QStringLiteral(".salvato"), italian);
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    const double cpu = cpuNow() - cpu0;
    if (!r.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(r.error));
        return 1;
    }
    std::printf("%.3f %.3f %d %.1f\n", seconds, cpu, r.letters, statusMb("VmHWM:"));
    return 0;
}

// Runs this program as a child and gives its figures; empty when it failed.
std::vector<double> child(const char *mode, const QString &path)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode), path});
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "errore nel processo figlio: %s\n", p.readAllStandardError().constData());
        return {};
    }
    std::vector<double> figures;
    for (const QByteArray &word : p.readAllStandardOutput().simplified().split(' '))
        figures.push_back(word.toDouble());
    return figures;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void workingSet(int count)
{
    WorkingSet set;
    set.open();
    const auto &fields = WorkingSet::letterFields();

    // Realistic texts of about the usual lengths, varied per letter; made before
    // the clock starts so that only the working set is measured.
    constexpr int kVariants = 97;
    QVector<QVector<QVariant>> samples(fields.size());
    for (int f = 0; f < fields.size(); ++f) {
        for (int k = 0; k < kVariants; ++k) {
            switch (fields[f].type) {
            case FieldType::String:
                samples[f].append(
                    QStringLiteral("Via Giuseppe Garibaldi %1 Città %2").arg(f).arg(k).left(fields[f].size));
                break;
            case FieldType::Boolean:
                samples[f].append((k + f) % 2 == 0);
                break;
            case FieldType::Currency:
                samples[f].append(1234.5 + k);
                break;
            case FieldType::Date:
                samples[f].append(QDate(2026, 1, 1).addDays(k));
                break;
            default:
                samples[f].append(QVariant());
                break;
            }
        }
    }

    const double before = statusMb("VmRSS:");
    QElapsedTimer t;
    t.start();
    set.disableControls();
    for (int i = 0; i < count; ++i) {
        set.newLetter();
        for (int f = 1; f < fields.size(); ++f)
            set.setValue(f, samples[f][(i + f) % kVariants]);
        set.confirm();
    }
    set.enableControls();
    const double appendSec = double(t.elapsed()) / 1000.0;
    const double afterAppend = statusMb("VmRSS:");

    t.restart();
    qint64 chars = 0;
    const int dest = set.fieldIndex(QStringLiteral("Destinatario"));
    set.forEachLetter([&] { chars += set.value(dest).toString().size(); });
    const double walkSec = double(t.elapsed()) / 1000.0;

    t.restart();
    set.clearAll();
    const double emptySec = double(t.elapsed()) / 1000.0;

    std::printf("letters: %d count\n", count);
    std::printf("append_and_confirm: %.3f s\n", appendSec);
    std::printf("walk_all: %.3f s\n", walkSec);
    std::printf("empty: %.3f s\n", emptySec);
    std::printf("resident_after_append: %.1f MB\n", afterAppend);
    std::printf("working_set_growth: %.1f MB\n", afterAppend - before);
    std::printf("walk_checksum: %lld chars\n", static_cast<long long>(chars));
}

// Load and save of a letter file in fresh processes, each `runs` times: the
// load of the file, then a save of all of it and of a quarter, to show the save
// grows in step.
bool letterFile(const QTemporaryDir &dir, const char *shape, bool full, int count, int runs)
{
    const QString whole = dir.filePath(QStringLiteral("%1.bck").arg(QLatin1String(shape)));
    const QString quarter = dir.filePath(QStringLiteral("%1-quarto.bck").arg(QLatin1String(shape)));
    if (!writeLetterFile(whole, count, full) || !writeLetterFile(quarter, count / 4, full)) {
        std::fprintf(stderr, "errore: file di prova non scritto\n");
        return false;
    }
    std::printf("%s_load_average_at_start: %s\n", shape, loadAverage().constData());
    std::printf("%s_file_letters: %d count\n", shape, count);
    std::printf("%s_file_size: %.1f MB\n", shape, double(QFile(whole).size()) / 1e6);

    std::vector<double> walls, cpus;
    double peak = 0;
    for (int i = 0; i < runs; ++i) {
        const std::vector<double> f = child("--load", whole);
        if (f.size() != 4 || int(f[3]) != count)
            return false;
        walls.push_back(f[0]);
        cpus.push_back(f[1]);
        peak = std::max(peak, f[2]);
    }
    std::printf("%s_load_runs: %d count\n", shape, runs);
    std::printf("%s_load_wall_best: %.3f s\n", shape, *std::min_element(walls.begin(), walls.end()));
    std::printf("%s_load_wall_median: %.3f s\n", shape, median(walls));
    std::printf("%s_load_cpu_best: %.3f s\n", shape, *std::min_element(cpus.begin(), cpus.end()));
    std::printf("%s_load_cpu_median: %.3f s\n", shape, median(cpus));
    std::printf("%s_load_peak_resident: %.1f MB\n", shape, peak);

    // Best of the runs by processor time, as the load.
    auto bestSave = [&](const QString &path) {
        std::vector<double> best;
        for (int i = 0; i < runs; ++i) {
            const std::vector<double> f = child("--save", path);
            if (f.size() != 4)
                return std::vector<double>();
            if (best.empty() || f[1] < best[1])
                best = f;
        }
        return best;
    };
    const std::vector<double> small = bestSave(quarter);
    const std::vector<double> large = bestSave(whole);
    if (small.size() != 4 || large.size() != 4 || small[1] <= 0)
        return false;
    std::printf("%s_save_wall: %.3f s\n", shape, large[0]);
    std::printf("%s_save_cpu: %.3f s\n", shape, large[1]);
    std::printf("%s_load_and_save_peak_resident: %.1f MB\n", shape, large[3]);
    std::printf("%s_save_quarter_cpu: %.3f s\n", shape, small[1]);
    // About 4 when the save grows in step with the letters; 16 when quadratic.
    std::printf("%s_save_cpu_whole_over_quarter: %.2f x\n", shape, large[1] / small[1]);
    std::printf("%s_load_average_at_end: %s\n", shape, loadAverage().constData());
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--load") == 0)
        return loadChild(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && qstrcmp(argv[1], "--save") == 0)
        return saveChild(QString::fromLocal8Bit(argv[2]));
    // A file to profile the load with.
    if (argc == 5 && qstrcmp(argv[1], "--write") == 0)
        return writeLetterFile(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), qstrcmp(argv[4], "full") == 0) ? 0
                                                                                                                   : 1;

    const int setLetters = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    const int fileLetters = argc > 2 ? std::max(4, std::atoi(argv[2])) : 1000000;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    workingSet(setLetters);
    QTemporaryDir dir;
    if (!letterFile(dir, "batch", false, fileLetters, runs) || !letterFile(dir, "full", true, fileLetters, runs)) {
        std::fprintf(stderr, "errore: caricamento o salvataggio non riuscito\n");
        return 1;
    }
    return 0;
}
