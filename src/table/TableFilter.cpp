#include "table/TableFilter.h"

#include "table/RowCodec.h"

#include <QDate>
#include <QVariant>
#include <QVector>

#include <optional>

namespace velmora::table {

namespace {

enum class Op { Eq, Ne, Lt, Le, Gt, Ge };

enum class TokenKind { End, Name, Text, Number, LParen, RParen, Compare, Error };

struct Token {
    TokenKind kind = TokenKind::End;
    QString text; // name (unbracketed), text value, or the operator
    int column = 1; // 1-based, where the token starts
    bool bracketed = false;
};

class Lexer {
public:
    explicit Lexer(const QString &s)
        : m_s(s)
    {
    }

    Token next()
    {
        while (m_pos < m_s.size() && m_s.at(m_pos).isSpace())
            ++m_pos;
        Token t;
        t.column = int(m_pos) + 1;
        if (m_pos >= m_s.size())
            return t;
        const QChar c = m_s.at(m_pos);
        if (c == u'(' || c == u')') {
            t.kind = c == u'(' ? TokenKind::LParen : TokenKind::RParen;
            ++m_pos;
            return t;
        }
        if (c == u'\'' || c == u'"') {
            ++m_pos;
            QString value;
            while (m_pos < m_s.size()) {
                if (m_s.at(m_pos) == c) {
                    if (m_pos + 1 < m_s.size() && m_s.at(m_pos + 1) == c) {
                        value.append(c);
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    t.kind = TokenKind::Text;
                    t.text = value;
                    return t;
                }
                value.append(m_s.at(m_pos++));
            }
            t.kind = TokenKind::Error;
            t.text = QStringLiteral("testo tra apici non chiuso");
            return t;
        }
        if (c == u'[') {
            const qsizetype close = m_s.indexOf(u']', m_pos + 1);
            if (close < 0) {
                t.kind = TokenKind::Error;
                t.text = QStringLiteral("parentesi quadra non chiusa");
                return t;
            }
            t.kind = TokenKind::Name;
            t.text = m_s.mid(m_pos + 1, close - m_pos - 1).trimmed();
            t.bracketed = true;
            m_pos = close + 1;
            return t;
        }
        if (c == u'=' || c == u'<' || c == u'>' || c == u'!') {
            QString op(c);
            ++m_pos;
            if (m_pos < m_s.size()) {
                const QChar d = m_s.at(m_pos);
                if ((c == u'<' && (d == u'=' || d == u'>')) || (c == u'>' && d == u'=') || (c == u'!' && d == u'=')
                    || (c == u'=' && d == u'=')) {
                    op.append(d);
                    ++m_pos;
                }
            }
            if (op == u"!") {
                t.kind = TokenKind::Error;
                t.text = QStringLiteral("carattere non previsto «!»");
                return t;
            }
            t.kind = TokenKind::Compare;
            t.text = op;
            return t;
        }
        const bool sign = (c == u'-' || c == u'+') && m_pos + 1 < m_s.size() && m_s.at(m_pos + 1).isDigit();
        if (c.isDigit() || sign) {
            const qsizetype start = m_pos;
            ++m_pos;
            while (m_pos < m_s.size() && (m_s.at(m_pos).isDigit() || m_s.at(m_pos) == u'.'))
                ++m_pos;
            t.kind = TokenKind::Number;
            t.text = m_s.mid(start, m_pos - start);
            return t;
        }
        if (c.isLetter() || c == u'_') {
            const qsizetype start = m_pos;
            while (m_pos < m_s.size() && (m_s.at(m_pos).isLetterOrNumber() || m_s.at(m_pos) == u'_'))
                ++m_pos;
            t.kind = TokenKind::Name;
            t.text = m_s.mid(start, m_pos - start);
            return t;
        }
        t.kind = TokenKind::Error;
        t.text = QStringLiteral("carattere non previsto «%1»").arg(c);
        return t;
    }

private:
    const QString &m_s;
    qsizetype m_pos = 0;
};

bool isKeyword(const Token &t, const char *word)
{
    return t.kind == TokenKind::Name && !t.bracketed && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// '%' matches any run, '_' one character; both sides already case-folded.
bool likeMatch(QStringView text, QStringView pattern)
{
    qsizetype t = 0, p = 0, starP = -1, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern.at(p) == u'_' || pattern.at(p) == text.at(t))) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern.at(p) == u'%') {
            starP = p++;
            starT = t;
        } else if (starP >= 0) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern.at(p) == u'%')
        ++p;
    return p == pattern.size();
}

