#include "municipalities/ComuniGrid.h"

#include "municipalities/Comuni.h"

#include <QApplication>

namespace velmora::municipalities {

void ComuniGrid::keyboardSearch(const QString &search)
{
    table::Table *comuni = table();
    if (!comuni || gridModel()->rowCount() == 0)
        return;
    // Letters typed within the key interval make one search; a pause starts a new one,
    // from the row after the current, as an item view does.
    const QModelIndex current = currentIndex();
    const bool goesOn = !search.isEmpty() && m_sinceLastKey.isValid()
        && !m_sinceLastKey.hasExpired(QApplication::keyboardInputInterval());
    m_sinceLastKey.start();
    int from = current.isValid() ? gridModel()->tableRow(current.row()) : 0;
    if (goesOn) {
        m_typed += search;
    } else {
        m_typed = search;
        if (current.isValid())
            ++from;
    }
    // The same letter again and again steps through the rows that begin with it.
    QString wanted = m_typed;
    if (m_typed.size() > 1 && m_typed.count(m_typed.back()) == m_typed.size()) {
        wanted = m_typed.back();
        if (goesOn && current.isValid())
            ++from;
    }
    const int column = current.isValid() ? current.column() : 0;
    const int field = gridModel()->columnField(column);
    const int found = Comuni::search(*comuni, field, wanted, from);
    if (found < 0)
        return;
    const int row = gridModel()->gridRow(found);
    if (row < 0)
        return;
    const QModelIndex index = gridModel()->index(row, column);
    setCurrentIndex(index);
    scrollTo(index);
}

} // namespace velmora::municipalities
