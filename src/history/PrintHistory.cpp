/*
 * Keeps a SQLite file of past prints: one stampe row per print, with its template content, hash
 * and page set-up, and one lettere row per letter, holding the recipient, the registered number
 * and every field as compact JSON. open() creates the folder and the tables and drops old prints.
 * record() opens on demand and writes a print and its letters in one transaction, which is rolled
 * back on any failure. prints() and letters() read them back for the history window, and printed()
 * is the PrintSink entry that turns a finished PrintJob into a record. Statement and Connection
 * hold the SQLite handles, and every failure becomes an Italian message built from the engine's
 * code and errno.
 */
#include "history/PrintHistory.h"

#include "files/DiskOps.h"
#include "files/InputFile.h"
#include "files/SystemReason.h"
#include "letters/WorkingSet.h"
#include "printing/PrintJob.h"
#include "report/model/ReportPage.h"
#include "table/RowCodec.h"
#include "table/SqliteReason.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <sqlite3.h>

#include <cerrno>
#include <utility>

namespace velmora::history {

using letters::WorkingSet;
using table::FieldType;

namespace {

// open() runs these in order, each on its own, and IF NOT EXISTS lets every open repeat them on an
// existing file. Deleting a print removes its letters through ON DELETE CASCADE, which SQLite
// applies only while foreign keys are on. The index on data_ora serves both the purge by age and
// the newest-first list.
const char *kSchema[] = {
    "CREATE TABLE IF NOT EXISTS stampe ("
    " id INTEGER PRIMARY KEY,"
    " data_ora TEXT NOT NULL,"
    " documento INTEGER NOT NULL,"
    " modello TEXT NOT NULL,"
    " modello_hash TEXT NOT NULL,"
    " modello_contenuto BLOB,"
    " stampante TEXT NOT NULL,"
    " carta_larghezza REAL, carta_altezza REAL, orizzontale INTEGER,"
    " margine_sinistro REAL, margine_destro REAL, margine_alto REAL, margine_basso REAL,"
    " lettere INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS lettere ("
    " stampa INTEGER NOT NULL REFERENCES stampe(id) ON DELETE CASCADE,"
    " posizione INTEGER NOT NULL,"
    " destinatario TEXT,"
    " num_raccomandata TEXT,"
    " campi TEXT NOT NULL,"
    " PRIMARY KEY (stampa, posizione))",
    "CREATE INDEX IF NOT EXISTS stampe_data ON stampe(data_ora)",
};

// One prepared statement, finalized when it goes out of scope. Values are bound
// by position from 1, as the schema's columns take them.
class Statement {
public:
    // The result code is kept rather than checked here: a failed prepare leaves m_stmt null,
    // finalizing a null statement does nothing, and callers test prepared() before stepping.
    Statement(sqlite3 *db, const char *sql) { m_code = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool prepared() const { return m_code == SQLITE_OK; }
    // An empty text is bound as '' (the columns are NOT NULL); an empty blob as NULL.
    void bind(int at, const QString &text)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the local UTF-8 buffer may go away as
        // soon as bind returns.
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(m_stmt, at, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    void bindBlob(int at, const QByteArray &bytes)
    {
        if (bytes.isEmpty())
            sqlite3_bind_null(m_stmt, at);
        else
            sqlite3_bind_blob(m_stmt, at, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    void bind(int at, double value) { sqlite3_bind_double(m_stmt, at, value); }
    void bind(int at, qint64 value) { sqlite3_bind_int64(m_stmt, at, value); }
    void bind(int at, int value) { sqlite3_bind_int(m_stmt, at, value); }
    // SQLITE_ROW, SQLITE_DONE or the failure's code.
    int step() { return sqlite3_step(m_stmt); }
    // Needed before rebinding a statement that has already stepped; clearing the bindings also
    // keeps a value of the previous letter from surviving into the next.
    void reset()
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }

    // Reads with the byte length, so a NULL column gives an empty string.
    QString text(int column) const
    {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column)),
                                 sqlite3_column_bytes(m_stmt, column));
    }
    QByteArray blob(int column) const
    {
        const void *data = sqlite3_column_blob(m_stmt, column);
        // A NULL column, which is what bindBlob writes for empty content, comes back as an empty
        // array.
        return data ? QByteArray(static_cast<const char *>(data), sqlite3_column_bytes(m_stmt, column)) : QByteArray();
    }
    qint64 integer(int column) const { return sqlite3_column_int64(m_stmt, column); }
    double real(int column) const { return sqlite3_column_double(m_stmt, column); }

private:
    sqlite3_stmt *m_stmt = nullptr;
    int m_code = SQLITE_ERROR;
};

// Builds the message that every write failure returns: the path in the platform's separators, the
// reason, and a note that the print goes on unrecorded.
QString failure(const QString &path, const QString &why)
{
    return QStringLiteral("Impossibile scrivere lo storico delle stampe %1: %2.\nLa stampa prosegue, ma non viene "
                          "registrata.")
        .arg(QDir::toNativeSeparators(path), why);
}

// Pairs value i with letterFields()[i] and stops at the shorter of the two lists. Null values are
// left out, so fromJson brings them back as null. Dates go out as ISO text (yyyy-MM-dd), booleans
// and numbers as JSON types, and anything else as a string.
QJsonObject toJson(const PrintedLetter &values)
{
    const auto &fields = WorkingSet::letterFields();
    QJsonObject o;
    for (qsizetype i = 0; i < fields.size() && i < values.size(); ++i) {
        const QVariant &v = values.at(i);
        if (v.isNull())
            continue;
        switch (fields.at(i).type) {
        case FieldType::Date:
            o.insert(fields.at(i).name, v.toDate().toString(Qt::ISODate));
            break;
        case FieldType::Boolean:
            o.insert(fields.at(i).name, v.toBool());
            break;
        case FieldType::Currency:
        case FieldType::Float:
            o.insert(fields.at(i).name, v.toDouble());
            break;
        case FieldType::AutoInc:
        case FieldType::Integer:
            o.insert(fields.at(i).name, v.toInt());
            break;
        default:
            o.insert(fields.at(i).name, v.toString());
        }
    }
    return o;
}

// The inverse of toJson. The result always has one slot per letter field, and a key that is
// missing or null leaves its slot a null QVariant, so an object lacking some fields still loads at
// full length.
PrintedLetter fromJson(const QJsonObject &o)
{
    const auto &fields = WorkingSet::letterFields();
    PrintedLetter values(fields.size());
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QJsonValue j = o.value(fields.at(i).name);
        if (j.isUndefined() || j.isNull())
            continue;
        switch (fields.at(i).type) {
        case FieldType::Date:
            values[i] = QDate::fromString(j.toString(), Qt::ISODate);
            break;
        case FieldType::Boolean:
            values[i] = j.toBool();
            break;
        case FieldType::Currency:
        case FieldType::Float:
            values[i] = j.toDouble();
            break;
        case FieldType::AutoInc:
        case FieldType::Integer:
            values[i] = j.toInt();
            break;
        default:
            values[i] = j.toString();
        }
    }
    return values;
}

} // namespace