std::optional<double> readNumber(const QString &s)
{
    QString t = s.trimmed();
    t.replace(u',', u'.');
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return d;
}

std::optional<bool> readBool(const QString &s)
{
    const QString t = s.trimmed().toLower();
    if (t == u"true" || t == u"vero" || t == u"1" || t == u"si" || t == u"sì")
        return true;
    if (t == u"false" || t == u"falso" || t == u"0" || t == u"no")
        return false;
    return std::nullopt;
}

std::optional<QDate> readDate(const QString &s)
{
    for (const char *format : {"dd/MM/yyyy", "d/M/yyyy", "yyyy-MM-dd", "dd.MM.yyyy"}) {
        const QDate d = QDate::fromString(s.trimmed(), QLatin1String(format));
        if (d.isValid())
            return d;
    }
    return std::nullopt;
}

template <typename T>
bool compareValues(const T &a, Op op, const T &b)
{
    switch (op) {
    case Op::Eq:
        return a == b;
    case Op::Ne:
        return !(a == b);
    case Op::Lt:
        return a < b;
    case Op::Le:
        return !(b < a);
    case Op::Gt:
        return b < a;
    case Op::Ge:
        return !(a < b);
    }
    return false;
}

} // namespace

struct TableFilter::Node {
    enum class Kind { And, Or, Not, Compare, Like, IsNull } kind;
    std::shared_ptr<const Node> left, right;
    int field = -1;
    Op op = Op::Eq;
    bool negate = false;
    bool nullLiteral = false;
    QString text; // folded text for text fields and patterns
    double number = 0;
    bool boolean = false;
    qint64 julian = 0;
};

namespace {

using NodePtr = std::shared_ptr<const TableFilter::Node>;

class Parser {
public:
    Parser(const QString &text, const FieldList &fields)
        : m_lexer(text)
        , m_fields(fields)
    {
        advance();
    }

    NodePtr parseAll()
    {
        NodePtr n = parseOr();
        if (!failed() && m_tok.kind != TokenKind::End)
            fail(QStringLiteral("testo in più dopo la fine dell'espressione"));
        return failed() ? nullptr : n;
    }

    bool failed() const { return m_error.isError(); }
    TableError error() const { return m_error; }

private:
    void advance()
    {
        m_tok = m_lexer.next();
        if (m_tok.kind == TokenKind::Error)
            fail(m_tok.text);
    }

    void fail(const QString &what)
    {
        if (failed())
            return;
        m_error = TableError::make(QStringLiteral("Filtro non valido alla colonna %1: %2.").arg(m_tok.column).arg(what),
                                   m_tok.column);
    }

    NodePtr combine(TableFilter::Node::Kind kind, NodePtr a, NodePtr b)
    {
        auto n = std::make_shared<TableFilter::Node>();
        n->kind = kind;
        n->left = std::move(a);
        n->right = std::move(b);
        return n;
    }

    NodePtr parseOr()
    {
        NodePtr n = parseAnd();
        while (!failed() && isKeyword(m_tok, "or")) {
            advance();
            NodePtr r = parseAnd();
            n = combine(TableFilter::Node::Kind::Or, n, r);
        }
        return n;
    }

    NodePtr parseAnd()
    {
        NodePtr n = parseNot();
        while (!failed() && isKeyword(m_tok, "and")) {
            advance();
            NodePtr r = parseNot();
            n = combine(TableFilter::Node::Kind::And, n, r);
        }
        return n;
    }

