#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QVector>

namespace velmora::table {
class Table;
}

namespace velmora::batch {

class SelectionCopy;

// The selection grid's rows: the copy's entries its filter lets through, in the copy's
// order. The tick column and the columns named editable may be changed; every change
// goes to the copy only.
class SelectionGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString title;
        int width = 0; // pixels at design; 0 for the default
        bool editable = false;
    };

    SelectionGridModel(SelectionCopy *copy, QList<Column> columns, QObject *parent = nullptr);

    // The nine columns of the batch window.
    static QList<Column> batchColumns();

    const QList<Column> &columns() const { return m_columns; }
    int fieldOf(int column) const { return m_fields.value(column, -1); }
    // The copy's entry shown on a grid row, and back (-1 when none or hidden).
    int tableRow(int gridRow) const;
    int gridRow(int tableRow) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // A typed value the column cannot take, with the table's conversion message.
    void refused(const QString &message);

private:
    table::Table &table() const;
    void reset();
    void resolveFields();

    SelectionCopy *m_copy;
    QList<Column> m_columns;
    QVector<int> m_fields;
    int m_tick = -1;
};

} // namespace velmora::batch
