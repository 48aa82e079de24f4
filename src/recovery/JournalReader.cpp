#include "recovery/JournalReader.h"

#include "files/Crc32.h"
#include "files/InputFile.h"
#include "letters/Raccomanda.h"
#include "recovery/JournalFormat.h"
#include "table/RowCodec.h"

#include <QDataStream>
#include <QFileInfo>
#include <QHash>
#include <QtEndian>

#include <cstring>
#include <limits>
#include <vector>

namespace velmora::recovery {

using letters::Raccomanda;
using table::RowCodec;

namespace {

// The journal's bytes a record at a time: a file read in pieces into a buffer that
// holds little more than the record being read, or bytes already in memory.
class JournalBytes {
public:
    explicit JournalBytes(QByteArrayView whole) : m_whole(whole), m_end(whole.size()), m_atEnd(true) {}
    explicit JournalBytes(files::InputFile &file) : m_file(&file), m_buffer(kPiece) {}

    // The next `n` bytes, or null when fewer are left (or the file could not be read).
    const char *peek(qsizetype n)
    {
        while (m_end - m_start < n) {
            if (m_atEnd)
                return nullptr;
            fill(n);
        }
        return data() + m_start;
    }
    void advance(qsizetype n) { m_start += n; }
    // Where the next byte is, from the start of the journal.
    qint64 place() const { return m_base + m_start; }
    // How long the journal is.
    qint64 size() const { return m_file ? qMax(m_file->size(), m_base + m_end) : m_whole.size(); }
    const QString &error() const { return m_error; }

private:
    static constexpr qsizetype kPiece = 1024 * 1024;

    const char *data() const { return m_file ? m_buffer.data() : m_whole.data(); }

    // Reads the next piece, keeping the bytes not yet taken and making room for `n` of them.
    void fill(qsizetype n)
    {
        if (qsizetype(m_buffer.size()) - m_start < n) {
            const qsizetype kept = m_end - m_start;
            std::memmove(m_buffer.data(), m_buffer.data() + m_start, size_t(kept));
            m_base += m_start;
            m_start = 0;
            m_end = kept;
            if (qsizetype(m_buffer.size()) < n)
                m_buffer.resize(size_t(qMax(n, 2 * qsizetype(m_buffer.size()))));
        }
        const qint64 got = m_file->readPiece(m_buffer.data() + m_end, qsizetype(m_buffer.size()) - m_end, &m_error);
        if (got <= 0)
            m_atEnd = true;
        else
            m_end += qsizetype(got);
    }

