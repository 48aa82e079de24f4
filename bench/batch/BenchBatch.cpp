// Batch creation on a large address book (100,000 entries, or the count given as the
// first argument): building the selection copy, "Seleziona (tutti)", and a creation pass
// with every entry ticked (one letter per entry appended, stored, and shown once).
// Memory is the growth of the process's resident size. Prints one figure per line.
#include "addressbook/AddressBook.h"
#include "batch/BatchCreation.h"
#include "batch/SelectionCopy.h"
#include "letters/WorkingSet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>

#include <ctime>
#include <unistd.h>

using namespace velmora;

namespace {

void fill(table::Table &book, int count)
{
    const QStringList surnames = {"Rossi", "Bianchi", "Verdi", "Esposito", "Romano",  "Colombo", "Ricci", "Marino",
                                  "Greco", "Bruno",   "Gallo", "Conti",    "De Luca", "Mancini", "Costa", "Giordano"};
    const QStringList cities = {"ROMA", "MILANO", "NAPOLI", "TORINO", "PARMA", "BUSSETO", "FORLÌ", "CANTÙ"};
    QRandomGenerator random(42);
    QVector<QByteArray> rows;
    rows.reserve(count);
    auto f = [&](const char *name) { return book.fieldIndex(QLatin1String(name)); };
    for (int i = 0; i < count; ++i) {
        QVector<QVariant> v(book.fieldCount());
        v[0] = i + 1;
        v[f("Numero")] = QStringLiteral("RA%1IT").arg(100000000 + i);
        v[f("Descrizione")] =
            surnames.at(random.bounded(surnames.size())) + QStringLiteral(" Mario ") + QString::number(i);
        v[f("Indirizzo")] = QStringLiteral("Via Garibaldi");
        v[f("NumeroCivico")] = QString::number(random.bounded(300));
        v[f("Citta")] = cities.at(random.bounded(cities.size()));
        v[f("Cap")] = QStringLiteral("43100");
        v[f("Provincia")] = QStringLiteral("PR");
        v[f("CodiceFiscale")] = QStringLiteral("RSSMRA80A01H501U");
        v[f("DescriSuCC")] = v[f("Descrizione")];
        v[f("Note")] = QStringLiteral("Sollecito di pagamento");
        v[f("ImportoEsecutore")] = double(random.bounded(10000)) / 100;
        rows.append(book.encodeRow(v));
    }
    book.setRows(rows);
    book.setLastAutoInc(count);
    book.open();
}

// Resident size of this process in bytes.
qint64 resident()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = statm.readAll().split(' ');
    return parts.size() > 1 ? parts.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// Wall time, and the processor time of this process: the machine may be busy with other
// work, and the processor time shows what the program itself spent.
struct Stopwatch {
    QElapsedTimer wall;
    std::clock_t cpu = 0;
    void restart()
    {
        wall.restart();
        cpu = std::clock();
    }
    void report(QTextStream &out, const char *name)
    {
        out << name << ": " << wall.nsecsElapsed() / 1e6 << " ms\n";
        out << name << "_cpu: " << double(std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC << " ms\n";
        out.flush();
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    QTextStream out(stdout);

    const qint64 start = resident();
    table::Table book(QStringLiteral("Clienti"), addressbook::AddressBook::clientiFields());
    fill(book, count);
    const qint64 bookBytes = resident() - start;
    book.first();

    batch::SelectionCopy copy;
    const qint64 beforeCopy = resident();
    Stopwatch t;
    t.restart();
    int reports = 0;
    copy.build(book, [&](int) { ++reports; });
    t.report(out, "copy_build");

    t.restart();
    copy.setTickOnShown(true);
    t.report(out, "select_all");
    const qint64 copyBytes = resident() - beforeCopy;
    out << "book_memory: " << bookBytes / (1024.0 * 1024.0) << " MiB\n";
    out << "copy_memory_after_select_all: " << copyBytes / (1024.0 * 1024.0) << " MiB\n";
    out << "copy_memory_ratio: " << double(copyBytes) / double(bookBytes) << " x\n";
    out.flush();

    letters::WorkingSet letters;
    letters.open();
    int resets = 0;
    QObject::connect(&letters, &table::Table::rowsReset, [&] { ++resets; });
    batch::BatchOptions options;
    options.ar = true;
    options.shippingDate = QDate(2026, 12, 14);
    options.postOffice = QStringLiteral("Parma Centro");
    options.amountFromBook = true;
    t.restart();
    const int made = batch::createLetters(book, copy, letters, options);
    t.report(out, "create_all_ticked");
    out << "letters_made: " << made << " letters\n";
    out << "working_set_refreshes: " << resets << " resets\n";
    return made == count ? 0 : 1;
}
