#pragma once

#include "report/expr/DisplayFormat.h"
#include "report/expr/Expression.h"
#include "report/expr/TextExpander.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora::report {

class ExprContext;

// A memo text split once into literal parts and bracketed expressions, each
// with its optional inline format ("[Date #ddd/mm/yyyy]",
// "[<ds."Importo"> #n%2,2f]"). Expanding it evaluates the expressions only.
class CompiledText {
public:
    struct Part {
        bool isExpression = false;
        QString literal; // text of a literal part, or "[...]" as written
        Expression expression; // for expression parts
        bool hasInlineFormat = false;
        DisplayFormat inlineFormat; // the "#n..." / "#d..." / "#b..." suffix
    };

    CompiledText() = default;
    explicit CompiledText(const QString &memoText);

    QString text() const { return m_text; }
    const QList<Part> &parts() const { return m_parts; }
    bool hasExpressions() const { return m_hasExpressions; }
    bool usesVariable(const QString &name) const;

    // fmt applies to expressions without an inline format; hideZeros leaves
    // out every expression whose value is a zero number. A malformed or failing
    // expression prints nothing and adds one message to errors.
    ExpandResult expand(const ExprContext &ctx, const DisplayFormat &fmt = {}, bool hideZeros = false) const;

private:
    QString m_text;
    QList<Part> m_parts;
    bool m_hasExpressions = false;
};

} // namespace velmora::report
