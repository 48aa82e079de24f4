#pragma once

#include <QString>
#include <QVariant>

namespace velmora::report {

// One token of an expression. FieldRef and VarRef are the <ds."Field"> and
// <Variable> forms, read whole so that '<' there is not a comparison.
struct ExprToken {
    enum class Type { End, Number, String, QuotedName, Ident, FieldRef, VarRef, Op, Error };
    Type type = Type::End;
    QString text; // identifier, string value, operator, dataset of a FieldRef
    QString field; // field of a FieldRef
    QVariant number;
    int pos = 0; // 0-based offset in the source
};

class ExprLexer {
public:
    explicit ExprLexer(const QString &src)
        : m_src(src)
    {
    }

    ExprToken next();

    // A letter, digit or underscore: a character that continues a name.
    static bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

private:
    void skipSpace();
    ExprToken error(ExprToken t, const QString &msg);

    // 'text' with '' for a quote, joined with #13-style character codes.
    ExprToken stringLiteral(ExprToken t);
    ExprToken numberLiteral(ExprToken t);
    ExprToken hexLiteral(ExprToken t);

    // <ds."Field">, <ds.Field> or <Variable> right after '<'; otherwise '<' is
    // the comparison and nothing is consumed.
    bool reference(ExprToken &t);

    QString m_src;
    int m_i = 0;
};

} // namespace velmora::report
