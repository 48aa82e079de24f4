// Reads a large delimited text file: time and peak memory of the reading process.
//   bench_csv [MEGABYTES]    (300 by default)
//   bench_csv --write FILE MEGABYTES, bench_csv --read FILE: one step alone
// Writes an address-book-like file of that size into a temporary folder, then reads it in a
// child process of its own, so that the figure is the reader's alone.
#include "spreadsheet/WorkbookReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <random>

#include <sys/resource.h>

using namespace velmora::spreadsheet;

namespace {

// Rows of nine fields, about 110 bytes each; some quoted, some with accents, a few with
// a separator or a line break inside quotes, some fields empty.
bool writeFile(const QString &path, qint64 megabytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const char *surnames[] = {"Rossi",  "Bianchi", "Esposito", "Colombo", "Ricci",
                              "Marino", "Greco",   "Bruno",    "Gallo",   "Conti"};
    const char *names[] = {"Mario",  "Giulia", "Niccolò", "Francesca", "Luca",
                           "Chiara", "Andrea", "Sofia",   "Paolo",     "Elena"};
    const char *streets[] = {"Via Roma", "Corso Garibaldi", "Piazza Università", "Viale Europa", "Via dei Mille"};
    const char *towns[] = {"Roma;RM", "Milano;MI", "Forlì;FC", "Napoli;NA", "Torino;TO", "Cantù;CO"};
    std::mt19937 random(42);
    const qint64 target = megabytes * 1024 * 1024;
    QByteArray buffer;
    buffer.reserve(1 << 21);
    buffer += "Codice;Nominativo;Indirizzo;CAP;Città;Provincia;Telefono;Email;Note\r\n";
    qint64 written = 0;
    char line[512];
    for (quint64 code = 1; written + buffer.size() < target; ++code) {
        const unsigned r = random();
        const char *surname = surnames[r % 10];
        const char *name = names[(r / 10) % 10];
        const char *note = "";
        switch ((r / 100) % 8) {
        case 0:
            note = "\"consegna al portiere; piano 2\"";
            break;
        case 1:
            note = "\"detto \"\"il Moro\"\"\r\nsecondo recapito\"";
            break;
        case 2:
            note = "cliente dal 1998";
            break;
        default:
            break;
        }
        const int n = std::snprintf(
            line, sizeof line, "%llu;\"%s %s\";%s %u;%05u;%s;+39 0%u %07u;%s.%s@esempio.it;%s\r\n",
            static_cast<unsigned long long>(code), surname, name, streets[(r / 1000) % 5], (r / 5000) % 200 + 1,
            (r / 7) % 98000 + 100, towns[(r / 3) % 6], (r / 11) % 90 + 10, (r / 13) % 10000000, name, surname, note);
        buffer.append(line, n);
        if (buffer.size() >= (1 << 20)) {
            if (file.write(buffer) != buffer.size())
                return false;
            written += buffer.size();
            buffer.clear();
        }
    }
    return file.write(buffer) == buffer.size() && file.flush();
}

// The child: reads the file, touches every cell, prints seconds and peak memory.
int readFile(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    ReadError error;
    const auto workbook = WorkbookReader::open(path, &error);
    if (!workbook) {
        QTextStream(stderr) << error.message() << "\n";
        return 1;
    }
    qint64 cells = 0;
    qint64 chars = 0;
    const Sheet sheet = workbook->sheet(0);
    for (int row = 0; row < sheet.rowCount(); ++row) {
        sheet.forEachCellInRow(row, [&](int, const Cell &cell) {
            ++cells;
            chars += cell.text().size();
        });
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const QString name = QStringLiteral("csv_%1mb").arg(qRound(QFile(path).size() / (1024.0 * 1024.0)));
    QTextStream out(stdout);
    out << name << "_read: " << QString::number(seconds, 'f', 2) << " s\n";
    // Processor time as well: on a busy machine the wall clock says little.
    const double cpu =
        usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    out << name << "_read_cpu: " << QString::number(cpu, 'f', 2) << " s\n";
    out << name << "_peak_rss: " << usage.ru_maxrss / 1024 << " MB\n";
    out << name << "_cells: " << cells << " cells\n";
    out << name << "_rows: " << sheet.rowCount() << " rows\n";
    Q_UNUSED(chars);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("--read"))
        return readFile(args.at(2));
    if (args.size() == 4 && args.at(1) == QLatin1String("--write"))
        return writeFile(args.at(2), args.at(3).toLongLong()) ? 0 : 1;

    const qint64 megabytes = args.size() > 1 ? args.at(1).toLongLong() : 300;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rubrica.csv"));
    QElapsedTimer timer;
    timer.start();
    if (megabytes <= 0 || !dir.isValid() || !writeFile(path, megabytes)) {
        QTextStream(stderr) << "Impossibile scrivere il file di prova\n";
        return 1;
    }
    QTextStream(stderr) << "file di " << QFile(path).size() / (1024 * 1024) << " MB scritto in "
                        << QString::number(timer.nsecsElapsed() / 1e9, 'f', 1) << " s\n";
    std::fflush(stderr);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(app.applicationFilePath(), {QStringLiteral("--read"), path});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit)
        return 1;
    return child.exitCode();
}
