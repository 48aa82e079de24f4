#include "recovery/JournalReader.h"

#include "files/Crc32.h"
#include "files/InputFile.h"
#include "letters/WorkingSet.h"
#include "recovery/JournalFormat.h"
#include "table/RowCodec.h"

#include <QDataStream>
#include <QDate>
#include <QFileInfo>
#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <vector>

namespace velmora::recovery {

using letters::WorkingSet;
using table::RowCodec;

namespace {

// The journal's bytes a record at a time: a file read in pieces into a buffer that
// holds little more than the record being read, or bytes already in memory.
class JournalBytes {
public:
    explicit JournalBytes(QByteArrayView whole)
        : m_whole(whole)
        , m_end(whole.size())
        , m_atEnd(true)
    {
    }
    explicit JournalBytes(files::InputFile &file)
        : m_file(&file)
        , m_buffer(kPiece)
    {
    }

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
    qint64 m_base = 0; // where m_buffer starts in the journal
    qsizetype m_start = 0; // the next byte not taken
    qsizetype m_end = 0; // the end of what was read
    bool m_atEnd = false;
    QString m_error;
};

// Where each value of the journal goes in a letter of the working set; -1: nowhere.
QList<int> workingSetFields(const QStringList &names)
{
    const table::FieldList &fields = WorkingSet::letterFields();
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

// A record's body as the journal streams it.
struct BodyStream {
    explicit BodyStream(const QByteArray &body)
        : in(body)
    {
        in.setVersion(QDataStream::Qt_6_0);
    }
    QDataStream in;
};

// Packs the values of one letter, as a Store record streams them (a QVariantList), straight
// into a row of the working set: each value is read from the stream and written as its
// field keeps it, byte for byte what RowCodec::encode makes of the same value. Only the
// kinds of value a journal holds for the working set's own fields are read this way;
// for anything else pack() says no and the letter goes through QVariant.
class RowPacker {
public:
    explicit RowPacker(const table::FieldList &fields)
        : m_fields(fields)
        , m_begin(size_t(fields.size()))
        , m_end(size_t(fields.size()))
        , m_offsets(size_t(fields.size()) + 1)
    {
    }

    bool pack(QByteArrayView list, const QList<int> &fieldOf, int recIdColumn, QByteArray *row, int *number)
    {
        const char *p = list.data();
        const char *const end = p + list.size();
        if (end - p < 4 || qFromBigEndian<quint32>(p) != quint32(fieldOf.size()))
            return false;
        p += 4;
        m_data.clear();
        std::fill(m_begin.begin(), m_begin.end(), 0);
        std::fill(m_end.begin(), m_end.end(), 0);
        *number = 0;
        for (int i = 0; i < fieldOf.size(); ++i) {
            // A QVariant: its type, whether it is null (the value says that too), then the value.
            if (end - p < 5)
                return false;
            const quint32 type = qFromBigEndian<quint32>(p);
            p += 5;
            const int field = fieldOf.at(i);
            const table::FieldType kind = field >= 0 ? m_fields.at(field).type : table::FieldType::Any;
            const auto wanted = [field, kind](std::initializer_list<table::FieldType> kinds) {
                return field < 0 || std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
            };
            const qsizetype begin = qsizetype(m_data.size());
            switch (type) {
            case QMetaType::UnknownType: // no value
                break;
            case QMetaType::QString: {
                if (end - p < 4 || !wanted({table::FieldType::String, table::FieldType::Memo}))
                    return false;
                const quint32 bytes = qFromBigEndian<quint32>(p);
                p += 4;
                if (bytes == 0xFFFFFFFFu) // a null text
                    break;
                if (bytes % 2 != 0 || end - p < qint64(bytes))
                    return false;
                const qsizetype chars = qsizetype(bytes / 2);
                if (field >= 0) {
                    m_text.resize(size_t(chars));
                    qFromBigEndian<char16_t>(p, chars, m_text.data());
                    m_data.resize(size_t(begin + 3 * chars));
                    char *out = table::RowCodec::writeUtf8(m_data.data() + begin, QStringView(m_text.data(), chars));
                    m_data.resize(size_t(out - m_data.data()));
                }
                p += bytes;
                break;
            }
            case QMetaType::Int: {
                if (end - p < 4 || !wanted({table::FieldType::AutoInc, table::FieldType::Integer}))
                    return false;
                const qint32 v = qFromBigEndian<qint32>(p);
                p += 4;
                if (i == recIdColumn)
                    *number = v;
                put(field, &v, sizeof v);
                break;
            }
            case QMetaType::Double: {
                if (end - p < 8 || !wanted({table::FieldType::Float, table::FieldType::Currency}))
                    return false;
                const quint64 bits = qFromBigEndian<quint64>(p);
                p += 8;
                double v;
                std::memcpy(&v, &bits, sizeof v);
                put(field, &v, sizeof v);
                break;
            }
            case QMetaType::Bool: {
                if (end - p < 1 || !wanted({table::FieldType::Boolean}))
                    return false;
                const char v = *p != 0 ? '\1' : '\0';
                p += 1;
                put(field, &v, 1);
                break;
            }
            case QMetaType::QDate: {
                if (end - p < 8 || !wanted({table::FieldType::Date}))
                    return false;
                const QDate date = QDate::fromJulianDay(qFromBigEndian<qint64>(p));
                p += 8;
                if (date.isValid()) {
                    const qint32 v = qint32(date.toJulianDay());
                    put(field, &v, sizeof v);
                }
                break;
            }
            default:
                return false;
            }
            if (i == recIdColumn && type != QMetaType::Int && type != QMetaType::UnknownType)
                return false;
            if (field >= 0) {
                m_begin[size_t(field)] = begin;
                m_end[size_t(field)] = qsizetype(m_data.size());
            }
        }
        // The values in the working set's order.
        m_ordered.clear();
        for (size_t f = 0; f < m_begin.size(); ++f) {
            m_offsets[f] = quint32(m_ordered.size());
            m_ordered.insert(m_ordered.end(), m_data.begin() + m_begin[f], m_data.begin() + m_end[f]);
        }
        m_offsets.back() = quint32(m_ordered.size());
        *row = table::RowCodec::pack(int(m_begin.size()), m_offsets.data(),
                                     QByteArrayView(m_ordered.data(), qsizetype(m_ordered.size())));
        return true;
    }

private:
    void put(int field, const void *bytes, size_t size)
    {
        if (field >= 0)
            m_data.insert(m_data.end(), static_cast<const char *>(bytes), static_cast<const char *>(bytes) + size);
    }

    const table::FieldList &m_fields;
    std::vector<qsizetype> m_begin; // where each field's value is in m_data
    std::vector<qsizetype> m_end;
    std::vector<quint32> m_offsets;
    std::vector<char> m_data;
    std::vector<char> m_ordered;
    std::vector<char16_t> m_text;
};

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
    const table::FieldList &fields = WorkingSet::letterFields();
    QList<quint32> sums; // CRC-32 of each kept letter's values, as the Saved record has them
    QHash<int, qsizetype> slotOf;
    QList<int> fieldOf; // the working set's field of each value in the journal
    int recIdColumn = -1;
    RowPacker packer(fields);
    QVector<QVariant> values(fields.size()); // one letter on its way to a row, when not packed straight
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
        bool good = true;
        switch (payload.at(0)) {
        case journal::Fields: {
            BodyStream stream(body);
            QDataStream &in = stream.in;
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
            // The last number given, then the values of the letter.
            good = recIdColumn >= 0 && body.size() >= qsizetype(sizeof(qint32));
            if (!good)
                break;
            const qint32 last = qFromBigEndian<qint32>(body.constData());
            const QByteArrayView list = QByteArrayView(body).sliced(sizeof(qint32));
            QByteArray row;
            int number = 0;
            if (!packer.pack(list, fieldOf, recIdColumn, &row, &number)) {
                // Values of another kind: each read as a QVariant, put in its field by name.
                BodyStream stream(body);
                QDataStream &in = stream.in;
                in.skipRawData(sizeof(qint32));
                quint32 count = 0;
                in >> count;
                good = in.status() == QDataStream::Ok && count == quint32(r.fieldNames.size());
                if (!good)
                    break;
                values.fill(QVariant());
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
                row = RowCodec::encode(fields, values);
            }
            const quint32 sum = files::crc32(list);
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
            BodyStream stream(body);
            QDataStream &in = stream.in;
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
            BodyStream stream(body);
            QDataStream &in = stream.in;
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
            BodyStream stream(body);
            QDataStream &in = stream.in;
            qint8 kind = journal::None;
            QVariantList typed;
            in >> kind;
            if (kind != journal::None)
                in >> typed;
            good = in.status() == QDataStream::Ok && recIdColumn >= 0
                && (kind == journal::None
                    || ((kind == journal::New || kind == journal::Edit) && typed.size() == r.fieldNames.size()));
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
    const table::FieldList &fields = WorkingSet::letterFields();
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

void JournalReader::restore(RecoveredLetters recovered, letters::WorkingSet &set)
{
    // The rows are packed with the fields of every working set.
    Q_ASSERT(set.fieldCount() == WorkingSet::letterFields().size());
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
