#include "recovery/JournalReader.h"

#include "files/SystemReason.h"
#include "letters/Raccomanda.h"
#include "recovery/Crc32.h"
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
    QHash<int, qsizetype> slotOf;
    int recIdColumn = -1;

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
        if (crc32(payload) != checksum)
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
                const auto it = slotOf.constFind(number);
                if (it != slotOf.constEnd()) {
                    kept[*it] = values;
                } else {
                    slotOf.insert(number, kept.size());
                    kept.append(values);
                }
                r.lastNumber = qMax(r.lastNumber, qMax(int(last), number));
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
    for (QVariantList &values : kept) {
        if (!values.isEmpty())
            r.letters.append(std::move(values));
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
}

} // namespace velmora::recovery
