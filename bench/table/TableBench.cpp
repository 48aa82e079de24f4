// The address book at office scale: 100,000 entries with the 22 fields the program
// uses filled in. Prints one figure per line as "name: value unit".
#include "addressbook/AddressBook.h"
#include "table/RowCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace velmora;
using addressbook::AddressBook;

namespace {

double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Wall time and processor time of one step: the machine may be busy with other work,
// and the processor time shows what the step itself costs.
struct Stopwatch {
    QElapsedTimer wall;
    double cpu0 = 0;
    void restart()
    {
        cpu0 = cpuMs();
        wall.restart();
    }
    double wallMs() const { return wall.nsecsElapsed() / 1e6; }
    double cpuElapsed() const { return cpuMs() - cpu0; }
};

const char *const kSurnames[] = {"Rossi",   "Russo",   "Ferrari",   "Esposito", "Bianchi",    "Romano",  "Colombo",
                                 "Ricci",   "Marino",  "Greco",     "Bruno",    "Gallo",      "Conti",   "De Luca",
                                 "Mancini", "Costa",   "Giordano",  "Rizzo",    "Lombardi",   "Moretti", "Barbieri",
                                 "Fontana", "Santoro", "Mariani",   "Rinaldi",  "Caruso",     "Ferrara", "Galli",
                                 "Martini", "Leone",   "Longo",     "Gentile",  "Martinelli", "Vitale",  "Lombardo",
                                 "Serra",   "Coppola", "De Santis", "D'Angelo", "Marchetti",  "Parisi",  "Villa",
                                 "Conte",   "Ferraro", "Ferri",     "Fabbri"};
const char *const kNames[] = {"Mario",     "Giuseppe", "Luca",     "Francesca", "Giulia", "Alessandro",
                              "Chiara",    "Marco",    "Sara",     "Andrea",    "Elena",  "Paolo",
                              "Anna",      "Giovanni", "Maria",    "Stefano",   "Laura",  "Roberto",
                              "Valentina", "Davide",   "Federica", "Nicolò",    "Matteo", "Ilaria"};
const char *const kCompanies[] = {"Srl",
                                  "S.p.A.",
                                  "S.n.c.",
                                  "& Figli",
                                  "Costruzioni Srl",
                                  "Studio Associato",
                                  "Immobiliare Srl",
                                  "Trasporti S.a.s.",
                                  "Commercialisti Associati"};
const char *const kStreets[] = {"Via Roma",
                                "Via Garibaldi",
                                "Corso Vittorio Emanuele II",
                                "Via Mazzini",
                                "Piazza della Repubblica",
                                "Via Dante Alighieri",
                                "Viale dei Mille",
                                "Via Cavour",
                                "Via XX Settembre",
                                "Via San Francesco d'Assisi",
                                "Largo Argentina",
                                "Via Manzoni"};
struct Town {
    const char *name, *cap, *prov;
};
const Town kTowns[] = {{"Roma", "00184", "RM"},    {"Milano", "20121", "MI"},
                       {"Napoli", "80133", "NA"},  {"Torino", "10121", "TO"},
                       {"Palermo", "90133", "PA"}, {"Genova", "16121", "GE"},
                       {"Bologna", "40121", "BO"}, {"Firenze", "50122", "FI"},
                       {"Forlì", "47121", "FC"},   {"Bari", "70121", "BA"},
                       {"Cantù", "22063", "CO"},   {"Sant'Agata di Militello", "98076", "ME"},
                       {"Verona", "37121", "VR"},  {"Città di Castello", "06012", "PG"},
                       {"Cagliari", "09124", "CA"}};
const char *const kCategories[] = {"CLIENTI", "FORNITORI", "ESECUTORI", "CONDOMINI", "ENTI", ""};

template <typename T, size_t N>
const T &pick(QRandomGenerator &r, const T (&a)[N])
{
    return a[r.bounded(int(N))];
}

QString digits(QRandomGenerator &r, int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s.append(QChar(u'0' + r.bounded(10)));
    return s;
}

QString fiscalCode(QRandomGenerator &r)
{
    QString s;
    for (int i = 0; i < 6; ++i)
        s.append(QChar(u'A' + r.bounded(26)));
    s += digits(r, 2) + QChar(u'A' + r.bounded(12)) + digits(r, 2) + QChar(u'A' + r.bounded(26)) + digits(r, 3)
        + QChar(u'A' + r.bounded(26));
    return s;
}

void fill(table::Table &t, int count)
{
    QRandomGenerator r(20090515);
    auto f = [&](const char *name) { return t.fieldIndex(QLatin1String(name)); };
    const int numero = f("Numero"), descr = f("Descrizione"), indirizzo = f("Indirizzo"), citta = f("Citta"),
              cap = f("Cap"), prov = f("Provincia"), tel = f("Telefono"), cell = f("Cellulare"), email = f("Email"),
              note = f("Note"), contatti = f("Contatti"), piva = f("PIva"), cf = f("CodiceFiscale"),
              attenzione = f("Attenzione"), dcc = f("DescriSuCC"), dcc1 = f("DescriSuCC1"), civico = f("NumeroCivico"),
              categoria = f("Categoria"), seleziona = f("Seleziona"), importo = f("ImportoEsecutore"),
              nazione = f("Des_Nazione");
    QVector<QByteArray> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        QVector<QVariant> v(t.fieldCount());
        const QString surname = QString::fromUtf8(pick(r, kSurnames));
        const QString person = QString::fromUtf8(pick(r, kNames)) + u' ' + surname;
        const bool company = r.bounded(4) == 0;
        const QString description = company ? surname + u' ' + QString::fromUtf8(pick(r, kCompanies))
                                            : surname + u' ' + QString::fromUtf8(pick(r, kNames));
        const Town &town = pick(r, kTowns);
        v[0] = i + 1;
        v[numero] = QStringLiteral("RA%1").arg(digits(r, 10));
        v[descr] = description;
        v[indirizzo] = QString::fromUtf8(pick(r, kStreets));
        v[citta] = QString::fromUtf8(town.name);
        v[cap] = QString::fromLatin1(town.cap);
        v[prov] = QString::fromLatin1(town.prov);
        v[tel] = QStringLiteral("0%1 %2").arg(digits(r, 2), digits(r, 6));
        v[cell] = QStringLiteral("3%1 %2").arg(digits(r, 2), digits(r, 7));
        v[email] = surname.toLower().remove(u' ').remove(u'\'') + QStringLiteral("@esempio.it");
        v[note] = r.bounded(3) == 0
            ? QStringLiteral("Consegna al portiere, citofono %1.\nPagamento a 30 giorni.").arg(surname)
            : QVariant();
        v[contatti] = person.left(20);
        v[piva] = company ? digits(r, 11) : QVariant();
        v[cf] = fiscalCode(r);
        v[attenzione] = person;
        v[dcc] = description.left(60);
        v[dcc1] = r.bounded(5) == 0 ? QStringLiteral("c/o ") + person : QVariant();
        v[civico] = QString::number(1 + r.bounded(250)) + (r.bounded(8) == 0 ? QStringLiteral("/A") : QString());
        v[categoria] = QString::fromUtf8(pick(r, kCategories));
        v[seleziona] = r.bounded(10) == 0;
        v[importo] = r.bounded(100000) / 100.0;
        v[nazione] = QStringLiteral("ITALIA");
        for (QVariant &x : v) {
            if (x.typeId() == QMetaType::QString && x.toString().isEmpty())
                x = QVariant();
        }
        rows.append(t.encodeRow(v));
    }
    t.setRows(rows);
    t.open();
}

long statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(strlen(key))).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// The same rows through a bare prepared statement: the values already extracted into
// a compact list of the cells that hold something, same table layout, same file
// settings, one transaction, the file synced at the end as our write does.
std::pair<double, double> bareInsert(const QString &path, const table::Table &t)
{
    const int n = t.fieldCount();
    struct Cell {
        int column;
        int kind; // 1 text, 2 integer, 3 real
        qint64 i;
        double d;
        size_t offset;
        int length;
    };
    std::string arena;
    std::vector<Cell> cells;
    std::vector<size_t> rowStart;
    for (int r = 0; r < t.recordCount(); ++r) {
        rowStart.push_back(cells.size());
        for (int f = 0; f < n; ++f) {
            const QVariant v = t.rowValue(r, f);
            if (!v.isValid())
                continue;
            Cell c{f + 1, 0, 0, 0.0, 0, 0};
            switch (t.field(f).type) {
            case table::FieldType::AutoInc:
            case table::FieldType::Integer:
            case table::FieldType::Boolean:
                c.kind = 2;
                c.i = v.toLongLong();
                break;
            case table::FieldType::Float:
            case table::FieldType::Currency:
                c.kind = 3;
                c.d = v.toDouble();
                break;
            default: {
                const QByteArray u = v.toString().toUtf8();
                c.kind = 1;
                c.offset = arena.size();
                c.length = int(u.size());
                arena.append(u.constData(), size_t(u.size()));
            }
            }
            cells.push_back(c);
        }
    }
    rowStart.push_back(cells.size());
    QString create = QStringLiteral("CREATE TABLE Clienti (");
    QString insert = QStringLiteral("INSERT INTO Clienti VALUES (");
    for (int f = 0; f < n; ++f) {
        create += (f ? QStringLiteral(", ") : QString()) + t.field(f).name + u' '
            + table::SqliteTableFile::columnType(t.field(f));
        insert += f ? QStringLiteral(", ?") : QStringLiteral("?");
    }
    create += u')';
    insert += u')';

    QFile::remove(path);
    Stopwatch timer;
    timer.restart();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA locking_mode = EXCLUSIVE", nullptr,
                 nullptr, nullptr);
    sqlite3_exec(db, create.toUtf8().constData(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, insert.toUtf8().constData(), -1, &st, nullptr);
    const char *text = arena.data();
    for (size_t r = 0; r + 1 < rowStart.size(); ++r) {
        sqlite3_clear_bindings(st);
        for (size_t k = rowStart[r]; k < rowStart[r + 1]; ++k) {
            const Cell &c = cells[k];
            switch (c.kind) {
            case 1:
                sqlite3_bind_text(st, c.column, text + c.offset, c.length, SQLITE_STATIC);
                break;
            case 2:
                sqlite3_bind_int64(st, c.column, c.i);
                break;
            default:
                sqlite3_bind_double(st, c.column, c.d);
                break;
            }
        }
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // Our write also makes the file durable before it replaces the old one.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    ::fsync(fd);
    ::close(fd);
    return {timer.wallMs(), timer.cpuElapsed()};
}

// The same rows through QtSql's SQLite driver, one transaction, a prepared query with
// positional values: what the write would cost through QtSql instead of libsqlite3.
std::pair<double, double> qtSqlInsert(const QString &path, const table::Table &t)
{
    const int n = t.fieldCount();
    QString create = QStringLiteral("CREATE TABLE Clienti (");
    QString insert = QStringLiteral("INSERT INTO Clienti VALUES (");
    for (int f = 0; f < n; ++f) {
        create += (f ? QStringLiteral(", ") : QString()) + t.field(f).name + u' '
            + table::SqliteTableFile::columnType(t.field(f));
        insert += f ? QStringLiteral(", ?") : QStringLiteral("?");
    }
    create += u')';
    insert += u')';
    QFile::remove(path);
    Stopwatch timer;
    timer.restart();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA journal_mode = OFF"));
        q.exec(QStringLiteral("PRAGMA synchronous = OFF"));
        q.exec(create);
        db.transaction();
        q.prepare(insert);
        for (int r = 0; r < t.recordCount(); ++r) {
            for (int f = 0; f < n; ++f)
                q.bindValue(f, t.rowValue(r, f));
            q.exec();
        }
        db.commit();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    return {timer.wallMs(), timer.cpuElapsed()};
}

void print(const char *name, double value, const char *unit)
{
    std::printf("%s: %.1f %s\n", name, value, unit);
    std::fflush(stdout);
}

void report(const char *name, const Stopwatch &t)
{
    const double wall = t.wallMs(), cpu = t.cpuElapsed();
    std::printf("%s: %.1f ms\n%s (processor): %.1f ms\n", name, wall, name, cpu);
    std::fflush(stdout);
}

} // namespace

