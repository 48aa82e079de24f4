#include "report/expr/ExprLexer.h"

#include <QLocale>

namespace velmora::report {

namespace {

bool isIdentStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

} // namespace

ExprToken ExprLexer::next()
{
    skipSpace();
    ExprToken t;
    t.pos = m_i;
    if (m_i >= m_src.size())
        return t;
    const QChar c = m_src.at(m_i);
    if (c == u'\'' || (c == u'#' && m_i + 1 < m_src.size() && m_src.at(m_i + 1).isDigit()))
        return stringLiteral(t);
    if (c == u'"') {
        const int end = m_src.indexOf(u'"', m_i + 1);
        if (end < 0)
            return error(t, QStringLiteral("nome tra virgolette non chiuso"));
        t.type = ExprToken::Type::QuotedName;
        t.text = m_src.mid(m_i + 1, end - m_i - 1);
        m_i = end + 1;
        return t;
    }
    if (c.isDigit() || (c == u'.' && m_i + 1 < m_src.size() && m_src.at(m_i + 1).isDigit()))
        return numberLiteral(t);
    if (c == u'$')
        return hexLiteral(t);
    if (c == u'<' && reference(t))
        return t;
    if (isIdentStart(c)) {
        int j = m_i;
        while (j < m_src.size() && isNameChar(m_src.at(j)))
            ++j;
        // Page#, Line#, TotalPages#: a '#' that ends the name.
        if (j < m_src.size() && m_src.at(j) == u'#' && (j + 1 >= m_src.size() || !isNameChar(m_src.at(j + 1))))
            ++j;
        t.type = ExprToken::Type::Ident;
        t.text = m_src.mid(m_i, j - m_i);
        m_i = j;
        return t;
    }
    static const char *const twoChar[] = {"<=", ">=", "<>"};
    for (const char *op : twoChar) {
        if (m_src.mid(m_i, 2) == QLatin1String(op)) {
            t.type = ExprToken::Type::Op;
            t.text = QString::fromLatin1(op);
            m_i += 2;
            return t;
        }
    }
    if (QStringLiteral("+-*/=<>(),.[]").contains(c)) {
        t.type = ExprToken::Type::Op;
        t.text = c;
        ++m_i;
        return t;
    }
    return error(t, QStringLiteral("carattere inatteso '%1'").arg(c));
}

void ExprLexer::skipSpace()
{
    while (m_i < m_src.size() && m_src.at(m_i).isSpace())
        ++m_i;
}

ExprToken ExprLexer::error(ExprToken t, const QString &msg)
{
    t.type = ExprToken::Type::Error;
    t.text = msg;
    m_i = int(m_src.size());
    return t;
}

ExprToken ExprLexer::stringLiteral(ExprToken t)
{
    QString value;
    while (m_i < m_src.size()) {
        const QChar c = m_src.at(m_i);
        if (c == u'\'') {
            ++m_i;
            for (;;) {
                if (m_i >= m_src.size())
                    return error(t, QStringLiteral("stringa non chiusa"));
                if (m_src.at(m_i) == u'\'') {
                    if (m_i + 1 < m_src.size() && m_src.at(m_i + 1) == u'\'') {
                        value += u'\'';
                        m_i += 2;
                        continue;
                    }
                    ++m_i;
                    break;
                }
                value += m_src.at(m_i++);
            }
        } else if (c == u'#' && m_i + 1 < m_src.size() && m_src.at(m_i + 1).isDigit()) {
            int j = m_i + 1;
            while (j < m_src.size() && m_src.at(j).isDigit())
                ++j;
            const uint code = m_src.mid(m_i + 1, j - m_i - 1).toUInt();
            if (code > 0xFFFF)
                return error(t, QStringLiteral("codice di carattere non valido"));
            value += QChar(char16_t(code));
            m_i = j;
        } else {
            break;
        }
    }
    t.type = ExprToken::Type::String;
    t.text = value;
    return t;
}

ExprToken ExprLexer::numberLiteral(ExprToken t)
{
    int j = m_i;
    while (j < m_src.size() && m_src.at(j).isDigit())
        ++j;
    bool real = false;
    if (j + 1 < m_src.size() && m_src.at(j) == u'.' && m_src.at(j + 1).isDigit()) {
        real = true;
        ++j;
        while (j < m_src.size() && m_src.at(j).isDigit())
            ++j;
    }
    if (j < m_src.size() && (m_src.at(j) == u'e' || m_src.at(j) == u'E')) {
        int k = j + 1;
        if (k < m_src.size() && (m_src.at(k) == u'+' || m_src.at(k) == u'-'))
            ++k;
        if (k < m_src.size() && m_src.at(k).isDigit()) {
            real = true;
            while (k < m_src.size() && m_src.at(k).isDigit())
                ++k;
            j = k;
        }
    }
    const QString text = m_src.mid(m_i, j - m_i);
    m_i = j;
    t.type = ExprToken::Type::Number;
    bool ok = false;
    if (!real) {
        const qint64 v = text.toLongLong(&ok);
        if (ok) {
            t.number = v;
            return t;
        }
    }
    const double d = QLocale::c().toDouble(text, &ok);
    if (!ok)
        return error(t, QStringLiteral("numero non valido \"%1\"").arg(text));
    t.number = d;
    return t;
}

ExprToken ExprLexer::hexLiteral(ExprToken t)
{
    int j = m_i + 1;
    while (j < m_src.size() && isxdigit(m_src.at(j).toLatin1()))
        ++j;
    bool ok = false;
    const qint64 v = m_src.mid(m_i + 1, j - m_i - 1).toLongLong(&ok, 16);
    if (!ok)
        return error(t, QStringLiteral("numero esadecimale non valido"));
    m_i = j;
    t.type = ExprToken::Type::Number;
    t.number = v;
    return t;
}

bool ExprLexer::reference(ExprToken &t)
{
    int j = m_i + 1;
    if (j >= m_src.size() || !isIdentStart(m_src.at(j)))
        return false;
    while (j < m_src.size() && isNameChar(m_src.at(j)))
        ++j;
    if (j < m_src.size() && m_src.at(j) == u'#')
        ++j;
    const QString first = m_src.mid(m_i + 1, j - m_i - 1);
    if (j < m_src.size() && m_src.at(j) == u'>') {
        t.type = ExprToken::Type::VarRef;
        t.text = first;
        m_i = j + 1;
        return true;
    }
    if (j + 1 < m_src.size() && m_src.at(j) == u'.') {
        if (m_src.at(j + 1) == u'"') {
            const int end = m_src.indexOf(u'"', j + 2);
            if (end < 0 || end + 1 >= m_src.size() || m_src.at(end + 1) != u'>')
                return false;
            t.type = ExprToken::Type::FieldRef;
            t.text = first;
            t.field = m_src.mid(j + 2, end - j - 2);
            m_i = end + 2;
            return true;
        }
        int k = j + 1;
        while (k < m_src.size() && (isNameChar(m_src.at(k)) || m_src.at(k) == u' '))
            ++k;
        if (k < m_src.size() && m_src.at(k) == u'>' && k > j + 1) {
            t.type = ExprToken::Type::FieldRef;
            t.text = first;
            t.field = m_src.mid(j + 1, k - j - 1).trimmed();
            m_i = k + 1;
            return true;
        }
    }
    return false;
}

} // namespace velmora::report
