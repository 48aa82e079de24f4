#pragma once

#include "table/FieldDef.h"
#include "table/TableError.h"
#include "table/TableFilter.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QVariant>
#include <QVector>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace velmora::table {

// The values of an entry about to be stored, as the before-store hook sees them: the
// edit buffer of an entry stored through post(), or an entry of a TableAppender.
class EntryValues {
public:
    virtual ~EntryValues() = default;
    virtual QVariant value(int field) const = 0;
    // Text is cut to the field's size, as Table::setValue cuts it.
    virtual void setValue(int field, const QVariant &value) = 0;
};

// An in-memory table: typed fields, entries in order, a cursor and the
// browse / edit / insert states of a data-entry form.
//
// Values of the current entry are read and written by field; while an entry is
// being edited or inserted its values live in an edit buffer until it is stored
// (post) or dropped (cancel). Moving the cursor settles a pending entry first:
// a changed entry is stored, an unchanged one is dropped.
class Table : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    Q_ENUM(State)

    Table(const QString &name, const FieldList &fields, QObject *parent = nullptr);
    ~Table() override;

    const QString &name() const { return m_name; }
    const FieldList &fields() const { return m_fields; }
    int fieldCount() const { return int(m_fields.size()); }
    const FieldDef &field(int i) const { return m_fields.at(i); }
    // Case-insensitive; -1 when there is no such field.
    int fieldIndex(const QString &name) const;
    int autoIncField() const { return m_autoIncField; }
    // Replaces the structure; every entry goes, the numbering, order and restore point restart.
    void setFields(const FieldList &fields);
    // Gives a field a new name, keeping its values. False when there is no field `oldName`
    // (matched without regard to case) or another field already has the new name.
    bool renameField(const QString &oldName, const QString &newName);
    // Takes the structure and every entry of another table, in its current order (a pending
    // entry of `source` is settled first; its current entry stays). The filter switch goes off,
    // the order is cleared and the copied content becomes the restore point. `progress`, when
    // given, hears the percentage copied after entries 1, 1 + step, 1 + 2 * step ... where
    // step is count / 100 + 1.
    void copyFrom(Table &source, const std::function<void(int percent)> &progress = {});

    // --- lifetime ---
    // Opening an in-memory table gives it no entries unless rows were loaded into it.
    void open();
    // Closing discards every entry and restarts the numbering.
    void close();
    bool isOpen() const { return m_state != State::Inactive; }

    // --- cursor ---
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }
    // Stored entries; a new entry not yet stored is not counted.
    int recordCount() const { return int(m_rows.size()); }
    // No stored entry and no new entry under way.
    bool isEmpty() const { return m_rows.isEmpty() && m_state != State::Insert; }
    // Index of the current entry; while inserting, the place of the new entry; -1 when empty.
    int recNo() const;
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    void first();
    void last();
    void next();
    void prior();
    // Makes entry `index` current (settling a pending entry first).
    void moveTo(int index);
    // Makes current the first entry whose field holds the value; false (cursor unchanged) if none.
    // While the filter is on, only entries it lets through are found.
    bool locate(const QString &fieldName, const QVariant &value);

    // --- values ---
    QVariant value(int field) const;
    QVariant value(const QString &fieldName) const;
    // Display text of a value under the default locale (see FieldText); empty for no value.
    QString text(int field) const;
    // Only while editing or inserting. Text is cut to the field's size.
    void setValue(int field, const QVariant &value);
    void setValue(const QString &fieldName, const QVariant &value);
    QVariant rowValue(int row, int field) const;
    // Puts one value straight into a stored entry, without the edit states or the
    // before-store hook: for walks that change one field of many entries. Text is cut
    // to the field's size. The entry counts as changed; bound controls hear rowChanged
    // (or one refresh at the end while they are suspended). Nothing happens to an entry
    // that is being edited.
    void setRowValue(int row, int field, const QVariant &value);
    const QByteArray &rawRow(int row) const { return m_rows.at(row); }

    // --- editing ---
    // Settles a pending entry, then starts a new, empty entry at the end.
    void append();
    // Puts the current entry in edit state; on an empty table starts a new entry.
    // Does nothing while an entry is already being edited or inserted.
    void edit();
    // Stores the pending entry. False when a bound control refused its text; the entry stays pending.
    bool post();
    // Drops the pending entry: an edited entry gets back its values, a new one disappears.
    void cancel();
    // Removes the current entry; while inserting, only drops the new entry.
    void remove();
    // The settling rule: a changed pending entry is stored, an unchanged one is dropped.
    // False when a store was refused.
    bool checkBrowseMode();
    // True when a value of the pending entry was assigned since the edit began.
    bool isModified() const { return m_modified; }
    // Removes every entry at once and restarts the numbering. The restore point becomes
    // empty too (Revert cannot bring the entries back), and emptying alone is no change
    // for hasUncommittedChanges().
    void empty();
    // Settles a pending entry, then starts a new entry holding a copy of every value of the
    // current one; the auto-increment field gets a new number when it is stored.
    // On a table without entries nothing happens and an error is returned.
    TableError duplicate();

    // --- restore point ---
    // Makes the entries as they now are the restore point.
    void commit();
    // Drops a pending entry, then brings the entries back to the restore point (in the order
    // set, if one is). The numbering is not turned back.
    void revert();
    // True when an entry was stored or removed since the last commit (or load).
    bool hasUncommittedChanges() const { return m_changed; }
    // Counts the entries as changed since the restore point (entries brought back from
    // somewhere other than a file the user saved).
    void markChanged()
    {
        m_changed = true;
        m_everyChanged = true;
    }
    const QVector<QByteArray> &restorePoint() const { return m_restore; }

    // --- what changed since the restore point, for stores that write only that ---
    // The numbers (auto-increment values) of the entries stored, changed or removed since
    // the restore point. When the changes cannot be told apart by number (no auto-increment
    // field, an entry without a number, entries brought back wholesale), everyEntryChanged()
    // says so and the set means nothing.
    const QSet<qint32> &changedNumbers() const { return m_changedNumbers; }
    bool everyEntryChanged() const { return m_everyChanged; }
    // Every entry of the restore point was removed at once (empty()) since the last commit.
    bool emptiedSinceCommit() const { return m_emptied; }
    // The number of an entry (of `row`, packed), none when the table has no auto-increment
    // field or the entry holds no number.
    std::optional<qint32> numberOf(const QByteArray &row) const;
    // The stored entry holding a number; -1 when none does.
    int rowOfNumber(qint32 number) const;
    // Entries as another program stored them: each number's entry is replaced, added, or
    // (for an empty row) removed, in the entries and in the restore point alike, without
    // counting as a change here (an entry taken is no longer one to write). An entry being
    // edited is left alone. Bound controls hear of each one. With `restorePointOnly` only
    // the restore point takes them: the entries here then count as changed over them.
    void takeStoredEntries(const QHash<qint32, QByteArray> &entries, bool restorePointOnly = false);
    // Gives a new entry, not yet in the restore point, another number (another program
    // gave its number first). The numbering goes on after the higher of the two.
    void renumber(qint32 from, qint32 to);

    // --- order ---
    // Sorts the entries ascending by the field (named without regard to case), keeping the
    // current entry current. Text compares by Windows-1252 code, case-sensitive, empty first
    // and a prefix before its extensions; numbers, dates and booleans by value, empty first.
    // Equal values keep their relative order. Setting the order already set does nothing;
    // entries stored later keep their place until an order is set again.
    // False for an unknown field or when a pending entry could not be stored.
    bool setOrder(const QString &fieldName);
    // The field of the order set, or empty.
    QString order() const;
    void clearOrder() { m_orderField = -1; }

    // --- filter ---
    // Sets the filter text; the switch stays as it is. A text that does not read (or names a
    // field the table lacks) is kept, but the filter cannot be switched on until it reads;
    // the error says where reading stopped. Setting a new text while the switch is on
    // applies it at once (an unreadable one switches the filter off).
    TableError setFilter(const QString &expression);
    const QString &filter() const { return m_filterText; }
    // Switches the filter on or off. While on, moving the cursor visits only the entries
    // it lets through. Switching on an unreadable filter fails and leaves it off.
    TableError setFiltered(bool on);
    bool isFiltered() const { return m_filtered; }
    // True when the entry is visible: the filter is off or lets it through.
    bool rowVisible(int row) const;
    // Entries the filter lets through (every stored entry while it is off).
    int visibleCount() const;
    // For grids that show only what the filter lets through: the entry shown at position
    // `i` (-1 when out of range), and the position of an entry (-1 when hidden). Without
    // a filter both are the identity.
    int visibleRowAt(int i) const;
    int visiblePosition(int row) const;

    // Replaces every entry (loading from a file); the cursor goes to the first entry.
    void setRows(QVector<QByteArray> rows);
    const QVector<QByteArray> &rows() const { return m_rows; }
    QByteArray encodeRow(const QVector<QVariant> &values) const;

    // --- numbering ---
    // The last number given by the auto-increment field; the next new entry gets one more.
    int lastAutoInc() const { return m_lastAutoInc; }
    void setLastAutoInc(int value) { m_lastAutoInc = value; }

    // --- hooks ---
    // Runs before every store, on the entry's values (it may set values): in post() on the
    // edit buffer, in a TableAppender on each entry it stores.
    void setBeforePost(std::function<void(EntryValues &)> hook) { m_beforePost = std::move(hook); }
    // Bound controls that keep typed text until it is needed register a flush here;
    // it returns false when the text cannot be taken (the store is then refused).
    int addEditorFlush(std::function<bool()> flush);
    void removeEditorFlush(int id);
    // Asks every bound control to hand over its typed text.
    bool updateRecord();

    // --- refresh of bound controls ---
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

