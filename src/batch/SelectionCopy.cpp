/*
 * Holds the batch window's private copy of the address book. build refills the copy from the book
 * and renames its tick column, setGridFilter drives the copy's single filter, and setTickOnShown
 * ticks or clears rows in bulk. A file-wide pointer records the copy whose window is current; it
 * is cleared when that copy is destroyed.
 */
#include "batch/SelectionCopy.h"

#include <QPointer>

namespace velmora::batch {

namespace {
// A QPointer becomes null by itself when the copy it points to is deleted, so current() never
// hands out a destroyed copy.
QPointer<SelectionCopy> currentCopy;
}

SelectionCopy::SelectionCopy(QObject *parent)
    : QObject(parent)
    , m_copy(QStringLiteral("Selezione"), table::FieldList{})
{
    // The empty field list means the start filter names a column that does not exist yet. build
    // sets it again once the copy has its fields.
    m_copy.setFilter(startFilter());
}

SelectionCopy::~SelectionCopy()
{
    if (currentCopy == this)
        currentCopy = nullptr;
}

void SelectionCopy::build(table::Table &book, const std::function<void(int percent)> &progress)
{
    m_copy.close();
    // Controls are disabled for the whole copy and rename, so bound views are not refreshed on
    // every row.
    m_copy.disableControls();
    m_copy.copyFrom(book, progress);
    m_copy.renameField(bookTickField(), tickField());
    // The expression may name the tick column, which exists only now.
    m_copy.setFilter(m_copy.filter());
    m_copy.open();
    m_copy.enableControls();
}

void SelectionCopy::close()
{
    m_copy.close();
}

table::TableError SelectionCopy::setGridFilter(const QString &expression)
{
    const QString text = expression.trimmed();
    if (text.isEmpty()) {
        m_copy.setFiltered(false);
        m_copy.setFilter(QString());
        return {};
    }
    // The switch goes off before the new expression is set. If setFilter fails, the switch stays
    // off and that error is returned; otherwise the result of turning the switch on is returned.
    m_copy.setFiltered(false);
    if (table::TableError e = m_copy.setFilter(text))
        return e;
    return m_copy.setFiltered(true);
}

void SelectionCopy::setTickOnShown(bool ticked)
{
    const int tick = tickColumn();
    // A negative column means the copy has no tick field, because it has never been built.
    if (tick < 0 || !m_copy.isOpen())
        return;
    m_copy.checkBrowseMode();
    // Taken once: ticking may change what a filter on the tick column lets through,
    // and every row shown when the button was pressed is meant.
    QVector<int> shown;
    const int count = m_copy.visibleCount();
    shown.reserve(count);
    for (int i = 0; i < count; ++i)
        shown.append(m_copy.visibleRowAt(i));
    m_copy.disableControls();
    for (int row : shown) {
        // A row is skipped only when its stored tick already matches. A tick that was never set
        // reads as false, but it is still written, so clearing stores an explicit false.
        if (isTicked(row) == ticked && m_copy.rowValue(row, tick).isValid())
            continue;
        m_copy.setRowValue(row, tick, ticked);
    }
    if (!shown.isEmpty())
        m_copy.moveTo(shown.last());
    m_copy.enableControls();
}

bool SelectionCopy::isTicked(int row) const
{
    return m_copy.rowValue(row, tickColumn()).toBool();
}

SelectionCopy *SelectionCopy::current()
{
    return currentCopy;
}

void SelectionCopy::setCurrent(SelectionCopy *copy)
{
    currentCopy = copy;
}

void SelectionCopy::closeCurrent()
{
    if (currentCopy)
        currentCopy->close();
}

} // namespace velmora::batch
