#include "recovery/LetterJournal.h"

#include "files/DiskOps.h"
#include "files/SaveFile.h"
#include "files/SystemReason.h"
#include "letters/Raccomanda.h"
#include "recovery/Crc32.h"
#include "recovery/JournalFormat.h"
#include "table/RowCodec.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <cerrno>


namespace velmora::recovery {

using letters::Raccomanda;

namespace {

QByteArray frame(char kind, const QByteArray &body)
{
    QByteArray payload;
    payload.reserve(body.size() + 1);
    payload.append(kind);
    payload.append(body);
    QByteArray out(journal::kFrameBytes, Qt::Uninitialized);
    qToLittleEndian<quint32>(quint32(payload.size()), out.data());
    qToLittleEndian<quint32>(crc32(payload), out.data() + 4);
    out.append(payload);
    return out;
}

template <typename... Values>
QByteArray streamed(const Values &...values)
{
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    (out << ... << values);
    return body;
}

QByteArray storeBody(const Raccomanda &set, const QByteArray &row, int lastNumber)
{
    const QVector<QVariant> values = table::RowCodec::decodeAll(set.fields(), row);
    return streamed(qint32(lastNumber), QVariantList(values.begin(), values.end()));
}

// The start of every journal: the signature and the field names.
QByteArray header(const Raccomanda &set)
{
    QStringList names;
    for (const table::FieldDef &f : set.fields())
        names.append(f.name);
    return journal::signature() + frame(journal::Fields, streamed(names));
}

} // namespace

LetterJournal::LetterJournal(const QString &path, QObject *parent)
    : QObject(parent), m_path(path)
{
    m_syncTimer.setSingleShot(true);
    connect(&m_syncTimer, &QTimer::timeout, this, &LetterJournal::syncNow);
}

LetterJournal::~LetterJournal()
{
    // Not a clean exit by itself: the file stays for the next start to find.
    syncNow();
}

bool LetterJournal::attach(Raccomanda &set)
{
    m_set = &set;
    connect(&set, &table::Table::rowInserted, this, &LetterJournal::onRowInserted);
    connect(&set, &table::Table::rowChanged, this, &LetterJournal::onRowChanged);
    connect(&set, &table::Table::rowRemoved, this, &LetterJournal::onRowRemoved);
    connect(&set, &table::Table::rowsReset, this, &LetterJournal::onRowsReset);
    connect(&set, &QObject::destroyed, this, [this] { m_set = nullptr; });
    rewrite();
    return m_error.isEmpty();
}

void LetterJournal::finish()
{
    if (m_set)
        disconnect(m_set, nullptr, this, nullptr);
    m_set = nullptr;
    m_syncTimer.stop();
    removeFile();
}

void LetterJournal::confirmed()
{
    syncNow();
}

void LetterJournal::onRowInserted(int row)
{
    // Stored letters are always added at the end; anything else is followed by a rewrite.
    if (row != m_rows.size() || row >= m_set->recordCount()) {
        rewrite();
        return;
    }
    m_rows.append(m_set->rawRow(row));
    m_lastNumber = m_set->lastAutoInc();
    appendStore(m_rows.last());
    confirmed(); // a letter stored one by one is a letter the clerk confirmed
}

void LetterJournal::onRowChanged(int row)
{
    if (row < 0 || row >= m_rows.size() || m_rows.size() != m_set->recordCount()) {
        rewrite();
        return;
    }
    m_rows[row] = m_set->rawRow(row);
    appendStore(m_rows.at(row));
    confirmed();
}

void LetterJournal::onRowRemoved(int row)
{
    if (row < 0 || row >= m_rows.size() || m_rows.size() != m_set->recordCount() + 1) {
        rewrite();
        return;
    }
    const int number = table::RowCodec::decode(m_set->fields(), m_rows.at(row), m_set->autoIncField()).toInt();
    m_rows.remove(row);
    if (m_rows.isEmpty()) {
        removeFile();
        return;
    }
    appendRecord(journal::Remove, streamed(qint32(number), qint32(m_lastNumber)));
    syncSoon();
}

// Entries replaced wholesale, or changed while the controls were frozen (a walk,
// batch creation). Only what differs is written: new letters at the end and
// changed ones as stores; anything else rewrites the journal.
void LetterJournal::onRowsReset()
{
    const QVector<QByteArray> &now = m_set->rows();
    if (now.isEmpty()) {
        m_rows.clear();
        removeFile();
        return;
    }
    if (now.size() < m_rows.size() || m_set->lastAutoInc() < m_lastNumber) {
        rewrite();
        return;
    }
    const int recId = m_set->autoIncField();
    QList<int> changed;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (now.at(i) == m_rows.at(i))
            continue;
        if (table::RowCodec::slice(now.at(i), recId) != table::RowCodec::slice(m_rows.at(i), recId)) {
            rewrite(); // a letter went or moved
            return;
        }
        changed.append(int(i));
    }
    if (changed.isEmpty() && now.size() == m_rows.size())
        return;
    m_lastNumber = m_set->lastAutoInc();
    for (int i : std::as_const(changed)) {
        m_rows[i] = now.at(i);
        appendStore(m_rows.at(i));
    }
    for (qsizetype i = m_rows.size(); i < now.size(); ++i) {
        m_rows.append(now.at(i));
        appendStore(m_rows.last());
    }
}

