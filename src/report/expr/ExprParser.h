#pragma once

#include "report/expr/ExprLexer.h"
#include "report/expr/ExprNode.h"

#include <QStringList>

namespace velmora::report {

// Recursive descent with Pascal's precedence: not and unary signs, then
// * / div mod and, then + - or xor, then one comparison.
class ExprParser {
public:
    explicit ExprParser(const QString &src)
        : m_lexer(src)
    {
        advance();
    }

    ExprNodePtr parse(QString &error, QStringList &variables);

    // Built-in variables in their one spelling ("totalpages#" -> "TotalPages#").
    static QString canonicalVariable(const QString &name);

private:
    static QString tokenText(const ExprToken &t);
    void advance() { m_tok = m_lexer.next(); }

    ExprNodePtr fail(const QString &msg);
    bool isOp(const char *op) const { return m_tok.type == ExprToken::Type::Op && m_tok.text == QLatin1String(op); }
    bool isWord(const char *w) const;
    ExprNodePtr binary(ExprOp op, ExprNodePtr a, ExprNodePtr b);
    bool countNode();
    ExprOp relational() const;
    ExprNodePtr expression();
    ExprNodePtr simple();
    ExprNodePtr term();
    ExprNodePtr factor();
    ExprNodePtr primary();
    ExprNodePtr identifier();
    ExprNodePtr fieldNode(const QString &dataset, const QString &field);
    ExprNodePtr variableNode(const QString &name);
    ExprLexer m_lexer;
    ExprToken m_tok;
    QString m_error;
    QStringList m_variables;
    int m_depth = 0;
    int m_nodes = 0;
};

} // namespace velmora::report