signals:
    // The current entry changed: moved, its values changed, or its state changed.
    void recordChanged();
    void stateChanged(velmora::table::Table::State state);
    // Entries were replaced wholesale (open, close, empty, load, order).
    void rowsReset();
    void rowInserted(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    // The field list changed (structure replaced or a field renamed).
    void fieldsChanged();
    // One value of the pending entry was assigned.
    void fieldChanged(int field);

protected:
    bool heldBack();
    void afterNewStructure();
    void notifyRecord();
    void notifyState();
    void notifyReset();
    void notifyFields();
    void setState(State s);
    void resetCursorAfterReset();
    // Low-level access for derived tables that reorder or restore rows.
    QVector<QByteArray> &mutableRows()
    {
        rowsMutated();
        m_restoreAligned = false;
        return m_rows;
    }
    void setCursor(int index);

private:
    friend class TableAppender;
    QVector<QVariant> emptyBuffer() const;
    void releaseBuffer();
    QVariant cutToField(int field, const QVariant &value) const;
    void rebuildFieldIndex();
    void compileFilter();
    void sortRows();
    void rowsMutated()
    {
        m_locateIndexValid = false;
        m_ascendingNumbers = false;
        m_visibleValid = false;
    }
    const QVector<int> &visibleRows() const;
    // First visible entry at or after `from` (step 1) or at or before it (step -1); -1 if none.
    int visibleFrom(int from, int step) const;
    void moveToVisible();

    QString m_name;
    FieldList m_fields;
    QHash<QString, int> m_index; // lower-case name -> field
    QHash<QString, int> m_exactIndex; // name as the file spells it -> field
    int m_autoIncField = -1;

    QVector<QByteArray> m_rows;
    int m_cur = -1;
    bool m_bof = true;
    bool m_eof = true;
    State m_state = State::Inactive;

    QVector<QVariant> m_buffer;
    // Appending many entries in a row is the common case: the buffer of an appended entry
    // remembers which values were set, so storing it needs to empty only those.
    std::vector<int> m_setFields;
    bool m_bufferTracked = false; // m_setFields lists every value set since append()
    bool m_bufferBlank = false; // every value of the buffer is empty
    bool m_modified = false;
    int m_insertReturn = -1; // entry to return to when a new entry is dropped

    int m_lastAutoInc = 0;
    std::function<void(EntryValues &)> m_beforePost;
    std::map<int, std::function<bool()>> m_flushes;
    int m_nextFlushId = 1;
    bool m_flushing = false;

    int m_disableCount = 0;
    bool m_pendingRefresh = false;
    bool m_pendingFields = false;

    QVector<QByteArray> m_restore;
    // While the restore point lines up with the entries (entry i there is entry i here,
    // but for the entries changed in place since, and the entries after its end were
    // added since), commit() copies only what changed: with a big table a confirm
    // touches one entry, not every one.
    bool m_restoreAligned = true;
    QSet<int> m_changedRows;
    void restorePointLinesUp();
    bool m_changed = false;
    void noteChanged(const QByteArray &row);
    void forgetChanges();
    QSet<qint32> m_changedNumbers;
    bool m_everyChanged = false;
    bool m_emptied = false;

    int m_orderField = -1;

    QString m_filterText;
    TableFilter m_filter;
    TableError m_filterError;
    bool m_filtered = false;

    // Every entry has a number and the numbers ascend with the entries (as a file read in
    // order gives them, and new entries keep): an entry is found by its number by halving.
    bool m_ascendingNumbers = false;
    // auto-increment value -> entry, built on the first locate by that field (unless the
    // numbers ascend)
    mutable QHash<qint32, int> m_locateIndex;
    mutable bool m_locateIndexValid = false;
    // entries the filter lets through, built when a grid asks
    mutable QVector<int> m_visible;
    mutable bool m_visibleValid = false;
};

} // namespace velmora::table
