// The spreadsheet import into an empty address book, against its parts measured bare in the
// same run: the reader alone and a plain SQLite insert of the same rows (into a table of the
// address book's columns, and into one of the sheet's own columns); and how often the
// address-book window serves its event loop (the progress window's cancel button) meanwhile.
//   bench_import FILE.xls
#include "addressbook/AddressBook.h"
#include "addressbook/AnagraficaClienti.h"
#include "addressbook/ClientiImport.h"
#include "addressbook/ColumnPanel.h"
#include "spreadsheet/ColumnLetters.h"
#include "spreadsheet/WorkbookReader.h"
#include "ui/Prompts.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <cstdio>
#include <ctime>

using namespace velmora;
using addressbook::ClientiImport;
using addressbook::ImportColumn;
using addressbook::AddressBook;

namespace {

// The columns of the benchmark workbook, as a clerk would map them.
const QList<ImportColumn> kMapping = {
    {QStringLiteral("Numero"), QStringLiteral("A"), {}},
    {QStringLiteral("Descrizione"), QStringLiteral("C"), {}},
    {QStringLiteral("Indirizzo"), QStringLiteral("D"), {}},
    {QStringLiteral("NumeroCivico"), QStringLiteral("E"), {}},
    {QStringLiteral("Cap"), QStringLiteral("F"), {}},
    {QStringLiteral("Citta"), QStringLiteral("G"), {}},
    {QStringLiteral("Provincia"), QStringLiteral("H"), {}},
    {QStringLiteral("CodiceFiscale"), QStringLiteral("I"), {}},
    {QStringLiteral("DescriSuCC"), QStringLiteral("B"), {}},
    {QStringLiteral("Contatti"), QStringLiteral("J"), {}},
    {QStringLiteral("ImportoEsecutore"), QStringLiteral("K"), {}},
    {QStringLiteral("DescriSuCC1"), QStringLiteral("L"), {}},
    {QStringLiteral("Note"), QStringLiteral("M"), {}},
};

QString emptyBook(const QTemporaryDir &dir)
{
    table::Table t(QStringLiteral("Clienti"), AddressBook::clientiFields());
    if (table::SqliteTableFile(QDir(dir.path()).filePath(AddressBook::clientiFileName())).writeAll(t))
        qFatal("cannot write the book");
    return dir.path();
}

double threadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

struct Timing {
    double wall = 0; // seconds
    double cpu = 0; // processor seconds of this thread
};

// The two bare baselines a plain SQLite insert of the same rows can be measured on.
enum class BareTable {
    BookColumns, // a table of the address book's 91 columns, the 13 mapped bound, the others empty
    SheetColumns, // a table of the sheet's own 14 columns, every one bound
};

// The same rows inserted bare, in one transaction: what the import cannot do without.
Timing bareSqlite(const spreadsheet::Sheet &sheet, const QString &path, BareTable kind)
{
    QElapsedTimer t;
    t.start();
    const double cpuStart = threadSeconds();
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    QStringList columns;
    QStringList bound;
    QList<int> sheetColumns;
    if (kind == BareTable::BookColumns) {
        for (const table::FieldDef &f : AddressBook::clientiFields())
            columns.append(QLatin1Char('"') + f.name + QLatin1Char('"'));
        for (const ImportColumn &c : kMapping) {
            bound.append(QLatin1Char('"') + c.field + QLatin1Char('"'));
            sheetColumns.append(spreadsheet::columnFromLetters(c.letters) - 1);
        }
    } else {
        for (int c = 0; c < sheet.columnCount(); ++c) {
            columns.append(QStringLiteral("c%1").arg(c));
            sheetColumns.append(c);
        }
        bound = columns;
    }
    const QString create = QStringLiteral("CREATE TABLE t (") + columns.join(QStringLiteral(", ")) + QLatin1Char(')');
    const QString insert = QStringLiteral("INSERT INTO t (") + bound.join(QStringLiteral(", "))
        + QStringLiteral(") VALUES (?") + QStringLiteral(", ?").repeated(bound.size() - 1) + QLatin1Char(')');
    sqlite3_exec(db, create.toUtf8().constData(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, insert.toUtf8().constData(), -1, &st, nullptr);
    for (int r = 1; r < sheet.rowCount(); ++r) {
        for (int c = 0; c < sheetColumns.size(); ++c) {
            const spreadsheet::Cell cell = sheet.cell(r, sheetColumns[c]);
            if (cell.isNumber()) {
                sqlite3_bind_double(st, c + 1, cell.number());
            } else {
                const QByteArray text = cell.text().toUtf8();
                sqlite3_bind_text(st, c + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
        }
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return {t.nsecsElapsed() / 1e9, threadSeconds() - cpuStart};
}

// Answers Yes and gives the file to the window's dialog; the message goes nowhere.
class BenchPrompts : public ui::Prompts {
public:
    QString file;
    QString said;
    Answer confirm(QWidget *, const QString &, Stakes) override { return Answer::Yes; }
    Answer confirmWithCancel(QWidget *, const QString &) override { return Answer::Yes; }
    Answer okCancel(QWidget *, const QString &, Stakes) override { return Answer::Yes; }
    int choose(QWidget *, const QString &, const QStringList &, int defaultButton) override { return defaultButton; }
    void information(QWidget *, const QString &text) override { said = text; }
    void error(QWidget *, const QString &text) override { said = text; }
    QString openFileName(QWidget *, const QString &, const QString &, const QString &) override { return file; }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &, const QString &) override
    {
        return {};
    }
    void beep() override { }
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "Uso: bench_import FILE.xls\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);

    QElapsedTimer t;
    t.start();
    const auto workbook = spreadsheet::WorkbookReader::open(file);
    const double readSeconds = t.nsecsElapsed() / 1e9;
    if (!workbook)
        qFatal("cannot read the workbook");
    QTemporaryDir bareDir;
    const Timing bareBook =
        bareSqlite(workbook->sheet(0), bareDir.filePath(QStringLiteral("book.db")), BareTable::BookColumns);
    const Timing bareSheet =
        bareSqlite(workbook->sheet(0), bareDir.filePath(QStringLiteral("sheet.db")), BareTable::SheetColumns);

    QTemporaryDir dir;
    AddressBook data(emptyBook(dir));
    if (data.DataModuleCreate())
        qFatal("cannot open the book");
    t.start();
    const std::clock_t cpuStart = std::clock();
    const auto outcome = ClientiImport::importFile(data, file, kMapping, 2, false);
    const double importSeconds = t.nsecsElapsed() / 1e9;
    const double importCpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    if (!outcome.failure.isEmpty() || !outcome.writeError.isEmpty())
        qFatal("import failed");

    // The same steps one by one, to show where the time goes (processor time of this
    // thread: on a busy machine the wall clock mostly measures the others).
    {
        QTemporaryDir stepDir;
        AddressBook stepData(emptyBook(stepDir));
        if (stepData.DataModuleCreate())
            qFatal("cannot open the book");
        double mark = threadSeconds();
        const auto sheet = ClientiImport::readFirstSheet(file, nullptr);
        const double stepRead = threadSeconds() - mark;
        mark = threadSeconds();
        ClientiImport::run(stepData.clienti(), *sheet, kMapping, 2, {});
        const double stepConvert = threadSeconds() - mark;
        mark = threadSeconds();
        if (stepData.writeAndCommit())
            qFatal("cannot write the book");
        const double stepWrite = threadSeconds() - mark;
        const double steps = stepRead + stepConvert + stepWrite;
        std::printf("step_read_cpu_seconds: %.3f s\n", stepRead);
        std::printf("step_convert_cpu_seconds: %.3f s\n", stepConvert);
        std::printf("step_write_cpu_seconds: %.3f s\n", stepWrite);
        // Processor time of the steps against the reader's plus each bare insert's.
        std::printf("step_import_to_bare_book_columns_cpu_ratio: %.2f x\n", steps / (stepRead + bareBook.cpu));
        std::printf("step_import_to_bare_sheet_columns_cpu_ratio: %.2f x\n", steps / (stepRead + bareSheet.cpu));
    }

    std::printf("rows_imported: %d rows\n", outcome.result.added);
    std::printf("import_and_write_seconds: %.3f s\n", importSeconds);
    // On a shared, busy machine the wall time waits for the processor; this is the work itself.
    std::printf("import_and_write_cpu_seconds: %.3f s\n", importCpu);
    std::printf("bare_reader_seconds: %.3f s\n", readSeconds);
    // Bare insert into a table of the address book's 91 columns, the 13 mapped bound.
    std::printf("bare_sqlite_insert_book_columns_seconds: %.3f s\n", bareBook.wall);
    std::printf("bare_sqlite_insert_book_columns_cpu_seconds: %.3f s\n", bareBook.cpu);
    // Bare insert into a table of the sheet's own 14 columns, all bound.
    std::printf("bare_sqlite_insert_sheet_columns_seconds: %.3f s\n", bareSheet.wall);
    std::printf("bare_sqlite_insert_sheet_columns_cpu_seconds: %.3f s\n", bareSheet.cpu);
    // Wall clock of the import and write against the bare reader plus each bare insert.
    std::printf("import_to_bare_book_columns_ratio: %.2f x\n", importSeconds / (readSeconds + bareBook.wall));
    std::printf("import_to_bare_sheet_columns_ratio: %.2f x\n", importSeconds / (readSeconds + bareSheet.wall));

    // The window: a timer that would fire every 5 ms records the longest wait between firings.
    QTemporaryDir windowDir;
    AddressBook windowData(emptyBook(windowDir));
    if (windowData.DataModuleCreate())
        qFatal("cannot open the book");
    BenchPrompts prompts;
    prompts.file = file;
    ui::Prompts::install(&prompts);
    auto *window = new addressbook::TAnagaClienti(windowData, windowDir.path());
    window->show();
    for (int i = 0; i < kMapping.size(); ++i) {
        const QList<addressbook::ImportBox> &boxes = ClientiImport::boxes();
        for (int b = 0; b < boxes.size(); ++b) {
            if (boxes[b].field == kMapping[i].field)
                window->columnPanel()->box(b)->setText(kMapping[i].letters);
        }
    }
    QElapsedTimer gap;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (gap.isValid())
            longest = qMax(longest, gap.elapsed());
        gap.start();
    });
    tick.start();
    t.start();
    window->importMenu()->findChild<QAction *>(QStringLiteral("Importadatidaexcel1"))->trigger();
    const double windowSeconds = t.nsecsElapsed() / 1e9;
    tick.stop();
    std::printf("window_import_seconds: %.3f s\n", windowSeconds);
    std::printf("window_longest_event_loop_gap: %lld ms\n", longest);
    std::printf("window_rows_imported: %d rows\n", windowData.clienti().recordCount());
    window->close();
    ui::Prompts::install(nullptr);
    return 0;
}