// The hash is taken from the content given, so an empty content still gets the hash of zero bytes;
// the content is kept whole for a reprint.
void PrintEntry::setTemplate(const QString &path, const QByteArray &content)
{
    templatePath = path;
    templateContent = content;
    templateHash = QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
}

// Copies the sizes and margins as they are; applyPageSetup writes the same fields back, so the
// pair round-trips a page.
void PrintEntry::setPageSetup(const report::ReportPage &page)
{
    paperWidth = page.paperWidth;
    paperHeight = page.paperHeight;
    landscape = page.orientation == report::ReportPage::Orientation::Landscape;
    leftMargin = page.leftMargin;
    rightMargin = page.rightMargin;
    topMargin = page.topMargin;
    bottomMargin = page.bottomMargin;
}

void PrintEntry::applyPageSetup(report::ReportPage &page) const
{
    page.paperWidth = paperWidth;
    page.paperHeight = paperHeight;
    page.orientation =
        landscape ? report::ReportPage::Orientation::Landscape : report::ReportPage::Orientation::Portrait;
    page.leftMargin = leftMargin;
    page.rightMargin = rightMargin;
    page.topMargin = topMargin;
    page.bottomMargin = bottomMargin;
}

// Owns the database handle and closes it on destruction, even when the open failed, which SQLite
// needs in order to release a handle it allocated.
struct PrintHistory::Connection {
    sqlite3 *db = nullptr;
    ~Connection() { sqlite3_close_v2(db); }

