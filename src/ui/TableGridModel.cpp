#include "ui/TableGridModel.h"

#include "table/FieldText.h"

namespace velmora::ui {

using table::Table;

TableGridModel::TableGridModel(Table *table, QList<GridColumn> columns, QObject *parent)
    : QAbstractTableModel(parent)
    , m_table(table)
    , m_columns(std::move(columns))
{
    for (const GridColumn &c : m_columns)
        m_fieldOfColumn.append(table->fieldIndex(c.field));

    connect(table, &Table::rowsReset, this, &TableGridModel::refresh);
    connect(table, &Table::rowInserted, this, &TableGridModel::refresh);
    connect(table, &Table::rowRemoved, this, &TableGridModel::refresh);
    connect(table, &Table::stateChanged, this, [this] {
        // The new entry's row comes and goes with the insert state.
        if (rowCount() != m_shownRows)
            refresh();
        else
            currentMoved();
    });
    connect(table, &Table::rowChanged, this, [this](int row) {
        const int r = gridRow(row);
        if (r >= 0)
            emit dataChanged(index(r, 0), index(r, columnCount() - 1));
    });
    connect(table, &Table::recordChanged, this, &TableGridModel::currentMoved);
    connect(table, &Table::fieldChanged, this, [this] {
        if (m_table->state() == Table::State::Insert) {
            const int r = currentGridRow();
            if (r >= 0)
                emit dataChanged(index(r, 0), index(r, columnCount() - 1));
        }
    });
    m_markedRow = currentGridRow();
    m_shownRows = rowCount();
}

void TableGridModel::setComputedColumn(int column, ComputedText text)
{
    m_computed.insert(column, std::move(text));
}

void TableGridModel::setRowSubset(RowSubset subset)
{
    m_subset = std::move(subset);
    refresh();
}

void TableGridModel::refresh()
{
    if (m_table && m_table->controlsDisabled())
        return;
    beginResetModel();
    if (m_subset)
        m_rows = m_subset();
    else
        m_rows.reset();
    m_inverseValid = false;
    m_markedRow = currentGridRow();
    endResetModel();
    m_shownRows = rowCount();
    emit refreshed();
}

bool TableGridModel::showsNewEntry() const
{
    return m_table && m_table->state() == Table::State::Insert && !m_subset;
}

int TableGridModel::tableRow(int gridRow) const
{
    if (gridRow < 0 || !m_table)
        return -1;
    if (m_rows)
        return gridRow < m_rows->size() ? m_rows->at(gridRow) : -1;
    if (gridRow < m_table->recordCount())
        return gridRow;
    return gridRow == m_table->recordCount() && showsNewEntry() ? gridRow : -1;
}

int TableGridModel::gridRow(int tableRow) const
{
    if (tableRow < 0 || !m_table)
        return -1;
    if (!m_rows)
        return tableRow < rowCount() ? tableRow : -1;
    if (!m_inverseValid) {
        m_gridRowOfEntry.fill(-1, m_table->recordCount());
        for (int i = 0; i < m_rows->size(); ++i) {
            const int entry = m_rows->at(i);
            if (entry >= 0 && entry < m_gridRowOfEntry.size())
                m_gridRowOfEntry[entry] = i;
        }
        m_inverseValid = true;
    }
    return tableRow < m_gridRowOfEntry.size() ? m_gridRowOfEntry.at(tableRow) : -1;
}

int TableGridModel::currentGridRow() const
{
    if (!m_table || m_table->isEmpty())
        return -1;
    return gridRow(m_table->recNo());
}

void TableGridModel::currentMoved()
{
    const int now = currentGridRow();
    if (now == m_markedRow) {
        if (now >= 0)
            emit headerDataChanged(Qt::Vertical, now, now);
        return;
    }
    const int before = m_markedRow;
    m_markedRow = now;
    if (before >= 0 && before < rowCount())
        emit headerDataChanged(Qt::Vertical, before, before);
    if (now >= 0)
        emit headerDataChanged(Qt::Vertical, now, now);
}

int TableGridModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_table)
        return 0;
    if (m_rows)
        return int(m_rows->size());
    return m_table->recordCount() + (showsNewEntry() ? 1 : 0);
}

int TableGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TableGridModel::data(const QModelIndex &index, int role) const
{
    if (!m_table || !index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const int field = columnField(index.column());
    const int entry = tableRow(index.row());
    const bool pending = entry >= 0 && m_table->isEditing() && entry == m_table->recNo();
    if (const auto computed = m_computed.constFind(index.column()); computed != m_computed.cend() && entry >= 0) {
        return (*computed)(
            [this, pending, entry](int f) { return pending ? m_table->value(f) : m_table->rowValue(entry, f); });
    }
    if (field < 0 || entry < 0)
        return {};
    const QVariant v = pending ? m_table->value(field) : m_table->rowValue(entry, field);
    if (!v.isValid() || v.isNull())
        return {};
    if (m_table->field(field).isText())
        return v.toString();
    return table::FieldText::system().write(m_table->field(field), v, table::FieldText::Form::Display);
}

QVariant TableGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
            return m_columns.at(section).title;
        return {};
    }
    if (role == Qt::DisplayRole) {
        if (section != m_markedRow || section < 0)
            return QString();
        switch (m_table ? m_table->state() : Table::State::Inactive) {
        case Table::State::Edit:
            return QStringLiteral("I");
        case Table::State::Insert:
            return QStringLiteral("*");
        default:
            return QStringLiteral("\u25B6");
        }
    }
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags TableGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace velmora::ui
