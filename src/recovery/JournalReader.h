#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace velmora::letters {
class WorkingSet;
}

namespace velmora::recovery {

// The letters a journal holds, as they stood after its last whole record.
struct RecoveredLetters {
    bool found = false; // there was a journal file
    QString error; // it could not be read, or not to the end (reason in Italian)
    QStringList fieldNames; // as the journal names them, in the order its values follow
    // The letters in working-set order, each already packed as the working set keeps it
    // (the fields of letters::WorkingSet, matched by name; one the journal lacks is empty).
    QVector<QByteArray> rows;
    int lastNumber = 0; // the highest RecId given, deleted letters included
    int records = 0; // whole records read
    qint64 droppedBytes = 0; // a torn or damaged tail that was left out
    // The letter that was being typed, not confirmed (values in fieldNames' order;
    // empty when none).
    QVariantList pending;
    bool pendingIsNew = false;
    // The letters last saved to a file: number -> CRC-32 of their values.
    QHash<qint32, quint32> saved;
    // Letters (the one being typed among them) not in a file as they stood.
    int unsaved = 0;

    int count() const { return int(rows.size()); }
    bool hasPending() const { return !pending.isEmpty(); }
    // One value of letter `letter` (in working-set order), by field name; null for a
    // field the working set does not have.
    QVariant value(int letter, const QString &fieldName) const;
};

class JournalReader {
public:
    // Replays the journal at `path`, read a piece at a time: besides the letters
    // themselves only one record is held. Reading stops at the first record that
    // is cut short or fails its checksum: everything before it counts.
    static RecoveredLetters read(const QString &path);
    static RecoveredLetters fromBytes(const QByteArray &bytes);

    // Replaces the working set by the recovered letters: the same values, the
    // same order and numbers, and the numbering goes on after the last number
    // given. The letters count as not saved. The letter that was being typed is
    // being typed again, with what had been typed in it. Given with std::move, the
    // rows become the set's as they are; a copy shares them until either changes.
    static void restore(RecoveredLetters recovered, letters::WorkingSet &set);
};

} // namespace velmora::recovery