void LetterJournal::appendStore(const QByteArray &row)
{
    appendRecord(journal::Store, storeBody(*m_set, row, m_lastNumber));
    // Many records for few letters: the letters alone are shorter to read back.
    if (m_recordsSinceRewrite > qMax<qsizetype>(1000, 2 * m_rows.size()))
        rewrite();
    else
        syncSoon();
}

void LetterJournal::appendRecord(char kind, const QByteArray &body)
{
    if (!openForAppend())
        return;
    const QByteArray bytes = frame(kind, body);
    errno = 0;
    if (m_file.write(bytes) != bytes.size()) {
        fail(files::systemReason(m_file, errno));
        return;
    }
    ++m_recordsSinceRewrite;
    m_unsynced = true;
}

bool LetterJournal::openForAppend()
{
    if (m_file.isOpen())
        return true;
    if (!m_error.isEmpty())
        return false;
    QString reason;
    if (!files::makeFolder(QFileInfo(m_path).absolutePath(), &reason)) {
        fail(reason);
        return false;
    }
    m_file.setFileName(m_path);
    // Unbuffered: each record is in the system's hands as soon as it is written,
    // so a killed program loses nothing that was appended.
    errno = 0;
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        fail(files::systemReason(m_file, errno));
        return false;
    }
    const QByteArray head = header(*m_set);
    errno = 0;
    if (m_file.write(head) != head.size()) {
        fail(files::systemReason(m_file, errno));
        return false;
    }
    m_recordsSinceRewrite = 0;
    return true;
}

void LetterJournal::rewrite()
{
    if (!m_set)
        return;
    m_file.close();
    m_rows = m_set->rows();
    m_lastNumber = m_set->lastAutoInc();
    m_recordsSinceRewrite = 0;
    if (m_rows.isEmpty()) {
        removeFile();
        return;
    }
    if (!m_error.isEmpty())
        return;
    // The whole journal replaces the old one in one step, on disk before the rename.
    QString reason;
    if (!files::makeFolder(QFileInfo(m_path).absolutePath(), &reason)) {
        fail(reason);
        return;
    }
    QByteArray bytes = header(*m_set);
    for (const QByteArray &row : std::as_const(m_rows))
        bytes += frame(journal::Store, storeBody(*m_set, row, m_lastNumber));
    files::SaveFile out(m_path);
    if (!out.open() || !out.writeAll(bytes) || !out.commit()) {
        fail(out.reason());
        return;
    }
    ++m_rewrites;
    m_unsynced = false;
    m_sinceSync.start();
    m_file.setFileName(m_path);
    errno = 0;
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        fail(files::systemReason(m_file, errno));
}

void LetterJournal::removeFile()
{
    m_file.close();
    m_syncTimer.stop();
    m_unsynced = false;
    m_recordsSinceRewrite = 0;
    QFile::remove(m_path);
}

void LetterJournal::syncSoon()
{
    if (!m_unsynced)
        return;
    if (!m_sinceSync.isValid() || m_sinceSync.elapsed() >= kSyncIntervalMs)
        syncNow();
    else if (!m_syncTimer.isActive())
        m_syncTimer.start(int(kSyncIntervalMs - m_sinceSync.elapsed()));
}

void LetterJournal::syncNow()
{
    m_syncTimer.stop();
    if (!m_unsynced || !m_file.isOpen())
        return;
    if (const int failure = m_sync.takeFailure()) {
        fail(files::systemReason(failure));
        return;
    }
    m_sync.request(m_file.handle());
    m_unsynced = false;
    m_sinceSync.start();
}

void LetterJournal::waitForDisk()
{
    syncNow();
    m_sync.drain();
    if (const int failure = m_sync.takeFailure())
        fail(files::systemReason(failure));
}

void LetterJournal::fail(const QString &why)
{
    m_file.close();
    if (!m_error.isEmpty())
        return;
    m_error = QStringLiteral("Impossibile scrivere il file di recupero %1: %2.\n"
                             "Le raccomandate restano nel programma, ma in caso di chiusura improvvisa "
                             "andrebbero perdute: salvarle con \"Salva\".")
                  .arg(QDir::toNativeSeparators(m_path), why);
    emit failed(m_error);
}

} // namespace velmora::recovery
