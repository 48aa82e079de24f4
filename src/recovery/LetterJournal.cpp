/*
 * Keeps a journal of the working set's letters on disk as they change, so that a crash loses
 * little. attach() connects to the set's row and state signals, and rewrite() writes the whole
 * journal through a SaveFile: the header, one Store per letter, the Saved mark and the letter
 * being typed. The file is then kept open, and each later change appends one framed record in the
 * format JournalReader replays. m_rows mirrors the set's rows as last journaled, so each handler
 * can check that a change is the simple case it expects and otherwise fall back to a rewrite.
 * Syncs and Pending records are held to one per kSyncIntervalMs by two single-shot timers, and the
 * first write failure is emitted once through failed() and stops further writing.
 */
#include "recovery/LetterJournal.h"

#include "files/Crc32.h"
#include "files/DiskOps.h"
#include "files/SaveFile.h"
#include "files/SystemReason.h"
#include "letters/WorkingSet.h"
#include "recovery/JournalFormat.h"
#include "table/RowCodec.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <cerrno>

namespace velmora::recovery {

using letters::WorkingSet;

namespace {

// Builds a record as JournalReader checks it. The length and CRC-32 cover the payload with its
// kind byte, so even an empty body gives length 1, never the 0 at which the reader stops.
QByteArray frame(char kind, const QByteArray &body)
{
    QByteArray payload;
    payload.reserve(body.size() + 1);
    payload.append(kind);
    payload.append(body);
    QByteArray out(journal::kFrameBytes, Qt::Uninitialized);
    qToLittleEndian<quint32>(quint32(payload.size()), out.data());
    qToLittleEndian<quint32>(files::crc32(payload), out.data() + 4);
    out.append(payload);
    return out;
}

// Streams each value in turn in QDataStream's default big-endian order. JournalReader reads a
// Store's leading qint32 with qFromBigEndian, so the two must stay in step.
template <typename... Values>
QByteArray streamed(const Values &...values)
{
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    (out << ... << values);
    return body;
}

// Every value of a letter, as a Store record carries them after the last number.
QByteArray valuesOf(const WorkingSet &set, const QByteArray &row)
{
    const QVector<QVariant> values = table::RowCodec::decodeAll(set.fields(), row);
    return streamed(QVariantList(values.begin(), values.end()));
}

// The last number comes first so the reader can take it with a raw 4-byte read and pass the rest,
// the QVariantList, to its packer. The CRC-32 of valuesOf alone is what Saved records hold.
QByteArray storeBody(const WorkingSet &set, const QByteArray &row, int lastNumber)
{
    return streamed(qint32(lastNumber)) + valuesOf(set, row);
}

// Gives the letter's RecId, decoded from the set's auto-increment field of the raw row.
qint32 numberOf(const WorkingSet &set, const QByteArray &row)
{
    return table::RowCodec::decode(set.fields(), row, set.autoIncField()).toInt();
}

// The start of every journal: the signature and the field names.
QByteArray header(const WorkingSet &set)
{
    QStringList names;
    for (const table::FieldDef &f : set.fields())
        names.append(f.name);
    // Only the file's start carries a Fields record, because JournalReader refuses a second one;
    // openForAppend truncates before writing this.
    return journal::signature() + frame(journal::Fields, streamed(names));
}

} // namespace

LetterJournal::LetterJournal(const QString &path, QObject *parent)
    : QObject(parent)
    , m_path(path)
{
    // Both timers are started only when not already running, so a burst of changes shares one
    // later sync or Pending write.
    m_syncTimer.setSingleShot(true);
    connect(&m_syncTimer, &QTimer::timeout, this, &LetterJournal::syncNow);
    m_pendingTimer.setSingleShot(true);
    connect(&m_pendingTimer, &QTimer::timeout, this, &LetterJournal::writePending);
}

LetterJournal::~LetterJournal()
{
    // Not a clean exit by itself: the file stays for the next start to find.
    syncNow();
}

// The journal is rewritten at once from the set as it stands, with `saved` as its Saved mark. The
// result is false when that rewrite, or an earlier failure, left an error.
bool LetterJournal::attach(WorkingSet &set, const QHash<qint32, quint32> &saved)
{
    m_set = &set;
    connect(&set, &table::Table::rowInserted, this, &LetterJournal::onRowInserted);
    connect(&set, &table::Table::rowChanged, this, &LetterJournal::onRowChanged);
    connect(&set, &table::Table::rowRemoved, this, &LetterJournal::onRowRemoved);
    connect(&set, &table::Table::rowsReset, this, &LetterJournal::onRowsReset);
    connect(&set, &table::Table::stateChanged, this, &LetterJournal::onStateChanged);
    connect(&set, &table::Table::fieldChanged, this, &LetterJournal::pendingChanged);
    connect(&set, &WorkingSet::saved, this, &LetterJournal::onSaved);
    connect(&set, &QObject::destroyed, this, [this] { m_set = nullptr; });
    m_saved = saved;
    const PendingLetter pending = m_pendingSource ? m_pendingSource() : pendingOf(set);
    m_pendingBody.clear();
    if (!pending.values.isEmpty()) {
        m_pendingBody = streamed(qint8(pending.isNew ? journal::New : journal::Edit), pending.values);
        m_sincePending.start();
    }
    rewrite();
    return m_error.isEmpty();
}

LetterJournal::PendingLetter LetterJournal::pendingOf(WorkingSet &set)
{
    // A letter opened for editing but not yet changed is not journaled, since restoring it would
    // change nothing.
    if (!set.isEditing() || !set.isModified())
        return {};
    PendingLetter pending;
    pending.isNew = set.state() == table::Table::State::Insert;
    for (int i = 0; i < set.fieldCount(); ++i)
        pending.values.append(set.value(i));
    return pending;
}

void LetterJournal::pendingChanged()
{
    if (!m_set)
        return;
    // The first change with no pending letter on record, or one a full interval after the last
    // Pending write, is written at once; others wait for the rest of the interval. For example,
    // with a 1000 ms interval and 300 ms elapsed, the timer gets 700 ms.
    if (!m_sincePending.isValid() || m_sincePending.elapsed() >= kSyncIntervalMs)
        writePending();
    else if (!m_pendingTimer.isActive())
        m_pendingTimer.start(int(kSyncIntervalMs - m_sincePending.elapsed()));
}

// A letter stored or dropped is no longer being typed: that is said at once.
void LetterJournal::onStateChanged()
{
    if (m_set && !m_set->isEditing())
        writePending();
    else
        pendingChanged();
}

void LetterJournal::writePending()
{
    m_pendingTimer.stop();
    if (!m_set)
        return;
    const PendingLetter pending = m_pendingSource ? m_pendingSource() : pendingOf(*m_set);
    QByteArray body;
    if (!pending.values.isEmpty())
        body = streamed(qint8(pending.isNew ? journal::New : journal::Edit), pending.values);
    // Nothing new since the last Pending record, as when the timer fires after no further typing,
    // so nothing is appended.
    if (body == m_pendingBody)
        return;
    m_pendingBody = body;
    // The next letter's first change is written at once.
    if (body.isEmpty())
        m_sincePending.invalidate();
    else
        m_sincePending.start();
    if (!hasContent()) {
        removeFile();
        return;
    }
    // An empty body goes out as a None record, so the reader drops any pending letter it had
    // replayed.
    appendRecord(journal::Pending, body.isEmpty() ? streamed(qint8(journal::None)) : body);
    syncSoon();
}

// The letters as they stand are in a file now.
void LetterJournal::onSaved()
{
    if (!m_set)
        return;
    // Each sum is over the same bytes a Store carries after the last number, so the reader can
    // compare it with its own sum of each Store to count unsaved letters.
    m_saved.clear();
    for (const QByteArray &row : m_set->rows())
        m_saved.insert(numberOf(*m_set, row), files::crc32(valuesOf(*m_set, row)));
    // When the mirror differs from the set, rewrite() writes the set's current rows and puts the
    // new mark after them.
    if (m_rows != m_set->rows()) {
        rewrite(); // the mark is part of it
        return;
    }
    if (!hasContent())
        return;
    appendRecord(journal::Saved, savedBody());
    confirmed();
}

QByteArray LetterJournal::savedBody() const
{
    QList<qint32> numbers;
    QList<quint32> sums;
    numbers.reserve(m_saved.size());
    sums.reserve(m_saved.size());
    for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
        numbers.append(it.key());
        sums.append(it.value());
    }
    return streamed(numbers, sums);
}