    NodePtr parseNot()
    {
        if (failed())
            return nullptr;
        if (isKeyword(m_tok, "not")) {
            advance();
            return combine(TableFilter::Node::Kind::Not, parseNot(), nullptr);
        }
        return parsePrimary();
    }

    NodePtr parsePrimary()
    {
        if (failed())
            return nullptr;
        if (m_tok.kind == TokenKind::LParen) {
            advance();
            NodePtr n = parseOr();
            if (failed())
                return nullptr;
            if (m_tok.kind != TokenKind::RParen) {
                fail(QStringLiteral("manca la parentesi chiusa"));
                return nullptr;
            }
            advance();
            return n;
        }
        return parseComparison();
    }

    NodePtr parseComparison()
    {
        if (m_tok.kind != TokenKind::Name || isKeyword(m_tok, "and") || isKeyword(m_tok, "or")) {
            fail(m_tok.kind == TokenKind::End ? QStringLiteral("l'espressione è incompleta")
                                              : QStringLiteral("atteso il nome di un campo"));
            return nullptr;
        }
        int field = -1;
        for (int i = 0; i < m_fields.size(); ++i) {
            if (m_fields.at(i).name.compare(m_tok.text, Qt::CaseInsensitive) == 0) {
                field = i;
                break;
            }
        }
        if (field < 0) {
            fail(QStringLiteral("il campo «%1» non esiste").arg(m_tok.text));
            return nullptr;
        }
        advance();
        if (failed())
            return nullptr;

        auto n = std::make_shared<TableFilter::Node>();
        n->field = field;

        if (isKeyword(m_tok, "is")) {
            advance();
            n->kind = TableFilter::Node::Kind::IsNull;
            if (isKeyword(m_tok, "not")) {
                n->negate = true;
                advance();
            }
            if (!isKeyword(m_tok, "null")) {
                fail(QStringLiteral("atteso NULL dopo IS"));
                return nullptr;
            }
            advance();
            return n;
        }

        bool notLike = false;
        if (isKeyword(m_tok, "not")) {
            notLike = true;
            advance();
            if (!isKeyword(m_tok, "like")) {
                fail(QStringLiteral("atteso LIKE dopo NOT"));
                return nullptr;
            }
        }
        if (isKeyword(m_tok, "like")) {
            advance();
            if (m_tok.kind != TokenKind::Text && m_tok.kind != TokenKind::Number) {
                fail(QStringLiteral("atteso un testo tra apici dopo LIKE"));
                return nullptr;
            }
            n->kind = TableFilter::Node::Kind::Like;
            n->negate = notLike;
            n->text = m_tok.text.toCaseFolded();
            advance();
            return n;
        }

        if (m_tok.kind != TokenKind::Compare) {
            fail(QStringLiteral("atteso un confronto (=, <>, <, <=, >, >=, LIKE, IS NULL)"));
            return nullptr;
        }
        const QString op = m_tok.text;
        n->kind = TableFilter::Node::Kind::Compare;
        if (op == u"=" || op == u"==")
            n->op = Op::Eq;
        else if (op == u"<>" || op == u"!=")
            n->op = Op::Ne;
        else if (op == u"<")
            n->op = Op::Lt;
        else if (op == u"<=")
            n->op = Op::Le;
        else if (op == u">")
            n->op = Op::Gt;
        else
            n->op = Op::Ge;
        advance();
        if (failed())
            return nullptr;
        if (!readLiteral(*n))
            return nullptr;
        advance();
        return n;
    }