// Measures in a process of its own, so the figures (memory above all) are those of a
// program that opened the address book, not of the one that made it.
int measure(const QString &folder, int count, bool openOnly)
{
    const long baseKb = statusKb("VmRSS:");
    AddressBook dm(folder);
    Stopwatch timer;
    timer.restart();
    if (const table::TableError e = dm.DataModuleCreate()) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message));
        return 1;
    }
    report("open", timer);
    if (openOnly)
        return 0;
    table::Table &c = dm.clienti();
    print("resident memory after open", statusKb("VmRSS:") / 1024.0, "MB");

    // Write after one change, best of three.
    double best = 1e12, bestCpu = 1e12;
    for (int round = 0; round < 3; ++round) {
        c.moveTo(count / 2);
        c.edit();
        c.setValue(QStringLiteral("Telefono"), QStringLiteral("06 %1").arg(round));
        timer.restart();
        if (const table::TableError e = dm.writeAndCommit()) {
            std::fprintf(stderr, "%s\n", qPrintable(e.message));
            return 1;
        }
        best = std::min(best, timer.wallMs());
        bestCpu = std::min(bestCpu, timer.cpuElapsed());
    }
    print("write after one change", best, "ms");
    print("write after one change (processor)", bestCpu, "ms");
    timer.restart();
    dm.write();
    report("write with nothing changed", timer);

    c.moveTo(12345);
    const int current = c.value(0).toInt();
    timer.restart();
    c.setOrder(QStringLiteral("Descrizione"));
    report("set order Descrizione", timer);
    if (c.value(0).toInt() != current)
        std::fprintf(stderr, "the current entry moved\n");
    timer.restart();
    c.setOrder(QStringLiteral("Citta"));
    report("set order Citta", timer);
    timer.restart();
    c.setOrder(QStringLiteral("ImportoEsecutore"));
    report("set order ImportoEsecutore", timer);
    c.moveTo(10);
    c.edit();
    c.setValue(QStringLiteral("Telefono"), QStringLiteral("06 999"));
    timer.restart();
    dm.writeAndCommit();
    report("write after one change, entries ordered by ImportoEsecutore", timer);

    timer.restart();
    c.duplicate();
    c.post();
    report("duplicate and store", timer);

    for (int i = 0; i < 100; ++i) {
        c.moveTo(i * 7);
        c.remove();
    }
    timer.restart();
    c.revert();
    report("revert (after 100 deletes and a duplicate)", timer);

    table::Table copy(QStringLiteral("Copia"), {});
    timer.restart();
    copy.copyFrom(c, [](int) {});
    copy.renameField(QStringLiteral("Seleziona"), QStringLiteral("Selezione"));
    copy.open();
    report("selection copy with rename", timer);
    copy.setFilter(QStringLiteral("Selezione = true"));
    timer.restart();
    copy.setFiltered(true);
    int ticked = 0;
    for (copy.first(); !copy.eof(); copy.next())
        ++ticked;
    report("filtered walk (Selezione = true)", timer);
    timer.restart();
    int found = 0;
    for (int k = 1; k <= count; k += 10)
        found += c.locate(QStringLiteral("Codice"), k) ? 1 : 0;
    report("locate by Codice, 10000 times", timer);

    print("resident memory", statusKb("VmRSS:") / 1024.0, "MB");
    print("peak resident memory", statusKb("VmHWM:") / 1024.0, "MB");
    print("resident memory before open", baseKb / 1024.0, "MB");

    // Last, as its own copy of the values is large; the rows in the order our write uses.
    c.setOrder(QStringLiteral("Codice"));
    double bare = 1e12, bareCpu = 1e12;
    for (int round = 0; round < 3; ++round) {
        const auto [wall, cpu] = bareInsert(QDir(folder).filePath(QStringLiteral("bare.db")), c);
        bare = std::min(bare, wall);
        bareCpu = std::min(bareCpu, cpu);
    }
    print("bare prepared insert of the same rows", bare, "ms");
    print("bare prepared insert of the same rows (processor)", bareCpu, "ms");
    std::printf("write / bare insert: %.2f ratio\n", best / bare);
    std::printf("write / bare insert (processor): %.2f ratio\n", bestCpu / bareCpu);
    const auto [qtWall, qtCpu] = qtSqlInsert(QDir(folder).filePath(QStringLiteral("qtsql.db")), c);
    print("QtSql prepared insert of the same rows", qtWall, "ms");
    print("QtSql prepared insert of the same rows (processor)", qtCpu, "ms");
    return ticked >= 0 && found > 0 ? 0 : 1;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // bench_table [count]            makes the address book, then measures it in a child
    // bench_table --measure dir count [--open-only]
    if (args.value(1) == QLatin1String("--measure"))
        return measure(args.value(2), args.value(3).toInt(), args.value(4) == QLatin1String("--open-only"));

    const int count = args.size() > 1 ? args.at(1).toInt() : 100000;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    {
        table::Table seed(QStringLiteral("Clienti"), AddressBook::clientiFields());
        fill(seed, count);
        if (const table::TableError e =
                table::SqliteTableFile(dir.filePath(QStringLiteral("Clienti.d"))).writeAll(seed)) {
            std::fprintf(stderr, "%s\n", qPrintable(e.message));
            return 1;
        }
    }
    std::printf("entries: %d count\n", count);
    print("file size", QFileInfo(dir.filePath(QStringLiteral("Clienti.d"))).size() / 1048576.0, "MB");
    std::fflush(stdout);
    if (qEnvironmentVariableIsSet("BENCH_TABLE_KEEP"))
        std::printf("folder: %s\n", qPrintable(dir.path())), dir.setAutoRemove(false);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--measure"), dir.path(), QString::number(count)});
    child.waitForFinished(-1);
    return child.exitCode();
}
