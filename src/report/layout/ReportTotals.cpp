#include "report/layout/ReportTotals.h"

#include <QRegularExpression>

namespace velmora::report {

namespace {

const QString prefix = QStringLiteral("_total");

// The arguments of a call whose "(" is at open, split at the commas outside
// brackets and quotes; end is set past the closing ")". False when unclosed.
bool splitArguments(const QString &text, qsizetype open, QStringList *args, qsizetype *end)
{
    int depth = 0;
    QChar quote;
    qsizetype start = open + 1;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'(' || c == u'[') {
            ++depth;
        } else if (c == u')' || c == u']') {
            --depth;
            if (depth == 0) {
                args->append(text.mid(start, i - start).trimmed());
                *end = i + 1;
                return true;
            }
        } else if (c == u',' && depth == 1) {
            args->append(text.mid(start, i - start).trimmed());
            start = i + 1;
        }
    }
    return false;
}

} // namespace

bool ReportTotals::isTotalName(const QString &name)
{
    return name.startsWith(prefix);
}

QString ReportTotals::takeTotals(const QString &text, const Band *holder, const QStringList &bandNames)
{
    static const QRegularExpression call(QStringLiteral("\\b(SUM|COUNT|AVG|MIN|MAX)\\s*\\("),
                                         QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype from = 0;
    QRegularExpressionMatchIterator it = call.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart() < from)
            continue;
        QStringList args;
        qsizetype end = 0;
        if (!splitArguments(text, m.capturedEnd() - 1, &args, &end))
            continue;
        const QString name = m.captured(1).toUpper();
        Total t;
        t.holder = holder;
        int flagsAt = -1;
        if (name == QLatin1String("COUNT")) {
            t.kind = Kind::Count;
            if (!args.isEmpty())
                t.bandName = args.at(0);
            flagsAt = 1;
        } else {
            t.kind = name == QLatin1String("SUM") ? Kind::Sum
                : name == QLatin1String("AVG")    ? Kind::Avg
                : name == QLatin1String("MIN")    ? Kind::Min
                                                  : Kind::Max;
            if (args.isEmpty())
                continue;
            // MIN and MAX of two values are the ordinary functions.
            if ((t.kind == Kind::Min || t.kind == Kind::Max) && args.size() == 2
                && !bandNames.contains(args.at(1), Qt::CaseInsensitive))
                continue;
            t.argumentText = args.at(0);
            t.argument = Expression::parse(t.argumentText);
            if (args.size() > 1)
                t.bandName = args.at(1);
            flagsAt = 2;
        }
        if (flagsAt < args.size()) {
            const int flags = args.at(flagsAt).toInt();
            t.countHidden = flags & 1;
            t.running = flags & 2;
        }
        out += text.mid(from, m.capturedStart() - from);
        out += prefix + QString::number(m_totals.size());
        m_totals.append(t);
        from = end;
    }
    out += text.mid(from);
    return out;
}

void ReportTotals::reset(Total &t)
{
    t.sum = 0;
    t.count = 0;
    t.lowest = QVariant();
    t.highest = QVariant();
}

bool ReportTotals::value(const QString &name, QVariant &out) const
{
    if (!isTotalName(name))
        return false;
    bool ok = false;
    const int index = name.mid(prefix.size()).toInt(&ok);
    if (!ok || index < 0 || index >= m_totals.size())
        return false;
    const Total &t = m_totals.at(index);
    switch (t.kind) {
    case Kind::Sum:
        out = t.sum;
        break;
    case Kind::Count:
        out = t.count;
        break;
    case Kind::Avg:
        out = t.count > 0 ? t.sum / t.count : 0.0;
        break;
    case Kind::Min:
        out = t.lowest.isValid() ? t.lowest : QVariant(0.0);
        break;
    case Kind::Max:
        out = t.highest.isValid() ? t.highest : QVariant(0.0);
        break;
    }
    return true;
}

} // namespace velmora::report
