#pragma once

#include "table/Table.h"

#include <QObject>

#include <functional>

namespace velmora::batch {

// The batch window's copy of the address book: every entry with the same fields and
// values, the boolean `Seleziona` called `Selezione`, rows in the book's order at the
// moment of copying. Ticks and other edits in it are never written back; `Codice`
// stays the key to find the entry again in the book.
//
// The copy has one filter, an expression and an on/off switch. The expression starts
// as "Selezione = true" and the switch off; the grid's filter replaces both.
class SelectionCopy : public QObject {
    Q_OBJECT
public:
    explicit SelectionCopy(QObject *parent = nullptr);
    ~SelectionCopy() override;

    static QString tickField() { return QStringLiteral("Selezione"); }
    static QString bookTickField() { return QStringLiteral("Seleziona"); }
    static QString startFilter() { return QStringLiteral("Selezione = true"); }

    table::Table &table() { return m_copy; }
    const table::Table &table() const { return m_copy; }
    bool isOpen() const { return m_copy.isOpen(); }

    // Copies the book anew (its pending entry is stored first; its current entry stays).
    // `progress` hears the percentage copied after entries 1, 1 + step, 1 + 2 * step ...
    // where step is count / 100 + 1. Bound controls are refreshed once, at the end.
    void build(table::Table &book, const std::function<void(int percent)> &progress = {});
    // Discards the rows and their ticks; the next build starts from the stored values.
    void close();

    // The grid's filter: the expression replaces the copy's, the switch is on exactly
    // when the expression is not blank. An expression that does not read leaves the
    // switch off and comes back as the error.
    table::TableError setGridFilter(const QString &expression);

    // Ticks (or clears) every row the filter lets through while it is on, every row
    // otherwise. The current row is then the last of them.
    void setTickOnShown(bool ticked);

    // The tick of a row; a tick never set reads as false.
    bool isTicked(int row) const;
    int tickColumn() const { return m_copy.fieldIndex(tickField()); }

    // The copy whose window is current: the address-book window closes it when it closes.
    static SelectionCopy *current();
    static void setCurrent(SelectionCopy *copy);
    static void closeCurrent();

private:
    table::Table m_copy;
};

} // namespace velmora::batch
