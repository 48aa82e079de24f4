// The address book on disk, with 100,000 entries (or the count given as the first
// argument), in a folder on the disk (the second argument, or a temporary folder), with
// 40 confirmations (or the third argument):
//  - "Conferma" of one changed entry, against a bare SQLite UPDATE in one transaction with
//    the same journal and sync, opening the file each time as the program does, and on a
//    connection kept open;
//  - the program's start to a visible main window, with an empty book and with the big
//    one, run alternately in the same run (the program folder copied beside the book).
// Prints one figure per line as "name: value unit".
#include "addressbook/AddressBook.h"
#include "table/SqliteTableFile.h"

#include "BookFill.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>

using namespace velmora;

namespace {

double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

double worst(const QVector<double> &v)
{
    return v.isEmpty() ? 0 : *std::max_element(v.begin(), v.end());
}

bool bareUpdate(sqlite3 *db, int number, const QByteArray &text)
{
    sqlite3_stmt *st = nullptr;
    bool ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, "UPDATE Clienti SET Descrizione = ?1 WHERE Codice = ?2", -1, &st, nullptr)
            == SQLITE_OK;
    if (ok) {
        sqlite3_bind_text(st, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 2, number);
        ok = sqlite3_step(st) == SQLITE_DONE;
    }
    sqlite3_finalize(st);
    return sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
}

sqlite3 *openBare(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    return db;
}

// A copy of the program folder (the executable linked, the files copied) with its own book.
bool programCopy(const QString &from, const QString &to, const QString &book)
{
    QDir().mkpath(to);
    for (const QString &name : QDir(from).entryList(QDir::Files)) {
        const QString source = QDir(from).filePath(name);
        const QString target = QDir(to).filePath(name);
        if (name == QLatin1String("Clienti.d"))
            continue;
        if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0
            && !QFile::copy(source, target))
            return false;
    }
    return QFile::copy(book, QDir(to).filePath(QStringLiteral("Clienti.d")));
}

// Milliseconds from starting the program to its word that the window is on screen.
double startToWindow(const QString &folder)
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VELMORA_NO_BOXES"), QStringLiteral("1"));
    env.insert(QStringLiteral("VELMORA_EXIT_WHEN_SHOWN"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), folder + QStringLiteral("/data"));
    program.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QDir(folder).filePath(QStringLiteral("velmora")), {});
    QByteArray said;
    while (!said.contains("finestra visibile")) {
        if (!program.waitForReadyRead(30000))
            return -1;
        said += program.readAll();
    }
    const double elapsed = clock.nsecsElapsed() / 1e6;
    program.waitForFinished(30000);
    return elapsed;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int count = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 100000;
    QTemporaryDir tmp(argc > 2 ? QString::fromLocal8Bit(argv[2]) + QStringLiteral("/bench-XXXXXX") : QString());
    const QString folder = tmp.path();
    const QString bookPath = QDir(folder).filePath(QStringLiteral("Clienti.d"));
    {
        table::Table book(QStringLiteral("Clienti"), addressbook::AddressBook::clientiFields());
        bench::fillBook(book, count);
        book.open();
        if (const table::TableError e = table::SqliteTableFile(bookPath).writeAll(book)) {
            out << e.message << "\n";
            return 1;
        }
    }
    out << "book_entries: " << count << " count\n";
    out << "book_size: " << QFileInfo(bookPath).size() / 1048576.0 << " MB\n";

    // "Conferma" of one entry.
    const int kRounds = argc > 3 ? QString::fromLatin1(argv[3]).toInt() : 40;
    QRandomGenerator random(7);
    QVector<double> confirm;
    {
        addressbook::AddressBook data(folder);
        if (const table::TableError e = data.DataModuleCreate()) {
            out << e.message << "\n";
            return 1;
        }
        table::Table &book = data.clienti();
        const int descrizione = book.fieldIndex(QStringLiteral("Descrizione"));
        for (int i = 0; i < kRounds; ++i) {
            book.moveTo(int(random.bounded(book.recordCount())));
            book.edit();
            book.setValue(descrizione, QStringLiteral("Cambiata %1").arg(i));
            QElapsedTimer clock;
            clock.start();
            if (!book.post() || data.writeAndCommit())
                return 1;
            confirm.append(clock.nsecsElapsed() / 1e6);
        }
    }
    QVector<double> bareOpening;
    QVector<double> bareOpen;
    {
        sqlite3 *kept = openBare(bookPath);
        for (int i = 0; i < kRounds; ++i) {
            const int number = int(random.bounded(count)) + 1;
            const QByteArray text = QStringLiteral("Nuda %1").arg(i).toUtf8();
            QElapsedTimer clock;
            clock.start();
            sqlite3 *db = openBare(bookPath);
            const bool ok = bareUpdate(db, number, text);
            sqlite3_close(db);
            bareOpening.append(clock.nsecsElapsed() / 1e6);
            clock.start();
            const bool ok2 = bareUpdate(kept, number + 1 > count ? 1 : number + 1, text);
            bareOpen.append(clock.nsecsElapsed() / 1e6);
            if (!ok || !ok2)
                return 1;
        }
        sqlite3_close(kept);
    }
    out << "confirm_one_of_" << count << "_median: " << median(confirm) << " ms\n";
    out << "confirm_one_of_" << count << "_worst: " << worst(confirm) << " ms\n";
    out << "bare_update_opening_file_median: " << median(bareOpening) << " ms\n";
    out << "bare_update_open_connection_median: " << median(bareOpen) << " ms\n";
    out << "confirm_vs_bare_update_opening_file: " << median(confirm) / median(bareOpening) << " ratio\n";
    out << "confirm_vs_bare_update_open_connection: " << median(confirm) / median(bareOpen) << " ratio\n";
    out.flush();

    // Start-up to a visible window, the empty book and the big one taking turns (left out
    // with BENCH_ONLY_CONFIRM set).
    if (qEnvironmentVariableIsSet("BENCH_ONLY_CONFIRM"))
        return 0;
    const QString programFolder = QStringLiteral(VELMORA_PROGRAM_DIR);
    const QString emptyBook = QDir(folder).filePath(QStringLiteral("vuoto.d"));
    if (addressbook::AddressBook::createEmptyFile(emptyBook))
        return 1;
    const QString emptyCopy = QDir(folder).filePath(QStringLiteral("programma-vuoto"));
    const QString bigCopy = QDir(folder).filePath(QStringLiteral("programma-grande"));
    if (!programCopy(programFolder, emptyCopy, emptyBook) || !programCopy(programFolder, bigCopy, bookPath)) {
        out << "program folder not copied\n";
        return 1;
    }
    QVector<double> emptyStart;
    QVector<double> bigStart;
    startToWindow(emptyCopy); // the first start warms the disk cache for both
    for (int i = 0; i < 7; ++i) {
        emptyStart.append(startToWindow(emptyCopy));
        bigStart.append(startToWindow(bigCopy));
    }
    if (emptyStart.contains(-1) || bigStart.contains(-1)) {
        out << "the program did not show its window\n";
        return 1;
    }
    out << "start_to_window_empty_book_median: " << median(emptyStart) << " ms\n";
    out << "start_to_window_" << count << "_median: " << median(bigStart) << " ms\n";
    out << "start_to_window_" << count << "_vs_empty: " << median(bigStart) / median(emptyStart) << " ratio\n";
    return 0;
}
