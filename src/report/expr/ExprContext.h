#pragma once

#include <QString>
#include <QVariant>

namespace velmora::report {

// What an expression can see while a report is being prepared: the fields of
// the bound datasets and the variables (Page, Page#, TotalPages, TotalPages#,
// Line#, Date, Time and the report's own variables).
// Both functions return false when the name is unknown; a known field whose
// value is empty returns true with a null `out`. Built-in variables are asked
// for in this spelling whatever the template's case: Date, Time, Page, Page#,
// TotalPages, TotalPages#, Line, Line#; other names come as written. Date and
// Time fall back to the clock when the context does not know them.
class ExprContext {
public:
    virtual ~ExprContext();

    virtual bool fieldValue(const QString &dataset, const QString &field, QVariant &out) const = 0;
    virtual bool variable(const QString &name, QVariant &out) const = 0;
};

} // namespace velmora::report
