/*
 * Keeps a table's entries as encoded rows, with a cursor, one edit buffer, a restore point and the
 * set of entry numbers changed since that point. append(), edit() and duplicate() fill the buffer;
 * post() encodes it into the row list and notes the entry's number; commit() copies the rows into
 * the restore point and forgets the changes; revert() brings the restore point back. Filtering,
 * ordering and lookup by number all work over the same row list. Every notification goes through
 * heldBack(), so while controls are disabled only one refresh is sent, from enableControls().
 * takeStoredEntries() and renumber() bring in entries given by number from outside the table.
 */
#include "table/Table.h"

#include "table/Cp1252.h"
#include "table/FieldText.h"
#include "table/RowCodec.h"

#include <QDate>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <vector>

namespace velmora::table {

Table::Table(const QString &name, const FieldList &fields, QObject *parent)
    : QObject(parent)
    , m_name(name)
    , m_fields(fields)
{
    // Must run before any lookup by name or number: it also finds m_autoIncField, which numberOf()
    // and rowOfNumber() depend on.
    rebuildFieldIndex();
}

void Table::rebuildFieldIndex()
{
    m_index.clear();
    m_exactIndex.clear();
    m_autoIncField = -1;
    for (int i = 0; i < m_fields.size(); ++i) {
        // When two names differ only in case, the later index overwrites the earlier one.
        m_index.insert(m_fields.at(i).name.toLower(), i);
        // Only the first AutoInc field is the number field; any later one is an ordinary value.
        if (m_fields.at(i).type == FieldType::AutoInc && m_autoIncField < 0)
            m_autoIncField = i;
    }
    // The same answer as the lowered lookup (the last of names equal but for case wins).
    for (const FieldDef &f : std::as_const(m_fields))
        m_exactIndex.insert(f.name, m_index.value(f.name.toLower()));
}

Table::~Table() = default;

int Table::fieldIndex(const QString &name) const
{
    // Callers mostly spell the name as the file does: try that before lowering it.
    if (const auto exact = m_exactIndex.constFind(name); exact != m_exactIndex.cend())
        return exact.value();
    // Returns -1 when neither the exact spelling nor the lowered one is known.
    return m_index.value(name.toLower(), -1);
}

// --- lifetime -------------------------------------------------------------

void Table::open()
{
    // Opening an open table does nothing; otherwise it browses from the first row, with bof set.
    if (isOpen())
        return;
    m_state = State::Browse;
    resetCursorAfterReset();
    notifyReset();
    notifyState();
    notifyRecord();
}

void Table::close()
{
    // Closing drops the entries, the restore point and every record of change, and leaves the
    // cursor at -1 in the Inactive state.
    m_rows.clear();
    m_restore.clear();
    restorePointLinesUp();
    m_changed = false;
    forgetChanges();
    m_orderField = -1;
    rowsMutated();
    m_buffer.clear();
    m_modified = false;
    m_lastAutoInc = 0;
    m_cur = -1;
    m_bof = m_eof = true;
    m_state = State::Inactive;
    notifyReset();
    notifyState();
    notifyRecord();
}

// --- cursor ---------------------------------------------------------------

int Table::recNo() const
{
    // An entry being inserted sits past the last row: with 5 rows recNo() is 5.
    if (m_state == State::Insert)
        return int(m_rows.size());
    return m_cur;
}

void Table::setCursor(int index)
{
    if (m_rows.isEmpty()) {
        m_cur = -1;
        m_bof = m_eof = true;
        return;
    }
    // Clamps into range: index 9 with 4 rows gives 3, and -2 gives 0.
    m_cur = qBound(0, index, int(m_rows.size()) - 1);
    m_bof = m_eof = false;
}

void Table::resetCursorAfterReset()
{
    setCursor(0);
    m_bof = true;
    // bof is always set here; eof only when there are no rows.
    m_eof = m_rows.isEmpty();
}

void Table::first()
{
    if (!checkBrowseMode())
        return;
    resetCursorAfterReset();
    if (m_filtered) {
        // With a filter, first() lands on the first visible row, or on -1 with eof when none is
        // visible; bof stays set.
        m_cur = visibleFrom(0, 1);
        m_eof = m_cur < 0;
    }
    notifyRecord();
}

void Table::last()
{
    if (!checkBrowseMode())
        return;
    setCursor(int(m_rows.size()) - 1);
    m_eof = true;
    if (m_filtered) {
        // With a filter, last() lands on the last visible row, or on -1 with bof when none is
        // visible.
        m_cur = visibleFrom(int(m_rows.size()) - 1, -1);
        m_bof = m_cur < 0;
    }
    notifyRecord();
}

void Table::next()
{
    if (!checkBrowseMode())
        return;
    // With no current row there is nothing to move from; when no visible row follows, only eof is
    // set, the cursor stays and no signal is sent.
    const int n = m_cur < 0 ? -1 : visibleFrom(m_cur + 1, 1);
    if (n >= 0) {
        m_cur = n;
        m_bof = m_eof = false;
        notifyRecord();
    } else {
        m_eof = true;
    }
}

void Table::prior()
{
    if (!checkBrowseMode())
        return;
    // Mirrors next(): on the first row, or with no visible row before it, only bof is set.
    const int p = m_cur <= 0 ? -1 : visibleFrom(m_cur - 1, -1);
    if (p >= 0) {
        m_cur = p;
        m_bof = m_eof = false;
        notifyRecord();
    } else {
        m_bof = true;
    }
}

int Table::visibleFrom(int from, int step) const
{
    // step is 1 or -1; a start outside the rows ends at once with -1.
    for (int i = from; i >= 0 && i < m_rows.size(); i += step) {
        if (rowVisible(i))
            return i;
    }
    return -1;
}

bool Table::rowVisible(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return false;
    return !m_filtered || m_filter.matches(m_fields, m_rows.at(row));
}

const QVector<int> &Table::visibleRows() const
{
    // The list is cached in mutable members and built lazily. It tests the filter whether or not
    // filtering is on, so callers only use it while m_filtered is set.
    if (!m_visibleValid) {
        m_visible.clear();
        for (int r = 0; r < m_rows.size(); ++r) {
            if (m_filter.matches(m_fields, m_rows.at(r)))
                m_visible.append(r);
        }
        m_visibleValid = true;
    }
    return m_visible;
}

int Table::visibleCount() const
{
    return m_filtered ? int(visibleRows().size()) : int(m_rows.size());
}

int Table::visibleRowAt(int i) const
{
    if (!m_filtered)
        return i >= 0 && i < m_rows.size() ? i : -1;
    const QVector<int> &v = visibleRows();
    return i >= 0 && i < v.size() ? v.at(i) : -1;
}

int Table::visiblePosition(int row) const
{
    if (!m_filtered)
        return row >= 0 && row < m_rows.size() ? row : -1;
    const QVector<int> &v = visibleRows();
    // Binary search is valid because the list is built in ascending row order: with visible rows
    // {2, 5, 9}, row 5 gives 1 and row 6 gives -1.
    const auto it = std::lower_bound(v.begin(), v.end(), row);
    return it != v.end() && *it == row ? int(it - v.begin()) : -1;
}

// Keeps the cursor off entries the filter hides: the next visible one, else the one before.
void Table::moveToVisible()
{
    if (!m_filtered || m_rows.isEmpty())
        return;
    const int from = qMax(m_cur, 0);
    int r = visibleFrom(from, 1);
    // When nothing visible follows, the search goes backwards from the row before; when nothing is
    // visible at all, the cursor becomes -1 with both flags set.
    if (r < 0)
        r = visibleFrom(from - 1, -1);
    m_cur = r;
    if (r < 0)
        m_bof = m_eof = true;
}

void Table::moveTo(int index)
{
    if (!checkBrowseMode())
        return;
    setCursor(index);
    notifyRecord();
}

bool Table::locate(const QString &fieldName, const QVariant &value)
{
    const int f = fieldIndex(fieldName);
    if (f < 0)
        return false;
    if (!checkBrowseMode())
        return false;
    // Numbers are unique: the batch pass finds one entry per ticked row, so keep a lookup.
    bool isKey = false;
    // Fast path only when the value is an integer whose text is exactly its number: "42"
    // qualifies, "042" falls through to the scan.
    const int key = value.toInt(&isKey);
    if (f == m_autoIncField && isKey && QString::number(key) == value.toString()) {
        const int r = rowOfNumber(key);
        // An entry the filter hides counts as not found, even when its number matches.
        if (r < 0 || !rowVisible(r))
            return false;
        setCursor(r);
        notifyRecord();
        return true;
    }
    for (int r = 0; r < m_rows.size(); ++r) {
        const QVariant v = RowCodec::decode(m_fields, m_rows.at(r), f);
        // A match compares the variants themselves or, when both are valid, their text; hidden
        // matches are skipped and the scan goes on.
        if ((v == value || (v.isValid() && value.isValid() && v.toString() == value.toString())) && rowVisible(r)) {
            setCursor(r);
            notifyRecord();
            return true;
        }
    }
    return false;
}

// --- values ---------------------------------------------------------------

QVariant Table::value(int field) const
{
    if (field < 0 || field >= m_fields.size())
        return {};
    // While editing, the buffer answers; QVector::value gives an empty variant if the buffer is
    // shorter than the field list.
    if (isEditing())
        return m_buffer.value(field);
    if (m_cur < 0 || m_cur >= m_rows.size())
        return {};
    return RowCodec::decode(m_fields, m_rows.at(m_cur), field);
}

QVariant Table::value(const QString &fieldName) const
{
    return value(fieldIndex(fieldName));
}

QString Table::text(int field) const
{
    if (field < 0 || field >= m_fields.size())
        return {};
    // The text form comes from the shared FieldText writer applied to value(), so it follows the
    // edit buffer as well.
    return FieldText::system().write(m_fields.at(field), value(field));
}

QVariant Table::rowValue(int row, int field) const
{
    if (row < 0 || row >= m_rows.size() || field < 0 || field >= m_fields.size())
        return {};
    return RowCodec::decode(m_fields, m_rows.at(row), field);
}

void Table::setRowValue(int row, int field, const QVariant &value)
{
    if (row < 0 || row >= m_rows.size() || field < 0 || field >= m_fields.size())
        return;
    // The row being edited is left alone, since posting the buffer would overwrite the change.
    if (isEditing() && row == m_cur)
        return;
    // The row is noted before and after the change, so that when the number field changes, both
    // the old and the new number count as changed.
    noteChanged(m_rows.at(row));
    m_rows[row] = RowCodec::withValue(m_fields, m_rows.at(row), field, cutToField(field, value));
    noteChanged(m_rows.at(row));
    m_changedRows.insert(row);
    m_changed = true;
    // A new number calls rowsMutated(), as every change of numbers or row order does; any other
    // field only drops the visible-row cache.
    if (field == m_autoIncField)
        rowsMutated();
    else
        m_visibleValid = false;
    if (!heldBack())
        emit rowChanged(row);
}

QVariant Table::cutToField(int field, const QVariant &value) const
{
    const FieldDef &f = m_fields.at(field);
    // Fits a value to its field: empty strings and nulls become an invalid variant, and other
    // values are converted to the field's type.
    if (f.type == FieldType::String && value.metaType().id() == QMetaType::QString) {
        // The common case: a string that fits is kept as it is, without a copy.
        const QString &s = *static_cast<const QString *>(value.constData());
        if (s.isEmpty())
            return {};
        // A size of 0 or less means no limit; a size of 10 keeps "abcde" as it is and cuts
        // anything longer than 10 through Cp1252::cut.
        if (f.size <= 0 || s.size() <= f.size)
            return value;
        return Cp1252::cut(s, f.size);
    }
    if (!value.isValid() || value.isNull())
        return {};
    switch (f.type) {
    case FieldType::String: {
        const QString s = Cp1252::cut(value.toString(), f.size);
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    case FieldType::Memo: {
        const QString s = value.toString();
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    case FieldType::AutoInc:
    case FieldType::Integer:
        return value.toInt();
    case FieldType::Float:
    case FieldType::Currency:
        return value.toDouble();
    case FieldType::Boolean:
        return value.toBool();
    case FieldType::Date: {
        const QDate d = value.toDate();
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case FieldType::Any:
        return value;
    }
    return value;
}

void Table::setValue(int field, const QVariant &value)
{
    if (field < 0 || field >= m_fields.size() || !isOpen())
        return;
    // Setting a value starts editing on its own; edit() can fail (no current row), and then the
    // value is dropped.
    if (!isEditing())
        edit();
    if (!isEditing())
        return;
    m_buffer[field] = cutToField(field, value);
    m_bufferBlank = false;
    // Only an appended entry tracks which fields were set, so releaseBuffer() can blank just
    // those.
    if (m_bufferTracked)
        m_setFields.push_back(field);
    m_modified = true;
    if (!controlsDisabled())
        emit fieldChanged(field);
}

void Table::setValue(const QString &fieldName, const QVariant &value)
{
    setValue(fieldIndex(fieldName), value);
}

// --- editing --------------------------------------------------------------

QVector<QVariant> Table::emptyBuffer() const
{
    return QVector<QVariant>(m_fields.size());
}

QByteArray Table::encodeRow(const QVector<QVariant> &values) const
{
    return RowCodec::encode(m_fields, values);
}

void Table::append()
{
    if (!isOpen() || !checkBrowseMode())
        return;
    // Remembered so that cancel() brings the cursor back to where it was.
    m_insertReturn = m_cur;
    // Reuse the buffer's storage: appending many entries in a row is the common case.
    if (!m_bufferBlank || m_buffer.size() != m_fields.size()) {
        m_buffer.clear();
        m_buffer.resize(m_fields.size());
    }
    m_bufferBlank = false;
    m_bufferTracked = true;
    m_setFields.clear();
    if (m_autoIncField >= 0) {
        // A proposed number for display only: post() assigns the real one from m_lastAutoInc.
        m_buffer[m_autoIncField] = m_lastAutoInc + 1;
        m_setFields.push_back(m_autoIncField);
    }
    // Unmodified, so leaving the blank entry through checkBrowseMode() cancels it instead of
    // storing it.
    m_modified = false;
    m_bof = false;
    m_eof = true;
    setState(State::Insert);
    notifyRecord();
}

void Table::edit()
{
    if (!isOpen() || isEditing())
        return;
    // Editing an empty table starts a new entry instead.
    if (m_rows.isEmpty()) {
        append();
        return;
    }
    if (m_cur < 0)
        return;
    m_buffer = RowCodec::decodeAll(m_fields, m_rows.at(m_cur));
    m_bufferBlank = m_bufferTracked = false;
    m_modified = false;
    setState(State::Edit);
}

// Done with the buffer: an appended entry empties only the values it set (and keeps the
// buffer for the next one); anything else lets it go.
void Table::releaseBuffer()
{
    // Blanking pays off only when fewer than three quarters of the fields were set: with 20
    // fields, 14 set gives 56 < 60 and the buffer is kept; 15 set gives 60 and it is cleared. A
    // field set twice counts twice.
    if (m_bufferTracked && m_buffer.size() == m_fields.size() && m_setFields.size() * 4 < size_t(m_fields.size()) * 3) {
        for (const int field : m_setFields)
            m_buffer[field] = QVariant();
        m_bufferBlank = true;
    } else {
        m_buffer.clear();
        m_bufferBlank = false;
    }
    m_bufferTracked = false;
    m_setFields.clear();
}

bool Table::post()
{
    if (!isEditing())
        return true;
    // Open editors flush first; when one refuses, the table stays in edit mode and post() returns
    // false.
    if (!updateRecord())
        return false;
    if (m_beforePost) {
        // The hook sees and sets the edit buffer through the table, with its signals.
        struct Buffer : EntryValues {
            Table &table;
            explicit Buffer(Table &t)
                : table(t)
            {
            }
            QVariant value(int field) const override { return table.value(field); }
            void setValue(int field, const QVariant &value) override { table.setValue(field, value); }
        } buffer(*this);
        m_beforePost(buffer);
    }
    m_changed = true;
    // The index of numbers stays: a new entry joins it, a changed one keeps its place.
    m_visibleValid = false;
    if (m_state == State::Insert) {
        if (m_autoIncField >= 0)
            m_buffer[m_autoIncField] = ++m_lastAutoInc;
        m_rows.append(RowCodec::encode(m_fields, m_buffer));
        noteChanged(m_rows.last());
        if (m_ascendingNumbers) {
            const std::optional<qint32> n = numberOf(m_rows.last());
            // Numbers stay marked ascending only when the new one exceeds the one before it: after
            // 3 and 7, a new 8 keeps the mark and a new 5 drops it.
            m_ascendingNumbers = n && (m_rows.size() == 1 || *n > *numberOf(m_rows.at(m_rows.size() - 2)));
        }
        if (m_locateIndexValid) {
            // The lookup index is extended in place; a number already present keeps its first row.
            if (const std::optional<qint32> n = numberOf(m_rows.last()); n && !m_locateIndex.contains(*n))
                m_locateIndex.insert(*n, int(m_rows.size()) - 1);
        }
        m_cur = int(m_rows.size()) - 1;
        m_bof = m_eof = false;
        releaseBuffer();
        m_modified = false;
        m_state = State::Browse;
        if (!controlsDisabled())
            emit rowInserted(m_cur);
    } else {
        const std::optional<qint32> was = numberOf(m_rows.at(m_cur));
        noteChanged(m_rows.at(m_cur));
        m_rows[m_cur] = RowCodec::encode(m_fields, m_buffer);
        noteChanged(m_rows.at(m_cur));
        m_changedRows.insert(m_cur);
        // A changed number invalidates the lookup index and the ascending order, both of which
        // rely on numbers.
        if (numberOf(m_rows.at(m_cur)) != was) {
            m_locateIndexValid = false;
            m_ascendingNumbers = false;
        }
        releaseBuffer();
        m_modified = false;
        m_state = State::Browse;
        if (!controlsDisabled())
            emit rowChanged(m_cur);
    }
    notifyState();
    notifyRecord();
    return true;
}

void Table::cancel()
{
    if (!isEditing())
        return;
    const bool wasInsert = m_state == State::Insert;
    m_buffer.clear();
    m_modified = false;
    m_state = State::Browse;
    if (wasInsert) {
        // An insert started with no current row returns to the last row.
        setCursor(m_insertReturn < 0 ? int(m_rows.size()) - 1 : m_insertReturn);
        moveToVisible();
    }
    notifyState();
    notifyRecord();
}

void Table::remove()
{
    // Removing during an insert just drops the new entry.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_rows.isEmpty() || m_cur < 0)
        return;
    if (m_state == State::Edit) {
        // An entry being edited is removed without posting its buffer.
        m_buffer.clear();
        m_modified = false;
        m_state = State::Browse;
        notifyState();
    }
    const int row = m_cur;
    noteChanged(m_rows.at(row));
    m_rows.remove(row);
    // The restore point no longer matches the rows index for index, so commit() will copy it
    // whole.
    m_restoreAligned = false;
    m_changed = true;
    const bool ascending = m_ascendingNumbers;
    rowsMutated();
    m_ascendingNumbers = ascending; // taking an entry out keeps the others in order
    // The cursor keeps its index, so it lands on the entry that followed, or on the new last one
    // when the last was removed.
    setCursor(row);
    moveToVisible();
    if (!controlsDisabled())
        emit rowRemoved(row);
    notifyRecord();
}

bool Table::checkBrowseMode()
{
    if (!isEditing())
        return true;
    // Returns false only when a flush or the post fails; an unmodified buffer is cancelled.
    if (!updateRecord())
        return false;
    if (m_modified)
        return post();
    cancel();
    return true;
}

void Table::empty()
{
    m_rows.clear();
    m_restore.clear();
    restorePointLinesUp();
    m_changedNumbers.clear();
    m_everyChanged = false;
    // The changed numbers are forgotten, but m_emptied records that every stored entry went.
    m_emptied = true;
    rowsMutated();
    m_buffer.clear();
    m_modified = false;
    m_lastAutoInc = 0;
    if (isOpen())
        m_state = State::Browse;
    m_cur = -1;
    m_bof = m_eof = true;
    notifyReset();
    notifyState();
    notifyRecord();
}

void Table::setRows(QVector<QByteArray> rows)
{
    m_buffer.clear();
    m_modified = false;
    if (isOpen())
        m_state = State::Browse;
    m_rows = std::move(rows);
    m_changed = false;
    forgetChanges();
    m_orderField = -1;
    rowsMutated();
    // One walk over the entries gives the highest number, tells whether the numbers ascend
    // (then an entry is found by its number without an index), and makes the restore point
    // a list of its own, so that the first store does not copy the whole list.
    m_restore.clear();
    m_restore.reserve(m_rows.size());
    restorePointLinesUp();
    int highest = 0;
    bool ascending = m_autoIncField >= 0;
    std::optional<qint32> previous;
    for (const QByteArray &r : std::as_const(m_rows)) {
        m_restore.append(r);
        if (m_autoIncField < 0)
            continue;
        const std::optional<qint32> n = numberOf(r);
        // With numbers 3, 5, 5 the second 5 clears ascending; the highest stays 5. A row without a
        // number also clears it.
        if (!n || (previous && *n <= *previous))
            ascending = false;
        previous = n;
        if (n)
            highest = qMax(highest, *n);
    }
    m_ascendingNumbers = ascending;
    m_lastAutoInc = highest;
    resetCursorAfterReset();
    moveToVisible();
    notifyReset();
    notifyState();
    notifyRecord();
}

// --- hooks ----------------------------------------------------------------

int Table::addEditorFlush(std::function<bool()> flush)
{
    // Ids only grow, so an id removed is never handed out again.
    const int id = m_nextFlushId++;
    m_flushes.emplace(id, std::move(flush));
    return id;
}

void Table::removeEditorFlush(int id)
{
    m_flushes.erase(id);
}

bool Table::updateRecord()
{
    // m_flushing keeps a flush that reaches updateRecord() again from running the flushes a second
    // time.
    if (m_flushing || m_flushes.empty())
        return true;
    m_flushing = true;
    bool ok = true;
    // A flush may register or remove others (a window closing): walk the keys as they
    // were, and call only those still registered.
    QVarLengthArray<int, 16> ids;
    for (const auto &entry : m_flushes)
        ids.append(entry.first);
    for (const int id : ids) {
        const auto it = m_flushes.find(id);
        // The function is copied before the call, so a flush that removes itself does not destroy
        // the code that is running. Every flush runs even after one fails.
        if (it != m_flushes.end() && !std::function<bool()>(it->second)())
            ok = false;
    }
    m_flushing = false;
    return ok;
}

// --- refresh --------------------------------------------------------------

void Table::disableControls()
{
    // A counter, so disable and enable calls nest.
    ++m_disableCount;
}

void Table::enableControls()
{
    // An enable without a matching disable is ignored.
    if (m_disableCount == 0)
        return;
    // Only the last enable sends what was held back: fields first, then one reset, state and
    // record.
    if (--m_disableCount == 0 && m_pendingRefresh) {
        m_pendingRefresh = false;
        if (m_pendingFields) {
            m_pendingFields = false;
            emit fieldsChanged();
        }
        emit rowsReset();
        emit stateChanged(m_state);
        emit recordChanged();
    }
}

void Table::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    notifyState();
}

// While the refresh is suspended, a notification is only remembered; one
// refresh is sent when it resumes.
bool Table::heldBack()
{
    if (!controlsDisabled())
        return false;
    m_pendingRefresh = true;
    return true;
}

void Table::notifyRecord()
{
    if (!heldBack())
        emit recordChanged();
}

void Table::notifyState()
{
    if (!heldBack())
        emit stateChanged(m_state);
}

void Table::notifyReset()
{
    if (!heldBack())
        emit rowsReset();
}

void Table::notifyFields()
{
    // Fields get their own pending flag because enableControls() sends fieldsChanged only when it
    // was held back.
    if (heldBack()) {
        m_pendingFields = true;
        return;
    }
    emit fieldsChanged();
}

// --- structure ------------------------------------------------------------

void Table::setFields(const FieldList &fields)
{
    m_fields = fields;
    rebuildFieldIndex();
    // New fields make the old encoded rows unreadable, so all entries and the restore point go.
    m_rows.clear();
    m_restore.clear();
    restorePointLinesUp();
    m_buffer.clear();
    m_modified = false;
    m_changed = false;
    forgetChanges();
    m_lastAutoInc = 0;
    afterNewStructure();
}

// After the fields and rows were replaced wholesale: no order, browsing, the
// filter read again for the new fields, the first entry current.
void Table::afterNewStructure()
{
    m_orderField = -1;
    rowsMutated();
    if (isOpen())
        m_state = State::Browse;
    // The filter text is parsed again against the new fields; if it no longer parses, filtering is
    // switched off.
    compileFilter();
    resetCursorAfterReset();
    notifyFields();
    notifyReset();
    notifyState();
    notifyRecord();
}

bool Table::renameField(const QString &oldName, const QString &newName)
{
    const int f = fieldIndex(oldName);
    if (f < 0 || newName.isEmpty())
        return false;
    const int other = fieldIndex(newName);
    // The new name may not belong to another field (ignoring case), but a field may be renamed to
    // a case variant of its own name.
    if (other >= 0 && other != f)
        return false;
    m_fields[f].name = newName;
    // A renamed field marks every entry as changed.
    m_everyChanged = true;
    rebuildFieldIndex();
    const bool wasFiltered = m_filtered;
    compileFilter();
    notifyFields();
    // When the filter no longer parses under the new name, filtering turned off, so the cursor and
    // views are refreshed.
    if (wasFiltered != m_filtered) {
        moveToVisible();
        notifyReset();
        notifyRecord();
    }
    return true;
}

void Table::copyFrom(Table &source, const std::function<void(int percent)> &progress)
{
    // Any edit in the source is posted or cancelled first; the result is not checked.
    source.checkBrowseMode();
    const QVector<QByteArray> &from = source.rows();
    m_filtered = false;
    m_fields = source.fields();
    rebuildFieldIndex();
    m_buffer.clear();
    m_modified = false;
    m_rows.clear();
    m_rows.reserve(from.size());
    const int total = int(from.size());
    // Progress about every 1%: 250 entries give step 3 and calls at 0, 3, 6 and so on; an empty
    // source makes no call.
    const int step = total / 100 + 1;
    for (int i = 0; i < total; ++i) {
        m_rows.append(from.at(i)); // shared, not copied
        if (progress && i % step == 0)
            progress(qRound(100.0 * (i + 1) / total));
    }
    // Unlike setRows() and commit(), the restore point here shares the list with the rows.
    m_restore = m_rows;
    restorePointLinesUp();
    m_changed = false;
    forgetChanges();
    m_lastAutoInc = source.lastAutoInc();
    afterNewStructure();
}

// --- duplicate, restore point -----------------------------------------------

TableError Table::duplicate()
{
    if (!isOpen())
        return TableError::make(QStringLiteral("La tabella %1 non è aperta.").arg(m_name));
    if (!checkBrowseMode())
        return TableError::make(QStringLiteral("La voce in modifica non può essere memorizzata."));
    if (m_rows.isEmpty() || m_cur < 0)
        return TableError::make(QStringLiteral("Non c'è nessuna voce da duplicare."));
    m_insertReturn = m_cur;
    m_buffer = RowCodec::decodeAll(m_fields, m_rows.at(m_cur));
    m_bufferBlank = m_bufferTracked = false;
    // The copy gets the next number proposed, as append() does.
    if (m_autoIncField >= 0)
        m_buffer[m_autoIncField] = m_lastAutoInc + 1;
    // The copied values count as typed: moving away stores the copy.
    m_modified = true;
    m_bof = false;
    m_eof = true;
    setState(State::Insert);
    notifyRecord();
    return {};
}

void Table::commit()
{
    // Fast path while the restore point still lines up index for index: only the changed rows and
    // the new tail are copied. With 100 restored rows, 102 rows and row 4 changed, row 4 is copied
    // and rows 100 and 101 are appended.
    if (m_restoreAligned && m_restore.size() <= m_rows.size()) {
        for (const int row : std::as_const(m_changedRows)) {
            if (row < m_restore.size())
                m_restore[row] = m_rows.at(row);
        }
        m_restore.reserve(m_rows.size());
        for (qsizetype row = m_restore.size(); row < m_rows.size(); ++row)
            m_restore.append(m_rows.at(row));
    } else {
        // A list of its own, not one shared with the entries: storing an entry would
        // otherwise copy the whole list first.
        m_restore = QVector<QByteArray>(m_rows.cbegin(), m_rows.cend());
    }
    m_restoreAligned = true;
    m_changedRows.clear();
    m_changed = false;
    forgetChanges();
}

void Table::restorePointLinesUp()
{
    m_restoreAligned = true;
    m_changedRows.clear();
}

void Table::revert()
{
    cancel();
    // The restore point is kept in stored order, so an active order is applied again afterwards.
    m_rows = m_restore;
    restorePointLinesUp();
    m_changed = false;
    forgetChanges();
    rowsMutated();
    if (m_orderField >= 0)
        sortRows();
    if (m_rows.isEmpty()) {
        m_cur = -1;
        m_bof = m_eof = true;
    } else {
        // The cursor keeps its index, clamped to the restored rows.
        setCursor(m_cur < 0 ? 0 : m_cur);
        moveToVisible();
    }
    notifyReset();
    notifyState();
    notifyRecord();
}

// --- order ------------------------------------------------------------------

QString Table::order() const
{
    return m_orderField >= 0 ? m_fields.at(m_orderField).name : QString();
}

bool Table::setOrder(const QString &fieldName)
{
    // Clearing the order leaves the rows in their present order.
    if (fieldName.isEmpty()) {
        m_orderField = -1;
        return true;
    }
    const int f = fieldIndex(fieldName);
    if (f < 0)
        return false;
    if (f == m_orderField)
        return true;
    // An entry being edited is stored or cancelled before the rows are reordered.
    if (!checkBrowseMode())
        return false;
    m_orderField = f;
    sortRows();
    notifyReset();
    notifyRecord();
    return true;
}

namespace {

// Unsigned byte order, a prefix before its extensions.
bool bytesLess(QByteArrayView a, QByteArrayView b)
{
    const qsizetype n = qMin(a.size(), b.size());
    const int c = n ? std::memcmp(a.data(), b.data(), size_t(n)) : 0;
    // For example "AB" sorts before "ABC", and byte 0xE9 after 'z', since the comparison is
    // unsigned.
    return c < 0 || (c == 0 && a.size() < b.size());
}

} // namespace

void Table::sortRows()
{
    const int f = m_orderField;
    const int n = int(m_rows.size());
    if (f < 0 || n < 2)
        return;
    // Sorting a permutation with a stable sort keeps entries with equal keys in their present
    // order and lets the cursor follow its entry.
    std::vector<int> perm(static_cast<size_t>(n));
    std::iota(perm.begin(), perm.end(), 0);
    const FieldType type = m_fields.at(f).type;

    if (m_fields.at(f).isText() || type == FieldType::Any) {
        // Keys in Windows-1252 bytes: their byte order is the code order. Text stored as
        // plain ASCII is its own key; only rows with other characters are converted.
        std::vector<QByteArray> converted(static_cast<size_t>(n));
        std::vector<QByteArrayView> keys(static_cast<size_t>(n));
        for (int r = 0; r < n; ++r) {
            const QByteArrayView s = RowCodec::slice(m_rows.at(r), f);
            // Raw ASCII bytes already are their Windows-1252 key; Any fields are always decoded,
            // since their stored bytes are not plain text.
            if (type != FieldType::Any && Cp1252::isAscii(s)) {
                keys[size_t(r)] = s;
            } else {
                const QString text = type == FieldType::Any ? RowCodec::decode(m_fields, m_rows.at(r), f).toString()
                                                            : QString::fromUtf8(s);
                converted[size_t(r)] = Cp1252::encode(text);
                keys[size_t(r)] = converted[size_t(r)];
            }
        }
        std::stable_sort(perm.begin(), perm.end(),
                         [&](int a, int b) { return bytesLess(keys[size_t(a)], keys[size_t(b)]); });
    } else {
        // Empty values first, then by value.
        std::vector<std::pair<bool, double>> keys(static_cast<size_t>(n));
        for (int r = 0; r < n; ++r) {
            const QVariant v = RowCodec::decode(m_fields, m_rows.at(r), f);
            // The pair sorts false before true, so empty values come first; dates compare by
            // Julian day and booleans as 0 and 1.
            if (!v.isValid())
                keys[size_t(r)] = {false, 0.0};
            else if (type == FieldType::Date)
                keys[size_t(r)] = {true, double(v.toDate().toJulianDay())};
            else if (type == FieldType::Boolean)
                keys[size_t(r)] = {true, v.toBool() ? 1.0 : 0.0};
            else
                keys[size_t(r)] = {true, v.toDouble()};
        }
        std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
    }

    QVector<QByteArray> sorted;
    sorted.reserve(n);
    int newCur = -1;
    for (int i = 0; i < n; ++i) {
        sorted.append(m_rows.at(perm[size_t(i)]));
        if (perm[size_t(i)] == m_cur)
            newCur = i;
    }
    m_rows = std::move(sorted);
    // After sorting, the restore point no longer matches by index.
    m_restoreAligned = false;
    m_cur = newCur;
    rowsMutated();
}

// --- filter -----------------------------------------------------------------

void Table::compileFilter()
{
    m_visibleValid = false;
    m_filter = TableFilter::parse(m_filterText, m_fields, &m_filterError);
    // On a parse error, filtering is switched off and m_filterError keeps the error for
    // setFiltered().
    if (m_filterError)
        m_filtered = false;
}

TableError Table::setFilter(const QString &expression)
{
    const bool wasFiltered = m_filtered;
    m_filterText = expression;
    compileFilter();
    // With filtering off, only the text is parsed and kept; with it on, the cursor is moved onto a
    // visible entry and the views are reset.
    if (wasFiltered) {
        checkBrowseMode();
        moveToVisible();
        notifyReset();
        notifyRecord();
    }
    return m_filterError;
}

TableError Table::setFiltered(bool on)
{
    // Filtering cannot be switched on while the text fails to parse.
    if (on && m_filterError)
        return m_filterError;
    if (on == m_filtered)
        return {};
    checkBrowseMode();
    m_filtered = on;
    if (on)
        moveToVisible();
    else if (m_cur < 0 && !m_rows.isEmpty())
        setCursor(0);
    notifyReset();
    notifyRecord();
    return {};
}

// --- what changed ----------------------------------------------------------

void Table::forgetChanges()
{
    m_changedNumbers.clear();
    m_everyChanged = false;
    m_emptied = false;
}

void Table::noteChanged(const QByteArray &row)
{
    // Once every entry counts as changed, single numbers are no longer noted.
    if (m_everyChanged)
        return;
    // A row without a readable number marks the whole table as changed.
    if (const std::optional<qint32> number = numberOf(row))
        m_changedNumbers.insert(*number);
    else
        m_everyChanged = true;
}

std::optional<qint32> Table::numberOf(const QByteArray &row) const
{
    if (m_autoIncField < 0)
        return std::nullopt;
    const QByteArrayView s = RowCodec::slice(row, m_autoIncField);
    // The number is read as 4 raw bytes in native order; a slice of any other size, such as an
    // empty one, gives no number.
    if (s.size() != qsizetype(sizeof(qint32)))
        return std::nullopt;
    qint32 v;
    std::memcpy(&v, s.data(), sizeof v);
    return v;
}

int Table::rowOfNumber(qint32 number) const
{
    if (m_autoIncField < 0)
        return -1;
    // Binary search on the row list itself, valid only while each row has a number and the numbers
    // rise, as m_ascendingNumbers promises.
    if (m_ascendingNumbers) {
        const auto found = std::lower_bound(m_rows.cbegin(), m_rows.cend(), number,
                                            [this](const QByteArray &row, qint32 n) { return *numberOf(row) < n; });
        return found != m_rows.cend() && *numberOf(*found) == number ? int(found - m_rows.cbegin()) : -1;
    }
    if (!m_locateIndexValid) {
        m_locateIndex.clear();
        m_locateIndex.reserve(m_rows.size());
        // Otherwise a hash built lazily; when a number is repeated, the first row wins.
        for (int r = 0; r < m_rows.size(); ++r) {
            if (const std::optional<qint32> v = numberOf(m_rows.at(r)); v && !m_locateIndex.contains(*v))
                m_locateIndex.insert(*v, r);
        }
        m_locateIndexValid = true;
    }
    return m_locateIndex.value(number, -1);
}

void Table::takeStoredEntries(const QHash<qint32, QByteArray> &entries, bool restorePointOnly)
{
    // entries maps a number to its encoded row; an empty row means that entry was removed.
    if (entries.isEmpty() || m_autoIncField < 0)
        return;
    // A number no entry can hold stands for "no entry is being edited".
    qint64 editedNumber = std::numeric_limits<qint64>::min();
    if (m_state == State::Edit && m_cur >= 0) {
        if (const std::optional<qint32> n = numberOf(m_rows.at(m_cur)))
            editedNumber = *n;
    }

    // The restore point is changed by number, not by index, so commit() has to copy it whole.
    m_restoreAligned = false;
    // The restore point first: it is not shown.
    {
        QHash<qint32, qsizetype> at;
        at.reserve(m_restore.size());
        for (qsizetype i = 0; i < m_restore.size(); ++i) {
            if (const std::optional<qint32> v = numberOf(m_restore.at(i)))
                at.insert(*v, i);
        }
        QVector<qsizetype> gone;
        for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
            // The entry being edited is left untouched, both here and in the rows.
            if (editedNumber == it.key())
                continue;
            const qsizetype i = at.value(it.key(), -1);
            if (it.value().isEmpty()) {
                if (i >= 0)
                    gone.append(i);
            } else if (i >= 0) {
                m_restore[i] = it.value();
            } else {
                m_restore.append(it.value());
            }
        }
        // Removing from the highest index down keeps the lower indexes valid: for {2, 7}, 7 goes
        // first, then 2.
        std::sort(gone.begin(), gone.end(), std::greater<>());
        for (const qsizetype i : std::as_const(gone))
            m_restore.remove(i);
    }

    if (restorePointOnly)
        return;
    // Then the entries, one signal each, as a store or a removal here would give.
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        if (editedNumber == it.key())
            continue;
        // The entry now matches what was given, so it no longer counts as changed here.
        m_changedNumbers.remove(it.key());
        const int row = rowOfNumber(it.key());
        // Called before each change, since removals and appends change row indexes and the number
        // index.
        rowsMutated();
        if (it.value().isEmpty()) {
            if (row < 0)
                continue;
            m_rows.remove(row);
            // During an insert the cursor is left alone; only the return row shifts, or becomes -1
            // so cancel() goes to the last row.
            if (m_state == State::Insert) {
                if (m_insertReturn > row)
                    --m_insertReturn;
                else if (m_insertReturn == row)
                    m_insertReturn = -1;
            } else if (m_cur >= row) {
                // A cursor after the removed row moves back one; a cursor on it keeps its index,
                // now the following entry, clamped.
                setCursor(m_cur > row ? m_cur - 1 : row);
            }
            if (m_rows.isEmpty() && m_state != State::Insert) {
                m_cur = -1;
                m_bof = m_eof = true;
            }
            if (!controlsDisabled())
                emit rowRemoved(row);
        } else if (row >= 0) {
            m_rows[row] = it.value();
            if (!controlsDisabled())
                emit rowChanged(row);
        } else {
            // New entries are appended at the end, whatever the order.
            m_rows.append(it.value());
            if (m_cur < 0 && m_state != State::Insert)
                setCursor(0);
            if (!controlsDisabled())
                emit rowInserted(int(m_rows.size()) - 1);
        }
        // The counter is raised so that numbers given here from then on come after every number
        // taken in.
        if (const std::optional<qint32> v = numberOf(it.value()))
            m_lastAutoInc = qMax(m_lastAutoInc, *v);
    }
    // Even when no single signal was sent, enableControls() will send the full refresh.
    if (controlsDisabled())
        m_pendingRefresh = true;
    notifyRecord();
}

void Table::renumber(qint32 from, qint32 to)
{
    const int row = rowOfNumber(from);
    // Nothing happens when no entry holds from, or when the number stays the same.
    if (row < 0 || from == to)
        return;
    m_rows[row] = RowCodec::withValue(m_fields, m_rows.at(row), m_autoIncField, to);
    m_restoreAligned = false;
    rowsMutated();
    // The change record moves with the number, so the entry counts as changed under its new
    // number.
    m_changedNumbers.remove(from);
    m_changedNumbers.insert(to);
    m_lastAutoInc = qMax(m_lastAutoInc, to);
    if (m_state == State::Insert && m_autoIncField < m_buffer.size())
        m_buffer[m_autoIncField] = m_lastAutoInc + 1;
    if (!controlsDisabled())
        emit rowChanged(row);
    notifyRecord();
}

} // namespace velmora::table
