#include "recovery/JournalReader.h"

#include "files/Crc32.h"
#include "files/SystemReason.h"
#include "letters/Raccomanda.h"
#include "recovery/JournalFormat.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QtEndian>

#include <cerrno>

namespace velmora::recovery {

RecoveredLetters JournalReader::read(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        const int saved = errno;
        RecoveredLetters r;
        r.found = true;
        r.error = QStringLiteral("Impossibile leggere il file di recupero %1: %2.")
                      .arg(QDir::toNativeSeparators(path), files::systemReason(file, saved));
        return r;
    }
    RecoveredLetters r = fromBytes(file.readAll());
    r.found = true;
    return r;
}

RecoveredLetters JournalReader::fromBytes(const QByteArray &bytes)
{
    RecoveredLetters r;
    r.found = true;
    const QByteArray &sig = journal::signature();
    if (!bytes.startsWith(sig)) {
        r.droppedBytes = bytes.size();
        return r;
    }

    // Letters by number; a removed letter leaves an empty slot, dropped at the end.
    QList<QVariantList> kept;
    QList<quint32> sums; // CRC-32 of each kept letter's values, as the Saved record has them
    QHash<int, qsizetype> slotOf;
    int recIdColumn = -1;
    // A letter stored or removed is no longer the one being typed.
    const auto settled = [&r, &recIdColumn](int number) {
        if (r.hasPending() && r.pending.at(recIdColumn).toInt() == number)
            r.pending.clear();
    };

    qsizetype pos = sig.size();
    while (pos < bytes.size()) {
        if (bytes.size() - pos < journal::kFrameBytes)
            break;
        const auto *frame = reinterpret_cast<const uchar *>(bytes.constData() + pos);
        const quint32 length = qFromLittleEndian<quint32>(frame);
        const quint32 checksum = qFromLittleEndian<quint32>(frame + 4);
        if (length == 0 || length > journal::kMaxPayload || bytes.size() - pos - journal::kFrameBytes < qsizetype(length))
            break;
        const QByteArrayView payload(bytes.constData() + pos + journal::kFrameBytes, length);
        if (files::crc32(payload) != checksum)
            break;

        QByteArray body = payload.sliced(1).toByteArray();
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
                recIdColumn = int(names.indexOf(QStringLiteral("RecId")));
                good = recIdColumn >= 0;
            }
            break;
        }
        case journal::Store: {
            qint32 last = 0;
            QVariantList values;
            in >> last >> values;
            good = in.status() == QDataStream::Ok && recIdColumn >= 0 && values.size() == r.fieldNames.size();
            if (good) {
                const int number = values.at(recIdColumn).toInt();
                const quint32 sum = files::crc32(QByteArrayView(body).sliced(sizeof(qint32)));
                const auto it = slotOf.constFind(number);
                if (it != slotOf.constEnd()) {
                    kept[*it] = values;
                    sums[*it] = sum;
                } else {
                    slotOf.insert(number, kept.size());
                    kept.append(values);
                    sums.append(sum);
                }
                r.lastNumber = qMax(r.lastNumber, qMax(int(last), number));
                settled(number);
            }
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
                    kept[*it].clear();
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
                for (qsizetype i = 0; i < numbers.size(); ++i)
                    r.saved.insert(numbers.at(i), saved.at(i));
            }
            break;
        }
        case journal::Pending: {
            qint8 kind = journal::None;
            QVariantList values;
            in >> kind;
            if (kind != journal::None)
                in >> values;
            good = in.status() == QDataStream::Ok && recIdColumn >= 0
                   && (kind == journal::None || ((kind == journal::New || kind == journal::Edit)
                                                 && values.size() == r.fieldNames.size()));
            if (good) {
                r.pending = values;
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
        pos += journal::kFrameBytes + length;
    }
    r.droppedBytes = bytes.size() - pos;
    const auto isSaved = [&r](int number, quint32 sum) {
        const auto it = r.saved.constFind(number);
        return it != r.saved.constEnd() && *it == sum;
    };
    for (qsizetype i = 0; i < kept.size(); ++i) {
        if (kept.at(i).isEmpty())
            continue;
        if (!isSaved(kept.at(i).at(recIdColumn).toInt(), sums.at(i)))
            ++r.unsaved;
        r.letters.append(std::move(kept[i]));
    }
    // Changes typed into a letter count once: it is unsaved already unless it was as saved.
    if (r.hasPending()) {
        const int number = r.pending.at(recIdColumn).toInt();
        const auto it = slotOf.constFind(number);
        if (r.pendingIsNew || it == slotOf.constEnd() || isSaved(number, sums.at(*it)))
            ++r.unsaved;
    }
    return r;
}

void JournalReader::restore(const RecoveredLetters &recovered, letters::Raccomanda &set)
{
    // Values go by field name, so a journal of a program with other fields still reads.
    QList<int> fieldOf;
    for (const QString &name : recovered.fieldNames)
        fieldOf.append(set.fieldIndex(name));

    QVector<QByteArray> rows;
    rows.reserve(recovered.letters.size());
    QVector<QVariant> values(set.fieldCount());
    for (const QVariantList &letter : recovered.letters) {
        values.fill(QVariant());
        for (qsizetype i = 0; i < letter.size() && i < fieldOf.size(); ++i) {
            if (fieldOf.at(i) >= 0)
                values[fieldOf.at(i)] = letter.at(i);
        }
        rows.append(set.encodeRow(values));
    }
    if (!set.isOpen())
        set.open();
    set.setRows(std::move(rows));
    set.setLastAutoInc(qMax(set.lastAutoInc(), recovered.lastNumber));
    set.markChanged();
    if (!recovered.hasPending())
        return;

    // The letter being typed: a new one is started again, a stored one is edited again.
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
