/*
 * Presents the selection copy's table as a flat Qt table model. Each grid row is one of the
 * table's visible rows, and each grid column is one configured field. Column names are turned into
 * field indexes at construction and again on every reset. The tick column is whichever column's
 * field index equals the copy's tick column. Reads format values through the system FieldText,
 * writes parse them back and post them to the copy's table, and a text that cannot be read is
 * reported through refused. Table signals reset the whole model, except a single row change that
 * stays in view, which repaints only that row.
 */
#include "batch/SelectionGridModel.h"

#include "batch/SelectionCopy.h"
#include "table/FieldText.h"
#include "table/Table.h"

namespace velmora::batch {

SelectionGridModel::SelectionGridModel(SelectionCopy *copy, QList<Column> columns, QObject *parent)
    : QAbstractTableModel(parent)
    , m_copy(copy)
    , m_columns(std::move(columns))
{
    // Field indexes must exist before any view asks for data; the same work is redone inside each
    // reset.
    resolveFields();
    table::Table *t = &table();
    // Any change to the set or order of rows, or to the fields, can shift grid positions or field
    // indexes, so these redo the whole model rather than patch it.
    connect(t, &table::Table::rowsReset, this, &SelectionGridModel::reset);
    connect(t, &table::Table::fieldsChanged, this, &SelectionGridModel::reset);
    connect(t, &table::Table::rowInserted, this, &SelectionGridModel::reset);
    connect(t, &table::Table::rowRemoved, this, &SelectionGridModel::reset);
    connect(t, &table::Table::rowChanged, this, [this](int row) {
        // Gives -1 when the entry has no grid row now, or when the table is closed.
        const int g = gridRow(row);
        if (g < 0) {
            // A change may have taken the entry out of (or into) the filtered rows.
            if (table().isFiltered())
                reset();
            return;
        }
        // The entry was on the grid, but after the change the filter no longer lets it through, so
        // the rows below it move up and the model resets.
        if (table().isFiltered() && !table().rowVisible(row)) {
            reset();
            return;
        }
        // Otherwise only that row's cells, from the first column to the last, are repainted.
        emit dataChanged(index(g, 0), index(g, columnCount() - 1));
    });
}

QList<SelectionGridModel::Column> SelectionGridModel::batchColumns()
{
    // Each entry is field name, title, design width (0 keeps the view's default) and whether the
    // column can be changed. A column acts as the tick column only when its field index matches
    // the copy's, not because of its name.
    return {
        {QStringLiteral("Selezione"), QStringLiteral("Selezione"), 58, true},
        {QStringLiteral("Numero"), QStringLiteral("Codice"), 50, false},
        {QStringLiteral("Descrizione"), QStringLiteral("Descrizione"), 220, false},
        {QStringLiteral("ImportoEsecutore"), QStringLiteral("Importo"), 0, true},
        {QStringLiteral("Indirizzo"), QStringLiteral("Indirizzo"), 120, false},
        {QStringLiteral("Citta"), QStringLiteral("Citta"), 100, false},
        {QStringLiteral("Provincia"), QStringLiteral("Provincia"), 60, false},
        {QStringLiteral("Categoria"), QStringLiteral("Categoria"), 0, true},
        {QStringLiteral("CodiceFiscale"), QStringLiteral("Codice Fiscale"), 200, false},
    };
}

table::Table &SelectionGridModel::table() const
{
    return m_copy->table();
}

void SelectionGridModel::resolveFields()
{
    // Kept in column order so fieldOf(column) is a plain lookup; a negative index makes data and
    // setData give nothing for that column.
    m_fields.clear();
    for (const Column &c : m_columns)
        m_fields.append(table().fieldIndex(c.field));
    m_tick = m_copy->tickColumn();
}

void SelectionGridModel::reset()
{
    // The indexes are refreshed between begin and end, so no view reads through stale ones.
    beginResetModel();
    resolveFields();
    endResetModel();
}

int SelectionGridModel::tableRow(int gridRow) const
{
    // A closed table has no rows, so both directions give -1 instead of asking it.
    return table().isOpen() ? table().visibleRowAt(gridRow) : -1;
}

int SelectionGridModel::gridRow(int tableRow) const
{
    return table().isOpen() ? table().visiblePosition(tableRow) : -1;
}

int SelectionGridModel::rowCount(const QModelIndex &parent) const
{
    // Flat model: only the invisible root has children.
    return parent.isValid() || !table().isOpen() ? 0 : table().visibleCount();
}

int SelectionGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant SelectionGridModel::data(const QModelIndex &index, int role) const
{
    // Grid row and column are first turned into table row and field; if either is missing, every
    // role gives an empty value.
    const int row = tableRow(index.row());
    const int field = fieldOf(index.column());
    if (row < 0 || field < 0)
        return {};
    const bool isTick = field == m_tick;
    switch (role) {
    case Qt::CheckStateRole:
        // The tick column shows only a check box: no text, centred.
        if (isTick)
            return m_copy->isTicked(row) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (isTick)
            return {};
        // EditRole gets the editing form of the text and DisplayRole the display form, so an
        // editor may start from a different text than the cell shows.
        return table::FieldText::system().write(table().field(field), table().rowValue(row, field),
                                                role == Qt::EditRole ? table::FieldText::Form::Editing
                                                                     : table::FieldText::Form::Display);
    case Qt::TextAlignmentRole:
        if (isTick)
            return int(Qt::AlignCenter);
        // Numeric fields are right-aligned; other fields keep the view's default.
        if (table().field(field).isNumeric())
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

bool SelectionGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int row = tableRow(index.row());
    const int field = fieldOf(index.column());
    // Only columns marked editable accept a value, whatever the role.
    if (row < 0 || field < 0 || !m_columns.at(index.column()).editable)
        return false;
    QVariant stored;
    if (field == m_tick) {
        if (role != Qt::CheckStateRole && role != Qt::EditRole)
            return false;
        // A check-box click sends Qt::Checked (2) or Qt::Unchecked (0), and only 2 stores true, so
        // a partial state (1) stores false. EditRole takes any value convertible to bool.
        stored = role == Qt::CheckStateRole ? value.toInt() == Qt::Checked : value.toBool();
    } else {
        if (role != Qt::EditRole)
            return false;
        const table::FieldValue read = table::FieldText::system().read(table().field(field), value.toString());
        // The text is parsed with the field's own type; on failure the message goes out through
        // refused and nothing is written.
        if (!read.ok()) {
            emit refused(read.error);
            return false;
        }
        stored = read.value;
    }
    table::Table &t = table();
    // The row is made the table's current one, then edited, set and posted. The result of post is
    // the result here, and this method emits no dataChanged itself.
    t.moveTo(row);
    t.edit();
    t.setValue(field, stored);
    return t.post();
}

QVariant SelectionGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant(); // row indicators only
    if (section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns.at(section).title;
    // Only the tick column's title is centred, matching its cells.
    if (role == Qt::TextAlignmentRole && fieldOf(section) == m_tick)
        return int(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags SelectionGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const Column &c = m_columns.at(index.column());
    // The tick column is checkable but never text-editable; other columns are editable only when
    // their Column says so.
    if (fieldOf(index.column()) == m_tick)
        f |= Qt::ItemIsUserCheckable;
    else if (c.editable)
        f |= Qt::ItemIsEditable;
    return f;
}

} // namespace velmora::batch