// Ends journaling for good: the set is disconnected, timers stop and the file is removed, so the
// next start finds nothing to recover.
void LetterJournal::finish()
{
    if (m_set)
        disconnect(m_set, nullptr, this, nullptr);
    m_set = nullptr;
    m_syncTimer.stop();
    m_pendingTimer.stop();
    m_pendingBody.clear();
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
    // Taken before the Store so the record carries the number just given.
    m_lastNumber = m_set->lastAutoInc();
    appendStore(m_rows.last());
    confirmed(); // a letter stored one by one is a letter the clerk confirmed
}

void LetterJournal::onRowChanged(int row)
{
    // The mirror must still match the set one for one. A row outside it, or a different count,
    // leaves only a rewrite as a way to keep the journal equal to the set.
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
    // The set has already dropped the row, so the mirror must be one longer: removing row 2 of 5
    // needs 5 in m_rows and 4 in the set. The number is read from the mirror's copy.
    if (row < 0 || row >= m_rows.size() || m_rows.size() != m_set->recordCount() + 1) {
        rewrite();
        return;
    }
    const int number = numberOf(*m_set, m_rows.at(row));
    m_rows.remove(row);
    if (!hasContent()) {
        removeFile();
        return;
    }
    // m_lastNumber goes along so the reader keeps numbering past a removed letter that held the
    // highest number.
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
        if (hasContent())
            rewrite();
        else
            removeFile();
        return;
    }
    // Fewer rows, or a lower last number, cannot be expressed as Stores, since the reader never
    // drops a letter on a Store or lowers its last number; so the journal starts over.
    if (now.size() < m_rows.size() || m_set->lastAutoInc() < m_lastNumber) {
        rewrite();
        return;
    }
    const int recId = m_set->autoIncField();
    QList<int> changed;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (now.at(i) == m_rows.at(i))
            continue;
        // Same position and same RecId means an edit; a different RecId at a position means
        // letters were removed or reordered.
        if (table::RowCodec::slice(now.at(i), recId) != table::RowCodec::slice(m_rows.at(i), recId)) {
            rewrite(); // a letter went or moved
            return;
        }
        changed.append(int(i));
    }
    if (changed.isEmpty() && now.size() == m_rows.size())
        return;
    // Updated before the Stores so each one carries the set's current last number.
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