    QByteArrayView m_whole;
    files::InputFile *m_file = nullptr;
    std::vector<char> m_buffer;
    qint64 m_base = 0;     // where m_buffer starts in the journal
    qsizetype m_start = 0; // the next byte not taken
    qsizetype m_end = 0;   // the end of what was read
    bool m_atEnd = false;
    QString m_error;
};

// Where each value of the journal goes in a letter of the working set; -1: nowhere.
QList<int> workingSetFields(const QStringList &names)
{
    const table::FieldList &fields = Raccomanda::letterFields();
    QList<int> fieldOf;
    for (const QString &name : names) {
        int found = -1;
        for (int i = 0; i < fields.size() && found < 0; ++i) {
            if (fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
                found = i;
        }
        fieldOf.append(found);
    }
    return fieldOf;
}

RecoveredLetters replay(JournalBytes &bytes)
{
    RecoveredLetters r;
    r.found = true;
    const QByteArray &sig = journal::signature();
    const char *head = bytes.peek(sig.size());
    if (!head || QByteArrayView(head, sig.size()) != sig) {
        r.droppedBytes = bytes.size();
        r.error = bytes.error();
        return r;
    }
    bytes.advance(sig.size());

    // Letters by number, each packed as the working set keeps it as soon as it is read;
    // a removed letter leaves an empty slot, dropped at the end.
    const table::FieldList &fields = Raccomanda::letterFields();
    QList<quint32> sums; // CRC-32 of each kept letter's values, as the Saved record has them
    QHash<int, qsizetype> slotOf;
    QList<int> fieldOf; // the working set's field of each value in the journal
    int recIdColumn = -1;
    QVector<QVariant> values(fields.size()); // one letter on its way to a row
    // A letter stored or removed is no longer the one being typed.
    const auto settled = [&r, &recIdColumn](int number) {
        if (r.hasPending() && r.pending.at(recIdColumn).toInt() == number)
            r.pending.clear();
    };

    while (const char *frame = bytes.peek(journal::kFrameBytes)) {
        const quint32 length = qFromLittleEndian<quint32>(frame);
        const quint32 checksum = qFromLittleEndian<quint32>(frame + 4);
        if (length == 0 || length > journal::kMaxPayload)
            break;
        const char *record = bytes.peek(journal::kFrameBytes + qsizetype(length));
        if (!record)
            break;
        const QByteArrayView payload(record + journal::kFrameBytes, length);
        if (files::crc32(payload) != checksum)
            break;

        const QByteArray body = QByteArray::fromRawData(payload.data() + 1, payload.size() - 1);
        QDataStream in(body);
        in.setVersion(QDataStream::Qt_6_0);
        bool good = true;
        switch (payload.at(0)) {
        case journal::Fields: {
            QStringList names;
            in >> names;
            good = in.status() == QDataStream::Ok && r.fieldNames.isEmpty();
            if (good) {
                r.fieldNames = names;
                fieldOf = workingSetFields(names);
                recIdColumn = int(names.indexOf(QStringLiteral("RecId")));
                good = recIdColumn >= 0;
            }
            break;
        }
        case journal::Store: {
            // The values as a QVariantList streams them, each put in its field at once.
            qint32 last = 0;
            quint32 count = 0;
            in >> last >> count;
            good = in.status() == QDataStream::Ok && recIdColumn >= 0 && count == quint32(r.fieldNames.size());
            if (!good)
                break;
            values.fill(QVariant());
            int number = 0;
            for (int i = 0; i < int(count); ++i) {
                QVariant value;
                in >> value;
                if (i == recIdColumn)
                    number = value.toInt();
                if (fieldOf.at(i) >= 0)
                    values[fieldOf.at(i)] = std::move(value);
            }
            good = in.status() == QDataStream::Ok;
            if (!good)
                break;
            QByteArray row = RowCodec::encode(fields, values);
            const quint32 sum = files::crc32(QByteArrayView(body).sliced(sizeof(qint32)));
            const auto it = slotOf.constFind(number);
            if (it != slotOf.constEnd()) {
                r.rows[*it] = std::move(row);
                sums[*it] = sum;
            } else {
                slotOf.insert(number, r.rows.size());
                r.rows.append(std::move(row));
                sums.append(sum);
            }
            r.lastNumber = qMax(r.lastNumber, qMax(int(last), number));
            settled(number);
            break;
        }
        case journal::Remove: {
            qint32 number = 0;
            qint32 last = 0;
            in >> number >> last;
            good = in.status() == QDataStream::Ok && recIdColumn >= 0;
            if (good) {
                const auto it = slotOf.constFind(number);
                if (it != slotOf.constEnd()) {
                    r.rows[*it] = QByteArray();
                    slotOf.erase(it);
                }
                r.lastNumber = qMax(r.lastNumber, int(last));
                settled(number);
            }
            break;
        }
        case journal::Saved: {
            QList<qint32> numbers;
            QList<quint32> saved;
            in >> numbers >> saved;
            good = in.status() == QDataStream::Ok && numbers.size() == saved.size();
            if (good) {
                r.saved.clear();
                r.saved.reserve(numbers.size());
                for (qsizetype i = 0; i < numbers.size(); ++i)
                    r.saved.insert(numbers.at(i), saved.at(i));
            }
            break;
        }
        case journal::Pending: {
            qint8 kind = journal::None;
            QVariantList typed;
            in >> kind;
            if (kind != journal::None)
                in >> typed;
            good = in.status() == QDataStream::Ok && recIdColumn >= 0
                   && (kind == journal::None || ((kind == journal::New || kind == journal::Edit)
                                                 && typed.size() == r.fieldNames.size()));
            if (good) {
                r.pending = typed;
                r.pendingIsNew = kind == journal::New;
            }
            break;
        }
        default:
            good = false;
        }
        if (!good)
            break;
        ++r.records;
        bytes.advance(journal::kFrameBytes + qsizetype(length));
    }
    r.droppedBytes = bytes.size() - bytes.place();
    r.error = bytes.error();

    const auto isSaved = [&r](int number, quint32 sum) {
        const auto it = r.saved.constFind(number);
        return it != r.saved.constEnd() && *it == sum;
    };
    // Changes typed into a letter count once: it is unsaved already unless it was as saved.
    if (r.hasPending()) {
        const int number = r.pending.at(recIdColumn).toInt();
        const auto it = slotOf.constFind(number);
        if (r.pendingIsNew || it == slotOf.constEnd() || isSaved(number, sums.at(*it)))
            ++r.unsaved;
    }
    // The slots of removed letters go; the others close up in place.
    const int recId = 0; // RecId leads the working set's fields
    Q_ASSERT(fields.at(recId).type == table::FieldType::AutoInc);
    qsizetype kept = 0;
    for (qsizetype i = 0; i < r.rows.size(); ++i) {
        if (r.rows.at(i).isEmpty())
            continue;
        if (!isSaved(RowCodec::decode(fields, r.rows.at(i), recId).toInt(), sums.at(i)))
            ++r.unsaved;
        if (kept != i)
            r.rows[kept] = std::move(r.rows[i]);
        ++kept;
    }
    r.rows.resize(kept);
    return r;
}

} // namespace

QVariant RecoveredLetters::value(int letter, const QString &fieldName) const
{
    const table::FieldList &fields = Raccomanda::letterFields();
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return RowCodec::decode(fields, rows.at(letter), i);
    }
    return {};
}

RecoveredLetters JournalReader::read(const QString &path)
{
    if (!QFileInfo::exists(path))
        return {};
    // A journal is read a piece at a time, so its size is no reason to refuse it;
    // only a regular file is read.
    files::InputFile file;
    QString error;
    if (!file.open(path, &error, std::numeric_limits<qint64>::max() / 2)) {
        RecoveredLetters r;
        r.found = true;
        r.error = error;
        return r;
    }
    JournalBytes bytes(file);
    return replay(bytes);
}

RecoveredLetters JournalReader::fromBytes(const QByteArray &bytes)
{
    JournalBytes whole(bytes);
    return replay(whole);
}

void JournalReader::restore(RecoveredLetters recovered, letters::Raccomanda &set)
{
    // The rows are packed with the fields of every working set.
    Q_ASSERT(set.fieldCount() == Raccomanda::letterFields().size());
    if (!set.isOpen())
        set.open();
    set.setRows(std::move(recovered.rows));
    set.setLastAutoInc(qMax(set.lastAutoInc(), recovered.lastNumber));
    set.markChanged();
    if (!recovered.hasPending())
        return;

    // The letter being typed: a new one is started again, a stored one is edited again.
    // Values go by field name, so a journal of a program with other fields still reads.
    QList<int> fieldOf;
    for (const QString &name : std::as_const(recovered.fieldNames))
        fieldOf.append(set.fieldIndex(name));
    const int recId = set.autoIncField();
    int number = -1;
    for (qsizetype i = 0; i < fieldOf.size() && i < recovered.pending.size(); ++i) {
        if (fieldOf.at(i) == recId)
            number = recovered.pending.at(i).toInt();
    }
    if (!recovered.pendingIsNew && number >= 0 && set.locate(set.field(recId).name, number)) {
        set.edit();
    } else {
        set.last();
        set.append();
    }
    for (qsizetype i = 0; i < recovered.pending.size() && i < fieldOf.size(); ++i) {
        const int field = fieldOf.at(i);
        if (field < 0 || field == recId)
            continue;
        const QVariant &value = recovered.pending.at(i);
        if (set.value(field) != value && !(value.isNull() && set.value(field).isNull()))
            set.setValue(field, value);
    }
    if (!set.isModified())
        set.cancel();
}

} // namespace velmora::recovery
