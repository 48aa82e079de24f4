#pragma once

#include "report/layout/ReportDataSet.h"

#include <QHash>
#include <QList>
#include <QVariantList>

namespace velmora::report {

// A dataset over rows held in memory, one QVariantList per row in the order
// of fieldNames.
class ListDataSet : public ReportDataSet {
public:
    ListDataSet(const QString &name, const QStringList &fieldNames);

    void appendRow(const QVariantList &row);
    void setRows(const QList<QVariantList> &rows);
    int rowCount() const { return int(m_rows.size()); }
    // The current row, -1 when there are no rows.
    int currentRow() const { return m_rows.isEmpty() ? -1 : m_current; }

    QString name() const override { return m_name; }
    QStringList fieldNames() const override { return m_fields; }
    void first() override;
    void next() override;
    bool eof() const override { return m_eof; }
    bool value(const QString &field, QVariant &out) const override;

private:
    QString m_name;
    QStringList m_fields;
    QHash<QString, int> m_index; // lower-case name -> column
    QList<QVariantList> m_rows;
    int m_current = 0;
    bool m_eof = true;
};

} // namespace velmora::report
