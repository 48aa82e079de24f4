#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace velmora::report {

// The rows a data band runs over, seen through a cursor. Implementations:
// the letters of the working set and the address book (printing/), a plain
// list of rows (ListDataSet).
//
// The walk is first(), then next() until eof(). As with a table cursor,
// next() on the last row sets eof() and leaves the last row current.
class ReportDataSet {
public:
    virtual ~ReportDataSet();

    // The name templates use, e.g. "frxDBDataset1".
    virtual QString name() const = 0;
    virtual QStringList fieldNames() const = 0;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    // The current row's value; false when there is no such field (names
    // compare without regard to case). An empty value is a null QVariant.
    virtual bool value(const QString &field, QVariant &out) const = 0;
};

} // namespace velmora::report
