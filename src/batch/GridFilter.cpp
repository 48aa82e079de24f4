/*
 * Turns the grid's filter-row cells into one expression for the copy, joining one condition per
 * usable cell with AND. How a cell is read depends on its field's type: booleans through readTick,
 * numbers through the system text reader, and everything else as a contains-match. For example, a
 * text cell "Rossi" and a boolean cell "sì" give "[X] LIKE '%Rossi%' AND [Y] = TRUE". quoted
 * doubles each single quote, so "O'Neil" becomes 'O''Neil'.
 */
#include "batch/GridFilter.h"

#include "table/FieldText.h"

#include <QLocale>
#include <QStringList>

namespace velmora::batch {

QString quoted(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

namespace {

// "Sì", "si", "vero", "true" tick; "No", "falso", "false" clear; nothing else reads.
int readTick(const QString &typed)
{
    // The typed text may be any leading part of a word, so "f" reads as false and "s" or "t" as
    // true. The yes-words are tried first, which settles any prefix that more than one word
    // shares.
    const QString t = typed.trimmed().toLower();
    if (t.isEmpty())
        return -1;
    for (const QString &yes :
         {QStringLiteral("sì"), QStringLiteral("si"), QStringLiteral("vero"), QStringLiteral("true")})
        if (yes.startsWith(t))
            return 1;
    for (const QString &no : {QStringLiteral("no"), QStringLiteral("falso"), QStringLiteral("false")})
        if (no.startsWith(t))
            return 0;
    return -1;
}

} // namespace

QString filterExpression(const QList<ColumnFilter> &cells)
{
    QStringList parts;
    for (const ColumnFilter &c : cells) {
        const QString typed = c.text.trimmed();
        if (typed.isEmpty())
            continue;
        const QString name = QLatin1Char('[') + c.field.name + QLatin1Char(']');
        switch (c.field.type) {
        case table::FieldType::Boolean: {
            // readTick gives -1 for text it does not recognise, and then the cell adds no
            // condition.
            const int tick = readTick(typed);
            if (tick >= 0)
                parts.append(name + (tick ? QLatin1String(" = TRUE") : QLatin1String(" = FALSE")));
            break;
        }
        case table::FieldType::Float:
        case table::FieldType::Currency:
        case table::FieldType::Integer:
        case table::FieldType::AutoInc: {
            double v = 0;
            if (table::FieldText::system().readNumber(typed, v))
                parts.append(name + QLatin1String(" = ") + QLocale::c().toString(v, 'g', 17));
            break;
        }
        default: {
            // The expression's wildcards are the clerk's plain characters here.
            QString text = c.text;
            // Only the clerk's '%' and '_' are removed, so stripping a cell such as "%%" leaves
            // nothing and that cell adds no condition.
            text.remove(QLatin1Char('%'));
            text.remove(QLatin1Char('_'));
            if (!text.isEmpty())
                parts.append(name + QLatin1String(" LIKE ") + quoted(QLatin1Char('%') + text + QLatin1Char('%')));
            break;
        }
        }
    }
    return parts.join(QLatin1String(" AND "));
}

} // namespace velmora::batch
