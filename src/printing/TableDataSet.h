#pragma once

#include "report/layout/ReportDataSet.h"
#include "table/Table.h"

namespace velmora::printing {

// A table as templates see it: the dataset "frxDBDataset1", every field under its own
// name, rows in the table's current order. Walking it walks the table's own cursor, so
// the first step settles an entry being typed and the walk ends on the last entry.
class TableDataSet : public report::ReportDataSet {
public:
    explicit TableDataSet(table::Table &table);

    static QString dataSetName() { return QStringLiteral("frxDBDataset1"); }

    QString name() const override { return dataSetName(); }
    QStringList fieldNames() const override;
    void first() override;
    void next() override;
    bool eof() const override;
    bool value(const QString &field, QVariant &out) const override;

private:
    table::Table &m_table;
};

} // namespace velmora::printing
