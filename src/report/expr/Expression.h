#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace velmora::report {

class ExprContext;
struct ExprNode;

// One expression of a text box (the part between brackets, without its
// "#format" suffix), parsed once and evaluated many times.
//
// Syntax: fields `ds."Field"` or `<ds."Field">`, variables `Page#` or
// `<Page#>`, 'string' literals ('' is a quote), numbers, True/False,
// + - * / div mod, = <> < > <= >=, and or xor not, parentheses, function
// calls (IIF, FormatFloat, FormatDateTime, DateToStr, UpperCase, ...; names
// are case-insensitive). Operator precedence is Pascal's: not, then
// * / div mod and, then + - or xor, then comparisons.
//
// Copies share the parsed tree; an Expression is immutable after parse().
class Expression {
public:
    Expression();

    static Expression parse(const QString &source);

    bool isValid() const { return m_error.isEmpty() && m_root; }
    QString source() const { return m_source; }
    // Italian message for a malformed expression, empty when valid.
    QString errorMessage() const { return m_error; }

    // On failure returns a null QVariant and sets *error (Italian message)
    // when error is given. Never throws.
    QVariant evaluate(const ExprContext &ctx, QString *error = nullptr) const;

    // Variable names referenced, with built-ins in their canonical spelling
    // ("TotalPages#"), so the layout can tell whether a second pass is needed.
    QStringList variables() const { return m_variables; }
    bool usesVariable(const QString &name) const;

private:
    QString m_source;
    QString m_error;
    std::shared_ptr<const ExprNode> m_root;
    QStringList m_variables;
};

} // namespace velmora::report
