#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace velmora::letters {
class Raccomanda;
}

namespace velmora::recovery {

// The letters a journal holds, as they stood after its last whole record.
struct RecoveredLetters {
    bool found = false;       // there was a journal file
    QString error;            // it could not be read at all (reason in Italian)
    QStringList fieldNames;
    QList<QVariantList> letters; // in working-set order, values in fieldNames' order
    int lastNumber = 0;       // the highest RecId given, deleted letters included
    int records = 0;          // whole records read
    qint64 droppedBytes = 0;  // a torn or damaged tail that was left out

    int count() const { return int(letters.size()); }
};

class JournalReader {
public:
    // Replays the journal at `path`. Reading stops at the first record that is
    // cut short or fails its checksum: everything before it counts.
    static RecoveredLetters read(const QString &path);
    static RecoveredLetters fromBytes(const QByteArray &bytes);

    // Replaces the working set by the recovered letters: the same values, the
    // same order and numbers, and the numbering goes on after the last number
    // given. The letters count as not saved.
    static void restore(const RecoveredLetters &recovered, letters::Raccomanda &set);
};

} // namespace velmora::recovery
