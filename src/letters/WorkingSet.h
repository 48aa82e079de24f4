#pragma once

#include "table/Table.h"

#include <QStringList>

#include <functional>

namespace velmora::letters {

// The working set of letters: an ordered, in-memory table that starts empty,
// numbers its letters with RecId and is never sorted. Printing, the letter
// files and batch creation all walk it in its own order.
class WorkingSet : public table::Table {
    Q_OBJECT
public:
    explicit WorkingSet(QObject *parent = nullptr);

    // RecId followed by the 27 stored fields, in table order.
    static const table::FieldList &letterFields();
    // The 27 stored fields (every field but RecId), in table order.
    static const QStringList &storedFieldNames();

    // "Nuova": settles a pending letter, then starts a new, empty one at the end.
    void newLetter();
    // "Conferma": stores the current letter when it is pending; otherwise nothing.
    bool confirm();
    // "Azzera": every letter, a pending one included, is gone and numbering restarts at 1.
    void clearAll();

    // True when letters were typed, stored or removed since the set was last saved,
    // loaded or emptied. Text still in a bound box is handed to the letter first.
    bool hasUnsavedLetters();
    // The letters as they stand are in a file (after a save or a load).
    void markSaved()
    {
        commit();
        emit saved();
    }

    // Visits every letter from the first, with the bound controls frozen; the
    // visitor reads the current letter. A pending letter is settled first.
    // Afterwards the last letter is current.
    void forEachLetter(const std::function<void()> &visit);

signals:
    // markSaved(): the letters as they stand are in a file.
    void saved();
};

} // namespace velmora::letters