    // Turns the value token into the field's kind of value.
    bool readLiteral(TableFilter::Node &n)
    {
        const Token &t = m_tok;
        if (isKeyword(t, "null")) {
            n.nullLiteral = true;
            return true;
        }
        QString raw;
        if (t.kind == TokenKind::Text || t.kind == TokenKind::Number)
            raw = t.text;
        else if (isKeyword(t, "true") || isKeyword(t, "false"))
            raw = t.text.toLower();
        else {
            fail(t.kind == TokenKind::End ? QStringLiteral("manca il valore da confrontare")
                                          : QStringLiteral("atteso un valore (testo tra apici, numero, TRUE o FALSE)"));
            return false;
        }
        switch (m_fields.at(n.field).type) {
        case FieldType::AutoInc:
        case FieldType::Integer:
        case FieldType::Float:
        case FieldType::Currency: {
            const auto d = readNumber(raw);
            if (!d) {
                fail(QStringLiteral("«%1» non è un numero").arg(raw));
                return false;
            }
            n.number = *d;
            return true;
        }
        case FieldType::Boolean: {
            const auto b = readBool(raw);
            if (!b) {
                fail(QStringLiteral("«%1» non è un valore vero/falso").arg(raw));
                return false;
            }
            n.boolean = *b;
            return true;
        }
        case FieldType::Date: {
            const auto d = readDate(raw);
            if (!d) {
                fail(QStringLiteral("«%1» non è una data (gg/mm/aaaa)").arg(raw));
                return false;
            }
            n.julian = d->toJulianDay();
            return true;
        }
        default:
            n.text = raw.toCaseFolded();
            return true;
        }
    }

    Lexer m_lexer;
    const FieldList &m_fields;
    Token m_tok;
    TableError m_error;
};

bool evaluate(const TableFilter::Node &n, const FieldList &fields, const QByteArray &row)
{
    using Kind = TableFilter::Node::Kind;
    switch (n.kind) {
    case Kind::And:
        return evaluate(*n.left, fields, row) && evaluate(*n.right, fields, row);
    case Kind::Or:
        return evaluate(*n.left, fields, row) || evaluate(*n.right, fields, row);
    case Kind::Not:
        return !evaluate(*n.left, fields, row);
    case Kind::IsNull:
        return RowCodec::isNull(row, n.field) != n.negate;
    case Kind::Like: {
        const QString text = RowCodec::decode(fields, row, n.field).toString().toCaseFolded();
        return likeMatch(text, n.text) != n.negate;
    }
    case Kind::Compare:
        break;
    }

    const bool isNull = RowCodec::isNull(row, n.field);
    const FieldType type = fields.at(n.field).type;
    if (n.nullLiteral) {
        if (n.op == Op::Eq)
            return isNull;
        if (n.op == Op::Ne)
            return !isNull;
        return false;
    }
    switch (type) {
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::Float:
    case FieldType::Currency:
        if (isNull)
            return n.op == Op::Ne;
        return compareValues(RowCodec::decode(fields, row, n.field).toDouble(), n.op, n.number);
    case FieldType::Boolean: {
        const bool v = !isNull && RowCodec::decode(fields, row, n.field).toBool();
        return compareValues(v, n.op, n.boolean);
    }
    case FieldType::Date:
        if (isNull)
            return n.op == Op::Ne;
        return compareValues(qint64(RowCodec::decode(fields, row, n.field).toDate().toJulianDay()), n.op, n.julian);
    default: {
        const QString v = isNull ? QString() : RowCodec::decode(fields, row, n.field).toString().toCaseFolded();
        return compareValues(v.compare(n.text), n.op, 0);
    }
    }
}

} // namespace

TableFilter::TableFilter() = default;

TableFilter TableFilter::parse(const QString &text, const FieldList &fields, TableError *error)
{
    TableFilter f;
    if (error)
        *error = {};
    f.m_text = text;
    if (text.trimmed().isEmpty())
        return f;
    Parser p(text, fields);
    NodePtr root = p.parseAll();
    if (p.failed()) {
        if (error)
            *error = p.error();
        return TableFilter();
    }
    f.m_root = std::move(root);
    return f;
}

bool TableFilter::matches(const FieldList &fields, const QByteArray &row) const
{
    return !m_root || evaluate(*m_root, fields, row);
}

} // namespace velmora::table