    // The engine's text is English and names its internals: the clerk gets the reason
    // from its result code and the system's error, taken right after the failing call
    // (errno when SQLite kept none of its own).
    QString reason(int systemErrno) const
    {
        const int own = db ? sqlite3_system_errno(db) : 0;
        // With no handle at all, the code falls back to SQLITE_CANTOPEN.
        return table::sqliteReason(db ? sqlite3_extended_errcode(db) : SQLITE_CANTOPEN, own ? own : systemErrno);
    }
    // Runs a statement that returns no rows; only success or failure is kept, and the reason is
    // read afterwards through reason().
    bool exec(const char *sql) const { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
};

const QString &PrintHistory::fileName()
{
    static const QString name = QStringLiteral("storico-stampe.sqlite");
    return name;
}

QString PrintHistory::userDataFolder()
{
    // Built on the platform's generic data location plus a fixed subfolder, so every caller
    // resolves the same file.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Velmora/velmora");
}

const QString &PrintHistory::keepDaysKey()
{
    static const QString key = QStringLiteral("StoricoStampe/GiorniConservati");
    return key;
}

PrintHistory::PrintHistory(const QString &path)
    : m_path(path)
{
}

PrintHistory::~PrintHistory() = default;

bool PrintHistory::isOpen() const
{
    return m_db != nullptr;
}

// Opening twice returns no error and does not purge again. The folder is made first because SQLite
// creates the file but not missing folders. m_db is set only after every schema statement has
// succeeded; on any failure the unique_ptr closes the half-open handle, isOpen() stays false, and
// the next call tries again.
QString PrintHistory::open(int keepDays)
{
    if (isOpen())
        return {};
    QString reason;
    if (!files::makeFolder(QFileInfo(m_path).absolutePath(), &reason))
        return failure(m_path, reason);
    auto c = std::make_unique<Connection>();
    // Cleared before each call so that reason() never reports an errno left over from earlier
    // code.
    errno = 0;
    if (sqlite3_open_v2(QFile::encodeName(m_path).constData(), &c->db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK)
        return failure(m_path, c->reason(errno));
    // The results of these settings are not checked. foreign_keys must be on in each connection
    // for the cascade to letters to run, and busy_timeout waits up to 2000 ms while another
    // connection holds the file.
    for (const char *statement :
         {"PRAGMA foreign_keys = ON", "PRAGMA journal_mode = WAL", "PRAGMA busy_timeout = 2000"})
        c->exec(statement);
    for (const char *statement : kSchema) {
        errno = 0;
        if (!c->exec(statement))
            return failure(m_path, c->reason(errno));
    }
    // Purges by comparing ISO timestamp texts, which sort in time order. With keepDays 365, every
    // print older than a year from now is deleted, and its letters go with it by cascade; zero or
    // less keeps everything.
    if (keepDays > 0) {
        Statement drop(c->db, "DELETE FROM stampe WHERE data_ora < ?");
        drop.bind(1, QDateTime::currentDateTime().addDays(-keepDays).toString(Qt::ISODate));
        drop.step();
    }
    m_db = std::move(c);
    return {};
}

// Decodes every raw row with the set's own field list and hands the values to the other overload.
QString PrintHistory::record(PrintEntry entry, const WorkingSet &set, qint64 *id)
{
    QList<PrintedLetter> letters;
    letters.reserve(set.recordCount());
    for (const QByteArray &row : set.rows())
        letters.append(table::RowCodec::decodeAll(set.fields(), row));
    return record(std::move(entry), letters, id);
}

// Opens on demand with the default retention, then writes the print and all its letters inside one
// transaction. The print row goes first because its rowid becomes stampa in each letter row. Any
// failed step, or a failed COMMIT, rolls the whole print back and returns the message; on success,
// *id (when given) gets the new id.
QString PrintHistory::record(PrintEntry entry, const QList<PrintedLetter> &letters, qint64 *id)
{
    if (const QString error = open(); !error.isEmpty())
        return error;
    // A missing time means now; it is stored with milliseconds.
    if (!entry.printedAt.isValid())
        entry.printedAt = QDateTime::currentDateTime();
    errno = 0;
    if (!m_db->exec("BEGIN"))
        return failure(m_path, m_db->reason(errno));
    QString why;
    qint64 printId = 0;
    // Each statement must finish with SQLITE_DONE. On failure the reason is taken at once, before
    // any other call can change the engine's code or errno.
    const auto step = [&](Statement &st) {
        errno = 0;
        if (st.prepared() && st.step() == SQLITE_DONE)
            return true;
        why = m_db->reason(errno);
        return false;
    };
    bool ok = false;
    {
        Statement print(m_db->db,
                        "INSERT INTO stampe (data_ora, documento, modello, modello_hash, modello_contenuto, stampante,"
                        " carta_larghezza, carta_altezza, orizzontale, margine_sinistro, margine_destro, margine_alto,"
                        " margine_basso, lettere) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        print.bind(1, entry.printedAt.toString(Qt::ISODateWithMs));
        print.bind(2, int(entry.document));
        print.bind(3, entry.templatePath);
        print.bind(4, entry.templateHash);
        print.bindBlob(5, entry.templateContent);
        print.bind(6, entry.printer);
        print.bind(7, entry.paperWidth);
        print.bind(8, entry.paperHeight);
        print.bind(9, entry.landscape ? 1 : 0);
        print.bind(10, entry.leftMargin);
        print.bind(11, entry.rightMargin);
        print.bind(12, entry.topMargin);
        print.bind(13, entry.bottomMargin);
        // The count is stored with the print so the list can show it without reading the letters.
        print.bind(14, int(letters.size()));
        ok = step(print);
        // Read right after the insert on the same connection; it is used only when ok is true.
        printId = sqlite3_last_insert_rowid(m_db->db);
    }
    if (ok) {
        Statement letter(m_db->db,
                         "INSERT INTO lettere (stampa, posizione, destinatario, num_raccomandata, campi)"
                         " VALUES (?, ?, ?, ?, ?)");
        const auto &fields = WorkingSet::letterFields();
        // Returns -1 when the name is absent; values.value(-1) then yields an empty QVariant,
        // which is bound as empty text.
        const auto indexOf = [&fields](QLatin1String name) {
            for (qsizetype i = 0; i < fields.size(); ++i) {
                if (fields.at(i).name == name)
                    return int(i);
            }
            return -1;
        };
        const int number = indexOf(QLatin1String("NumRaccomandata"));
        const int recipient = indexOf(QLatin1String("Destinatario"));
        // Positions are 0-based in list order. The single statement is reset and rebound for each
        // letter, and the loop stops at the first failure.
        for (qsizetype i = 0; ok && i < letters.size(); ++i) {
            const PrintedLetter &values = letters.at(i);
            letter.reset();
            letter.bind(1, printId);
            letter.bind(2, int(i));
            letter.bind(3, values.value(recipient).toString());
            letter.bind(4, values.value(number).toString());
            // The whole letter goes in as JSON; the recipient and the number are copied out beside
            // it only so that prints() can search them with LIKE.
            letter.bind(5, QString::fromUtf8(QJsonDocument(toJson(values)).toJson(QJsonDocument::Compact)));
            ok = step(letter);
        }
    }
    errno = 0;
    // COMMIT can fail too; its reason is then taken and the rollback below runs.
    if (ok && !m_db->exec("COMMIT")) {
        ok = false;
        why = m_db->reason(errno);
    }
    if (!ok) {
        // The rollback's own result is ignored, since the message reports the first failure.
        m_db->exec("ROLLBACK");
        return failure(m_path, why);
    }
    if (id)
        *id = printId;
    return {};
}

// Returns every print newest first, with id breaking ties, plus the recipient of each print's
// first letter taken from a subquery. Any read error empties the list and fills *error, so a
// partial list is never returned.
QList<PrintEntry> PrintHistory::prints(const QString &search, QString *error) const
{
    QList<PrintEntry> list;
    if (!isOpen()) {
        if (error)
            *error = QStringLiteral("Lo storico delle stampe non è aperto.");
        return list;
    }
    QByteArray sql =
        "SELECT id, data_ora, documento, modello, modello_hash, modello_contenuto, stampante, carta_larghezza,"
        " carta_altezza, orizzontale, margine_sinistro, margine_destro, margine_alto, margine_basso, lettere,"
        " (SELECT destinatario FROM lettere WHERE stampa = stampe.id ORDER BY posizione LIMIT 1)"
        " FROM stampe";
    const QString needle = search.trimmed();
    // ?1 appears twice, so one binding covers both columns; a print matches when any of its
    // letters matches.
    if (!needle.isEmpty())
        sql += " WHERE id IN (SELECT stampa FROM lettere WHERE destinatario LIKE ?1 ESCAPE '\\'"
               " OR num_raccomandata LIKE ?1 ESCAPE '\\')";
    sql += " ORDER BY data_ora DESC, id DESC";
    Statement q(m_db->db, sql.constData());
    if (!needle.isEmpty()) {
        // The user's text must match literally. Backslash is escaped first, then % and _, so the
        // backslashes added for them are not doubled. For example, 5%_a becomes 5\%\_a and is
        // bound as %5\%\_a%, a substring match.
        QString pattern = needle;
        pattern.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
            .replace(QLatin1Char('%'), QLatin1String("\\%"))
            .replace(QLatin1Char('_'), QLatin1String("\\_"));
        q.bind(1, QLatin1Char('%') + pattern + QLatin1Char('%'));
    }
    errno = 0;
    // Starts at SQLITE_ROW only when prepared, so a failed prepare still ends as an error below;
    // an empty result steps straight to SQLITE_DONE and is not an error.
    int rc = q.prepared() ? SQLITE_ROW : SQLITE_ERROR;
    while (q.prepared() && (rc = q.step()) == SQLITE_ROW) {
        PrintEntry e;
        e.id = q.integer(0);
        e.printedAt = QDateTime::fromString(q.text(1), Qt::ISODateWithMs);
        e.document = printing::PrintDocument(q.integer(2));
        e.templatePath = q.text(3);
        e.templateHash = q.text(4);
        e.templateContent = q.blob(5);
        e.printer = q.text(6);
        e.paperWidth = q.real(7);
        e.paperHeight = q.real(8);
        e.landscape = q.integer(9) != 0;
        e.leftMargin = q.real(10);
        e.rightMargin = q.real(11);
        e.topMargin = q.real(12);
        e.bottomMargin = q.real(13);
        e.letterCount = int(q.integer(14));
        e.firstRecipient = q.text(15);
        list.append(e);
    }
    if (rc != SQLITE_DONE) {
        if (error)
            *error = QStringLiteral("Impossibile leggere lo storico delle stampe %1: %2.")
                         .arg(QDir::toNativeSeparators(m_path), m_db->reason(errno));
        list.clear();
    }
    return list;
}

// Returns the letters of one print in printed order, each rebuilt from its JSON into
// letterFields() order. Unlike prints(), a closed history gives an empty list and leaves *error
// untouched. A text that is not a JSON object gives a letter whose values are all null.
QList<PrintedLetter> PrintHistory::letters(qint64 printId, QString *error) const
{
    QList<PrintedLetter> list;
    if (!isOpen())
        return list;
    Statement q(m_db->db, "SELECT campi FROM lettere WHERE stampa = ? ORDER BY posizione");
    q.bind(1, printId);
    errno = 0;
    int rc = q.prepared() ? SQLITE_ROW : SQLITE_ERROR;
    while (q.prepared() && (rc = q.step()) == SQLITE_ROW)
        list.append(fromJson(QJsonDocument::fromJson(q.text(0).toUtf8()).object()));
    if (rc != SQLITE_DONE) {
        if (error)
            *error = QStringLiteral("Impossibile leggere lo storico delle stampe %1: %2.")
                         .arg(QDir::toNativeSeparators(m_path), m_db->reason(errno));
        list.clear();
    }
    return list;
}

// A print to a file is skipped unless setRecordsFilePrints(true) was called. The template comes
// from the job when the job carries content, otherwise from its file, read with a cap of
// kMaxTemplateBytes; a file that cannot be read leaves the entry with its path and an empty
// content. The page set-up is taken from the job's page when it has one.
QString PrintHistory::printed(const printing::PrintJob &job)
{
    if (job.toFile && !m_recordsFilePrints)
        return {};
    PrintEntry entry;
    entry.document = job.document;
    entry.printer = job.target;
    QByteArray content = job.templateContent;
    if (content.isEmpty() && !job.templatePath.isEmpty()) {
        // The template as it is on disk now, through the guards of any file the
        // clerk may have been sent; one that cannot be read is kept without content.
        QString unread;
        if (!files::InputFile::read(job.templatePath, &content, &unread, kMaxTemplateBytes))
            content.clear();
    }
    entry.setTemplate(job.templatePath, content);
    if (const report::ReportPage *page = job.pageSetup())
        entry.setPageSetup(*page);
    QList<PrintedLetter> letters;
    letters.reserve(job.letterRows.size());
    for (const QByteArray &row : job.letterRows)
        letters.append(table::RowCodec::decodeAll(WorkingSet::letterFields(), row));
    // Only the first failure in this object's life yields a message; later ones return empty, so a
    // broken history does not interrupt every print.
    const QString error = record(entry, letters);
    if (error.isEmpty() || !takeFirstFailure())
        return {};
    return error;
}

bool PrintHistory::takeFirstFailure()
{
    // exchange stores true and returns the previous value, so only the first call returns true.
    return !std::exchange(m_failureReported, true);
}

} // namespace velmora::history
