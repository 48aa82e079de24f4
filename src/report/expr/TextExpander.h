#pragma once

#include "report/expr/DisplayFormat.h"

#include <QString>
#include <QStringList>

namespace velmora::report {

class ExprContext;

struct ExpandResult {
    QString text;
    QStringList errors; // Italian messages, one per failing expression
};

// Replaces every bracketed expression of a memo text by its formatted value.
// Text without brackets comes back unchanged. Parsed texts are kept in a
// small per-thread cache, so calling this for the same memo on every row is
// cheap; callers that hold a text for long can keep a CompiledText instead.
ExpandResult expandText(const QString &memoText, const ExprContext &ctx, const DisplayFormat &fmt = {},
                        bool hideZeros = false);

} // namespace velmora::report
