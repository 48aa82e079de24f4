#include "report/expr/ExprParser.h"

#include "report/expr/BuiltinFunctions.h"

namespace velmora::report {

namespace {

const char *const kBuiltinVariables[] = {"Date", "Time", "Page", "Page#", "TotalPages", "TotalPages#", "Line", "Line#"};

} // namespace

QString ExprParser::canonicalVariable(const QString &name)
{
    for (const char *v : kBuiltinVariables) {
        if (name.compare(QLatin1String(v), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(v);
    }
    return name;
}

ExprNodePtr ExprParser::parse(QString &error, QStringList &variables)
{
    ExprNodePtr root = expression();
    if (m_error.isEmpty() && m_tok.type != ExprToken::Type::End)
        fail(QStringLiteral("simbolo inatteso \"%1\"").arg(tokenText(m_tok)));
    error = m_error;
    variables = m_variables;
    return m_error.isEmpty() ? root : nullptr;
}

QString ExprParser::tokenText(const ExprToken &t)
{
    switch (t.type) {
    case ExprToken::Type::String:
        return u'\'' + t.text + u'\'';
    case ExprToken::Type::QuotedName:
        return u'"' + t.text + u'"';
    case ExprToken::Type::Number:
        return t.number.toString();
    case ExprToken::Type::FieldRef:
        return QStringLiteral("<%1.\"%2\">").arg(t.text, t.field);
    case ExprToken::Type::VarRef:
        return QStringLiteral("<%1>").arg(t.text);
    default:
        return t.text;
    }
}

ExprNodePtr ExprParser::fail(const QString &msg)
{
    if (m_error.isEmpty()) {
        if (m_tok.type == ExprToken::Type::Error)
            m_error = QStringLiteral("%1 alla posizione %2").arg(m_tok.text).arg(m_tok.pos + 1);
        else if (m_tok.type == ExprToken::Type::End)
            m_error = msg.isEmpty() ? QStringLiteral("espressione incompleta") : msg + QStringLiteral(" alla fine");
        else
            m_error = QStringLiteral("%1 alla posizione %2").arg(msg).arg(m_tok.pos + 1);
    }
    return nullptr;
}

bool ExprParser::isWord(const char *w) const
{
    return m_tok.type == ExprToken::Type::Ident && m_tok.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
}

// Evaluating and freeing a tree recurse along its depth; a memo of thousands
// of operators is no real template, so it is refused rather than risk the stack.
bool ExprParser::countNode()
{
    if (++m_nodes <= 1000)
        return true;
    fail(QStringLiteral("espressione troppo lunga"));
    return false;
}

ExprNodePtr ExprParser::binary(ExprOp op, ExprNodePtr a, ExprNodePtr b)
{
    if (!countNode())
        return nullptr;
    auto n = std::make_shared<ExprNode>();
    n->kind = ExprNode::Kind::Binary;
    n->op = op;
    n->args = {std::move(a), std::move(b)};
    return n;
}

ExprOp ExprParser::relational() const
{
    if (m_tok.type != ExprToken::Type::Op)
        return ExprOp::None;
    const QString &t = m_tok.text;
    if (t == u'=')
        return ExprOp::Eq;
    if (t == QLatin1String("<>"))
        return ExprOp::Ne;
    if (t == u'<')
        return ExprOp::Lt;
    if (t == u'>')
        return ExprOp::Gt;
    if (t == QLatin1String("<="))
        return ExprOp::Le;
    if (t == QLatin1String(">="))
        return ExprOp::Ge;
    return ExprOp::None;
}

ExprNodePtr ExprParser::expression()
{
    ExprNodePtr left = simple();
    if (!left)
        return nullptr;
    const ExprOp op = relational();
    if (op == ExprOp::None)
        return left;
    advance();
    ExprNodePtr right = simple();
    if (!right)
        return nullptr;
    if (relational() != ExprOp::None)
        return fail(QStringLiteral("confronto inatteso (usare le parentesi)"));
    return binary(op, left, right);
}

ExprNodePtr ExprParser::simple()
{
    ExprNodePtr left = term();
    while (left) {
        ExprOp op = ExprOp::None;
        if (isOp("+"))
            op = ExprOp::Add;
        else if (isOp("-"))
            op = ExprOp::Sub;
        else if (isWord("or"))
            op = ExprOp::Or;
        else if (isWord("xor"))
            op = ExprOp::Xor;
        else
            break;
        advance();
        ExprNodePtr right = term();
        if (!right)
            return nullptr;
        left = binary(op, left, right);
    }
    return left;
}

ExprNodePtr ExprParser::term()
{
    ExprNodePtr left = factor();
    while (left) {
        ExprOp op = ExprOp::None;
        if (isOp("*"))
            op = ExprOp::Mul;
        else if (isOp("/"))
            op = ExprOp::Div;
        else if (isWord("div"))
            op = ExprOp::IntDiv;
        else if (isWord("mod"))
            op = ExprOp::Mod;
        else if (isWord("and"))
            op = ExprOp::And;
        else
            break;
        advance();
        ExprNodePtr right = factor();
        if (!right)
            return nullptr;
        left = binary(op, left, right);
    }
    return left;
}

ExprNodePtr ExprParser::factor()
{
    if (++m_depth > 200) // keeps a pathological memo from exhausting the stack
        return fail(QStringLiteral("espressione troppo annidata"));
    ExprNodePtr n = primary();
    --m_depth;
    return n;
}

ExprNodePtr ExprParser::primary()
{
    const ExprToken tok = m_tok;
    switch (tok.type) {
    case ExprToken::Type::Number:
    case ExprToken::Type::String: {
        auto n = std::make_shared<ExprNode>();
        n->kind = ExprNode::Kind::Literal;
        n->value = tok.type == ExprToken::Type::Number ? tok.number : QVariant(tok.text);
        advance();
        return n;
    }
    case ExprToken::Type::FieldRef: {
        advance();
        return fieldNode(tok.text, tok.field);
    }
    case ExprToken::Type::VarRef:
        advance();
        return variableNode(tok.text);
    case ExprToken::Type::Ident:
        return identifier();
    case ExprToken::Type::Op:
        break;
    case ExprToken::Type::End:
        return fail(QString());
    default:
        return fail(QString());
    }
    if (isOp("(")) {
        advance();
        ExprNodePtr inner = expression();
        if (!inner)
            return nullptr;
        if (!isOp(")"))
            return fail(QStringLiteral("atteso ')'"));
        advance();
        return inner;
    }
    if (isOp("-") || isOp("+")) {
        const ExprOp op = isOp("-") ? ExprOp::Neg : ExprOp::Plus;
        advance();
        ExprNodePtr operand = factor();
        if (!operand)
            return nullptr;
        auto n = std::make_shared<ExprNode>();
        n->kind = ExprNode::Kind::Unary;
        n->op = op;
        n->args = {operand};
        return n;
    }
    if (isOp("[")) {
        advance();
        auto n = std::make_shared<ExprNode>();
        n->kind = ExprNode::Kind::List;
        if (!isOp("]")) {
            for (;;) {
                ExprNodePtr item = expression();
                if (!item)
                    return nullptr;
                n->args.push_back(item);
                if (!countNode())
                    return nullptr;
                if (isOp(","))
                    advance();
                else
                    break;
            }
        }
        if (!isOp("]"))
            return fail(QStringLiteral("atteso ']'"));
        advance();
        return n;
    }
    return fail(QStringLiteral("simbolo inatteso \"%1\"").arg(tok.text));
}

ExprNodePtr ExprParser::identifier()
{
    const ExprToken tok = m_tok;
    advance();
    if (tok.text.compare(QLatin1String("not"), Qt::CaseInsensitive) == 0) {
        ExprNodePtr operand = factor();
        if (!operand)
            return nullptr;
        auto n = std::make_shared<ExprNode>();
        n->kind = ExprNode::Kind::Unary;
        n->op = ExprOp::Not;
        n->args = {operand};
        return n;
    }
    static const char *const reserved[] = {"and", "or", "xor", "div", "mod"};
    for (const char *r : reserved) {
        if (tok.text.compare(QLatin1String(r), Qt::CaseInsensitive) == 0) {
            m_tok = tok;
            return fail(QStringLiteral("operatore \"%1\" fuori posto").arg(tok.text));
        }
    }
    if (isOp(".")) {
        advance();
        if (m_tok.type == ExprToken::Type::QuotedName || m_tok.type == ExprToken::Type::Ident) {
            const QString field = m_tok.text;
            advance();
            return fieldNode(tok.text, field);
        }
        return fail(QStringLiteral("atteso il nome di un campo"));
    }
    if (isOp("(")) {
        advance();
        const int id = BuiltinFunctions::find(tok.text);
        if (id < 0) {
            m_tok = tok;
            return fail(QStringLiteral("funzione sconosciuta \"%1\"").arg(tok.text));
        }
        auto n = std::make_shared<ExprNode>();
        n->kind = ExprNode::Kind::Call;
        n->name = tok.text;
        n->function = id;
        if (!isOp(")")) {
            for (;;) {
                ExprNodePtr arg = expression();
                if (!arg)
                    return nullptr;
                n->args.push_back(arg);
                if (!countNode())
                    return nullptr;
                if (isOp(","))
                    advance();
                else
                    break;
            }
        }
        if (!isOp(")"))
            return fail(QStringLiteral("atteso ')' o ','"));
        advance();
        QString countError;
        if (!BuiltinFunctions::checkArgCount(id, int(n->args.size()), &countError)) {
            m_tok = tok;
            return fail(countError);
        }
        return n;
    }
    if (tok.text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
        || tok.text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        auto n = std::make_shared<ExprNode>();
        n->kind = ExprNode::Kind::Literal;
        n->value = tok.text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        return n;
    }
    if (tok.text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0
        || tok.text.compare(QLatin1String("nil"), Qt::CaseInsensitive) == 0) {
        auto n = std::make_shared<ExprNode>();
        n->kind = ExprNode::Kind::Literal;
        return n;
    }
    return variableNode(tok.text);
}

ExprNodePtr ExprParser::fieldNode(const QString &dataset, const QString &field)
{
    auto n = std::make_shared<ExprNode>();
    n->kind = ExprNode::Kind::Field;
    n->name = dataset;
    n->field = field;
    return n;
}

ExprNodePtr ExprParser::variableNode(const QString &name)
{
    auto n = std::make_shared<ExprNode>();
    n->kind = ExprNode::Kind::Variable;
    n->name = ExprParser::canonicalVariable(name);
    if (!m_variables.contains(n->name))
        m_variables << n->name;
    return n;
}

} // namespace velmora::report