// For example, with 300 letters the limit is 1000 records and with 800 letters it is 1600. Past it
// the whole journal is written again, which also resets the count.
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
    // Cleared so that systemReason sees only what this write set.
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
    // Once an error is recorded the file is not reopened here, so no record is appended after a
    // failure.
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
    // Truncate: a journal opened here starts from its header alone, and only records appended
    // afterwards are in it.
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
    // The mirror and last number follow the set even when the file is then removed or writing has
    // failed, so later handlers compare against the set as it now is.
    m_rows = m_set->rows();
    m_lastNumber = m_set->lastAutoInc();
    m_recordsSinceRewrite = 0;
    if (!hasContent()) {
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
    // Order matters to the reader. Fields comes first because Stores need its RecId column, and
    // Pending comes last because a Store of the letter being typed would clear a pending letter
    // replayed before it.
    QByteArray bytes = header(*m_set);
    for (const QByteArray &row : std::as_const(m_rows))
        bytes += frame(journal::Store, storeBody(*m_set, row, m_lastNumber));
    if (!m_saved.isEmpty())
        bytes += frame(journal::Saved, savedBody());
    if (!m_pendingBody.isEmpty())
        bytes += frame(journal::Pending, m_pendingBody);
    files::SaveFile out(m_path);
    // A failure at any of the three steps sets the error and leaves m_file closed, so no append
    // follows.
    if (!out.open() || !out.writeAll(bytes) || !out.commit()) {
        fail(out.reason());
        return;
    }
    ++m_rewrites;
    m_unsynced = false;
    m_sinceSync.start();
    m_file.setFileName(m_path);
    errno = 0;
    // Append rather than Truncate keeps the journal just committed, and later records go after it.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        fail(files::systemReason(m_file, errno));
}

void LetterJournal::removeFile()
{
    // No letter is left: what was saved no longer matters (numbering may start again).
    m_saved.clear();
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
    // A failure left by an earlier request is reported before another request is made.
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
    // Unlike syncNow, this checks for a failure after drain() as well as before the request.
    m_sync.drain();
    if (const int failure = m_sync.takeFailure())
        fail(files::systemReason(failure));
}

void LetterJournal::fail(const QString &why)
{
    m_file.close();
    // Only the first reason is kept and emitted. Later failures just close the file, and
    // openForAppend and rewrite refuse to write while m_error is set.
    if (!m_error.isEmpty())
        return;
    m_error = QStringLiteral("Impossibile scrivere il file di recupero %1: %2.\n"
                             "Le raccomandate restano nel programma, ma in caso di chiusura improvvisa "
                             "andrebbero perdute: salvarle con \"Salva\".")
                  .arg(QDir::toNativeSeparators(m_path), why);
    emit failed(m_error);
}

} // namespace velmora::recovery
