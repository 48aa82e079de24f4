#pragma once

#include "table/FieldDef.h"

#include <QList>
#include <QString>

namespace velmora::batch {

// One cell of the grid's filter row: the column's field and what the clerk typed.
struct ColumnFilter {
    table::FieldDef field;
    QString text;
};

// The copy's filter expression for the filter row: every non-blank cell narrows the
// rows, all of them together. Text columns keep rows that contain the typed text,
// boolean columns take "Sì"/"No" (any beginning of "vero", "falso", "true", "false"
// works too), number columns an exact number. Letter case never matters. A cell that
// reads as no value of its column adds nothing. Empty when no cell narrows.
QString filterExpression(const QList<ColumnFilter> &cells);

// A text quoted for the expression language: 'it''s'.
QString quoted(const QString &text);

} // namespace velmora::batch
