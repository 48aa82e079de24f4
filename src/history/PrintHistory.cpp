#include "history/PrintHistory.h"

#include "files/DiskOps.h"
#include "files/SystemReason.h"
#include "letters/Raccomanda.h"
#include "report/model/ReportPage.h"
#include "table/RowCodec.h"
#include "table/SqliteReason.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>

#include <cerrno>

namespace velmora::history {

using letters::Raccomanda;
using table::FieldType;

namespace {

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

// The driver's text is English: the clerk gets the reason from its result code and
// the system's error number taken right after the failing call.
QString reasonOf(const QSqlError &error, int systemErrno)
{
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric);
    if (!numeric)
        return systemErrno ? files::systemReason(systemErrno)
                           : QStringLiteral("l'archivio non ha potuto eseguire l'operazione");
    return table::sqliteReason(code, systemErrno);
}

QString failure(const QString &path, const QString &why)
{
    return QStringLiteral("Impossibile scrivere lo storico delle stampe %1: %2.\nLa stampa prosegue, ma non viene "
                          "registrata.")
        .arg(QDir::toNativeSeparators(path), why);
}

// A text bound as itself; an empty one as '' (a null QString would be bound as NULL).
QVariant text(const QString &s)
{
    return s.isEmpty() ? QVariant(QStringLiteral("")) : QVariant(s);
}

QJsonObject toJson(const PrintedLetter &values)
{
    const auto &fields = Raccomanda::letterFields();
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

PrintedLetter fromJson(const QJsonObject &o)
{
    const auto &fields = Raccomanda::letterFields();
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

void PrintEntry::setTemplate(const QString &path, const QByteArray &content)
{
    templatePath = path;
    templateContent = content;
    templateHash = QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
}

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
    page.orientation = landscape ? report::ReportPage::Orientation::Landscape : report::ReportPage::Orientation::Portrait;
    page.leftMargin = leftMargin;
    page.rightMargin = rightMargin;
    page.topMargin = topMargin;
    page.bottomMargin = bottomMargin;
}

const QString &PrintHistory::fileName()
{
    static const QString name = QStringLiteral("storico-stampe.sqlite");
    return name;
}

QString PrintHistory::userDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Velmora/velmora");
}

const QString &PrintHistory::keepDaysKey()
{
    static const QString key = QStringLiteral("StoricoStampe/GiorniConservati");
    return key;
}

PrintHistory::PrintHistory(const QString &path)
    : m_path(path), m_connection(QStringLiteral("storico-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

PrintHistory::~PrintHistory()
{
    if (QSqlDatabase::contains(m_connection)) {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

bool PrintHistory::isOpen() const
{
    return QSqlDatabase::contains(m_connection) && QSqlDatabase::database(m_connection, false).isOpen();
}

QString PrintHistory::open(int keepDays)
{
    if (isOpen())
        return {};
    QString reason;
    if (!files::makeFolder(QFileInfo(m_path).absolutePath(), &reason))
        return failure(m_path, reason);
    QSqlDatabase db = QSqlDatabase::contains(m_connection) ? QSqlDatabase::database(m_connection, false)
                                                           : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_path);
    errno = 0;
    if (!db.open())
        return failure(m_path, reasonOf(db.lastError(), errno));
    QSqlQuery q(db);
    for (const char *statement : {"PRAGMA foreign_keys = ON", "PRAGMA journal_mode = WAL", "PRAGMA busy_timeout = 2000"})
        q.exec(QString::fromLatin1(statement));
    for (const char *statement : kSchema) {
        errno = 0;
        if (!q.exec(QString::fromLatin1(statement))) {
            const QString error = failure(m_path, reasonOf(q.lastError(), errno));
            db.close();
            return error;
        }
    }
    if (keepDays > 0) {
        q.prepare(QStringLiteral("DELETE FROM stampe WHERE data_ora < ?"));
        q.addBindValue(QDateTime::currentDateTime().addDays(-keepDays).toString(Qt::ISODate));
        q.exec();
    }
    return {};
}

QString PrintHistory::record(PrintEntry entry, const Raccomanda &set, qint64 *id)
{
    QList<PrintedLetter> letters;
    letters.reserve(set.recordCount());
    for (const QByteArray &row : set.rows())
        letters.append(table::RowCodec::decodeAll(set.fields(), row));
    return record(std::move(entry), letters, id);
}

QString PrintHistory::record(PrintEntry entry, const QList<PrintedLetter> &letters, qint64 *id)
{
    if (const QString error = open(); !error.isEmpty())
        return error;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!entry.printedAt.isValid())
        entry.printedAt = QDateTime::currentDateTime();
    errno = 0;
    if (!db.transaction())
        return failure(m_path, reasonOf(db.lastError(), errno));
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "INSERT INTO stampe (data_ora, documento, modello, modello_hash, modello_contenuto, stampante, carta_larghezza,"
        " carta_altezza, orizzontale, margine_sinistro, margine_destro, margine_alto, margine_basso, lettere)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const QVariant &v : {QVariant(entry.printedAt.toString(Qt::ISODateWithMs)), QVariant(int(entry.document)),
                              text(entry.templatePath), text(entry.templateHash),
                              QVariant(entry.templateContent), text(entry.printer), QVariant(entry.paperWidth),
                              QVariant(entry.paperHeight), QVariant(entry.landscape ? 1 : 0),
                              QVariant(entry.leftMargin), QVariant(entry.rightMargin), QVariant(entry.topMargin),
                              QVariant(entry.bottomMargin), QVariant(int(letters.size()))})
        q.addBindValue(v);
    errno = 0;
    bool ok = q.exec();
    QString why = ok ? QString() : reasonOf(q.lastError(), errno);
    const qint64 printId = q.lastInsertId().toLongLong();
    if (ok) {
        QSqlQuery l(db);
        l.prepare(QStringLiteral("INSERT INTO lettere (stampa, posizione, destinatario, num_raccomandata, campi)"
                                 " VALUES (?, ?, ?, ?, ?)"));
        const Raccomanda fieldsOnly;
        const int number = fieldsOnly.fieldIndex(QStringLiteral("NumRaccomandata"));
        const int recipient = fieldsOnly.fieldIndex(QStringLiteral("Destinatario"));
        for (qsizetype i = 0; ok && i < letters.size(); ++i) {
            const PrintedLetter &letter = letters.at(i);
            l.addBindValue(printId);
            l.addBindValue(int(i));
            l.addBindValue(letter.value(recipient).toString());
            l.addBindValue(letter.value(number).toString());
            l.addBindValue(QString::fromUtf8(QJsonDocument(toJson(letter)).toJson(QJsonDocument::Compact)));
            errno = 0;
            ok = l.exec();
            if (!ok)
                why = reasonOf(l.lastError(), errno);
        }
    }
    errno = 0;
    if (ok && !db.commit()) {
        ok = false;
        why = reasonOf(db.lastError(), errno);
    }
    if (!ok) {
        db.rollback();
        return failure(m_path, why);
    }
    if (id)
        *id = printId;
    return {};
}

QList<PrintEntry> PrintHistory::prints(const QString &search, QString *error) const
{
    QList<PrintEntry> list;
    if (!isOpen()) {
        if (error)
            *error = QStringLiteral("Lo storico delle stampe non è aperto.");
        return list;
    }
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    QString sql = QStringLiteral(
        "SELECT id, data_ora, documento, modello, modello_hash, modello_contenuto, stampante, carta_larghezza,"
        " carta_altezza, orizzontale, margine_sinistro, margine_destro, margine_alto, margine_basso, lettere,"
        " (SELECT destinatario FROM lettere WHERE stampa = stampe.id ORDER BY posizione LIMIT 1)"
        " FROM stampe");
    const QString needle = search.trimmed();
    if (!needle.isEmpty())
        sql += QStringLiteral(" WHERE id IN (SELECT stampa FROM lettere WHERE destinatario LIKE ? ESCAPE '\\'"
                              " OR num_raccomandata LIKE ? ESCAPE '\\')");
    sql += QStringLiteral(" ORDER BY data_ora DESC, id DESC");
    q.prepare(sql);
    if (!needle.isEmpty()) {
        QString pattern = needle;
        pattern.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
            .replace(QLatin1Char('%'), QLatin1String("\\%"))
            .replace(QLatin1Char('_'), QLatin1String("\\_"));
        pattern = QLatin1Char('%') + pattern + QLatin1Char('%');
        q.addBindValue(pattern);
        q.addBindValue(pattern);
    }
    errno = 0;
    if (!q.exec()) {
        if (error)
            *error = QStringLiteral("Impossibile leggere lo storico delle stampe %1: %2.")
                         .arg(QDir::toNativeSeparators(m_path), reasonOf(q.lastError(), errno));
        return list;
    }
    while (q.next()) {
        PrintEntry e;
        e.id = q.value(0).toLongLong();
        e.printedAt = QDateTime::fromString(q.value(1).toString(), Qt::ISODateWithMs);
        e.document = printing::PrintDocument(q.value(2).toInt());
        e.templatePath = q.value(3).toString();
        e.templateHash = q.value(4).toString();
        e.templateContent = q.value(5).toByteArray();
        e.printer = q.value(6).toString();
        e.paperWidth = q.value(7).toDouble();
        e.paperHeight = q.value(8).toDouble();
        e.landscape = q.value(9).toInt() != 0;
        e.leftMargin = q.value(10).toDouble();
        e.rightMargin = q.value(11).toDouble();
        e.topMargin = q.value(12).toDouble();
        e.bottomMargin = q.value(13).toDouble();
        e.letterCount = q.value(14).toInt();
        e.firstRecipient = q.value(15).toString();
        list.append(e);
    }
    return list;
}

QList<PrintedLetter> PrintHistory::letters(qint64 printId, QString *error) const
{
    QList<PrintedLetter> list;
    if (!isOpen())
        return list;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("SELECT campi FROM lettere WHERE stampa = ? ORDER BY posizione"));
    q.addBindValue(printId);
    errno = 0;
    if (!q.exec()) {
        if (error)
            *error = QStringLiteral("Impossibile leggere lo storico delle stampe %1: %2.")
                         .arg(QDir::toNativeSeparators(m_path), reasonOf(q.lastError(), errno));
        return list;
    }
    while (q.next())
        list.append(fromJson(QJsonDocument::fromJson(q.value(0).toString().toUtf8()).object()));
    return list;
}

bool PrintHistory::takeFirstFailure()
{
    return !std::exchange(m_failureReported, true);
}

} // namespace velmora::history
