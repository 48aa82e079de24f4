/*
 * Splits a memo text once, in the constructor, into literal runs and bracketed expressions, so
 * that each later expand call only evaluates and formats. matchingBracket finds where each
 * expression ends, and inlineFormatStart splits off a '#n', '#d' or '#b' suffix that becomes the
 * part's own DisplayFormat. Expression::parse runs here, and a parse error stays in the part until
 * expand reports it. expand joins the parts in order and formats each value with the caller's
 * format unless the part carries its own. It collects one Italian message per failing part and
 * still prints the rest.
 */
#include "report/expr/CompiledText.h"

#include "report/expr/ExprContext.h"
#include "report/expr/ExprLexer.h"

namespace velmora::report {

namespace {

// Index of the ']' that closes the '[' at `open`, skipping quoted text and
// nested brackets; -1 when there is none.
int matchingBracket(const QString &text, int open)
{
    // depth starts at 0, so the '[' at open raises it to 1; the ']' that brings it back to 0 is
    // the match, e.g. "[a[1]b]" returns the index of the last ']'.
    int depth = 0;
    for (int i = open; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\'' || c == u'"') {
            const int end = text.indexOf(c, i + 1);
            if (end < 0)
                return -1;
            i = end;
        } else if (c == u'[') {
            ++depth;
        } else if (c == u']') {
            if (--depth == 0)
                return i;
        }
    }
    return -1;
}

// Position of the '#' that starts an inline format ("#n", "#d", "#b"), or -1.
// The '#' of Page# or Line# and those inside quotes or <...> do not count.
int inlineFormatStart(const QString &expr)
{
    // Quoted text and <name> references are skipped, so a '#' inside them never counts, and a
    // quote left open ends the search with no format. '<' opens a name only when a letter or '_'
    // follows, so "a < 5" is not skipped up to a later '>'.
    for (int i = 0; i < expr.size(); ++i) {
        const QChar c = expr.at(i);
        if (c == u'\'' || c == u'"') {
            const int end = expr.indexOf(c, i + 1);
            if (end < 0)
                return -1;
            i = end;
        } else if (c == u'<' && i + 1 < expr.size() && (expr.at(i + 1).isLetter() || expr.at(i + 1) == u'_')) {
            const int end = expr.indexOf(u'>', i + 1);
            if (end > 0)
                i = end;
        } else if (c == u'#' && i + 1 < expr.size() && QStringLiteral("nNdDbB").contains(expr.at(i + 1))
                   && (i == 0 || !ExprLexer::isNameChar(expr.at(i - 1)))) {
            return i;
        }
    }
    return -1;
}

DisplayFormat inlineFormat(const QString &suffix)
{
    DisplayFormat f;
    // inlineFormatStart only returns a '#' followed by a kind letter, so index 1 exists; "#n%2,2f"
    // gives a Numeric format with formatStr "%2,2f".
    const QChar kind = suffix.at(1).toLower();
    f.kind = kind == u'n' ? DisplayFormat::Kind::Numeric
        : kind == u'd'    ? DisplayFormat::Kind::DateTime
                          : DisplayFormat::Kind::Boolean;
    f.formatStr = suffix.mid(2);
    return f;
}

QString failure(const CompiledText::Part &part, const QString &message)
{
    return QStringLiteral("Errore nell'espressione \"%1\": %2").arg(part.literal, message);
}

} // namespace

CompiledText::CompiledText(const QString &memoText)
    : m_text(memoText)
{
    QString literal;
    int i = 0;
    const int n = int(memoText.size());
    while (i < n) {
        // Each pass moves text up to the next '[' into literal and emits one expression part;
        // literals are flushed only when non-empty, so "[a][b]" yields two expression parts and no
        // empty ones.
        const int open = memoText.indexOf(u'[', i);
        if (open < 0) {
            literal += memoText.mid(i);
            break;
        }
        int close = matchingBracket(memoText, open);
        if (close < 0) {
            // An unbalanced quote inside: the first ']' still ends the
            // expression, which then reports what is wrong with it.
            close = memoText.indexOf(u']', open + 1);
        }
        if (close < 0) {
            // A '[' that is never closed is plain text.
            literal += memoText.mid(i);
            break;
        }
        literal += memoText.mid(i, open - i);
        if (!literal.isEmpty()) {
            Part p;
            p.literal = literal;
            m_parts << p;
            literal.clear();
        }
        Part p;
        p.isExpression = true;
        // Keeps the brackets so error messages quote the expression as written.
        p.literal = memoText.mid(open, close - open + 1);
        QString source = memoText.mid(open + 1, close - open - 1);
        const int hash = inlineFormatStart(source);
        if (hash >= 0) {
            p.hasInlineFormat = true;
            p.inlineFormat = inlineFormat(source.mid(hash));
            // The suffix is cut before parsing, so the expression sees only its own text.
            source.truncate(hash);
        }
        p.expression = Expression::parse(source.trimmed());
        m_parts << p;
        // Set even when parsing failed, so expand still reaches the part and reports its error.
        m_hasExpressions = true;
        i = close + 1;
    }
    if (!literal.isEmpty()) {
        Part p;
        p.literal = literal;
        m_parts << p;
    }
}

bool CompiledText::usesVariable(const QString &name) const
{
    for (const Part &p : m_parts) {
        if (p.isExpression && p.expression.usesVariable(name))
            return true;
    }
    return false;
}

ExpandResult CompiledText::expand(const ExprContext &ctx, const DisplayFormat &fmt, bool hideZeros) const
{
    ExpandResult r;
    // A text with no expression comes back unchanged, including a '[' that never closed.
    if (!m_hasExpressions) {
        r.text = m_text;
        return r;
    }
    for (const Part &p : m_parts) {
        if (!p.isExpression) {
            r.text += p.literal;
            continue;
        }
        if (!p.expression.isValid()) {
            r.errors << failure(p, p.expression.errorMessage());
            continue;
        }
        QString error;
        const QVariant value = p.expression.evaluate(ctx, &error);
        if (!error.isEmpty()) {
            r.errors << failure(p, error);
            continue;
        }
        if (p.hasInlineFormat) {
            DisplayFormat f = p.inlineFormat;
            // An inline format brings no separators of its own; it takes the caller's.
            f.decimalSeparator = fmt.decimalSeparator;
            f.thousandSeparator = fmt.thousandSeparator;
            if (hideZeros && isZeroValue(value, f))
                continue;
            r.text += formatValue(value, f);
        } else {
            if (hideZeros && isZeroValue(value, fmt))
                continue;
            r.text += formatValue(value, fmt);
        }
    }
    return r;
}

} // namespace velmora::report
