#pragma once

#include "report/layout/ReportDataSet.h"
#include "table/Table.h"

namespace velmora::addressbook {

// The address book as list templates see it: "frxDBDataset1", every field under its
// own name, rows in the table's current order. Walking it walks the table's own cursor:
// the first step settles an entry being typed and the walk ends on the last entry.
class ClientiDataSet : public report::ReportDataSet {
public:
    explicit ClientiDataSet(table::Table &clienti);

    static QString dataSetName() { return QStringLiteral("frxDBDataset1"); }

    QString name() const override { return dataSetName(); }
    QStringList fieldNames() const override;
    void first() override;
    void next() override;
    bool eof() const override;
    bool value(const QString &field, QVariant &out) const override;

private:
    table::Table &m_clienti;
};

} // namespace velmora::addressbook
