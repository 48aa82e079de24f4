#pragma once

#include "table/Table.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QVector>

#include <functional>
#include <optional>

namespace velmora::ui {

// One column of a grid: the field it shows, its title and its width in pixels
// as designed (0: the field's default width).
struct GridColumn {
    QString field;
    QString title;
    int width = 0;
};

// The entries of a table as grid rows, in the table's order. While a new entry is
// being inserted it shows as an extra last row. A row subset (a search) can narrow
// the rows shown; it is asked again whenever the table's rows change.
// The vertical header is the row indicator: it marks the current entry.
class TableGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using RowSubset = std::function<QVector<int>()>;

    TableGridModel(table::Table *table, QList<GridColumn> columns, QObject *parent = nullptr);

    table::Table *table() const { return m_table; }
    const QList<GridColumn> &columns() const { return m_columns; }
    int columnField(int column) const { return m_fieldOfColumn.value(column, -1); }

    // A column whose text is made from several fields of the entry (`valueOf` gives a field's
    // value, the pending one for the entry being edited).
    using ComputedText = std::function<QString(const std::function<QVariant(int field)> &valueOf)>;
    void setComputedColumn(int column, ComputedText text);

    // Rows shown: the provider's entries, in the order it gives; none for every entry.
    void setRowSubset(RowSubset subset);
    bool hasRowSubset() const { return bool(m_subset); }

    // The table entry of a grid row (-1 when none; recordCount() for the new entry).
    int tableRow(int gridRow) const;
    // The grid row of a table entry, -1 when it is not shown.
    int gridRow(int tableRow) const;
    // The grid row of the table's current entry, -1 when not shown.
    int currentGridRow() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Rebuilds the rows (after a change in the table's rows or in the subset).
    void refresh();

signals:
    // The rows were rebuilt; the view puts its current row back on the table's current entry.
    void refreshed();

private:
    bool showsNewEntry() const;
    void currentMoved();

    QPointer<table::Table> m_table;
    QList<GridColumn> m_columns;
    QVector<int> m_fieldOfColumn;
    RowSubset m_subset;
    QHash<int, ComputedText> m_computed;
    std::optional<QVector<int>> m_rows; // table entries shown, when a subset is set
    mutable QVector<int> m_gridRowOfEntry; // inverse of m_rows, built on demand
    mutable bool m_inverseValid = false;
    int m_markedRow = -1;
    int m_shownRows = 0;
};

} // namespace velmora::ui
