#include "report/model/DataCatalog.h"

#include "report/expr/CompiledText.h"

#include <algorithm>

namespace velmora::report {

QString DataCatalog::fieldExpression(const QString &dataSet, const QString &field)
{
    return QStringLiteral("[%1.\"%2\"]").arg(dataSet, field);
}

const QList<DataCatalog::SystemValue> &DataCatalog::systemValues()
{
    static const QList<SystemValue> values = {
        {QStringLiteral("Data"), QStringLiteral("[Date]")},
        {QStringLiteral("Ora"), QStringLiteral("[Time]")},
        {QStringLiteral("Numero pagina"), QStringLiteral("[Page#]")},
        {QStringLiteral("Totale pagine"), QStringLiteral("[TotalPages#]")},
        {QStringLiteral("Pagina n di m"), QStringLiteral("Pagina [Page#] di [TotalPages#]")},
    };
    return values;
}

QStringList DataCatalog::variableExpressions(const Report &report)
{
    QStringList out;
    for (const ReportVariable &v : report.variables) {
        if (!v.isCategory() && !v.name.isEmpty())
            out << QStringLiteral("[%1]").arg(v.name);
    }
    return out;
}

double DataCatalog::widthForLength(int length)
{
    // About 2 mm a character in Arial 10; long fields stop at a sensible box.
    if (length <= 0)
        return 30.0;
    return std::clamp(length * 2.0, 10.0, 80.0);
}

QString checkTemplateText(const QString &text)
{
    const CompiledText compiled(text);
    int from = 0;
    for (const CompiledText::Part &part : compiled.parts()) {
        const int at = int(text.indexOf(part.literal, from));
        if (at >= 0)
            from = at + int(part.literal.size());
        if (!part.isExpression || part.expression.isValid())
            continue;
        return QStringLiteral("Errore nell'espressione %1 (dal carattere %2 del testo): %3")
            .arg(part.literal)
            .arg(at + 1)
            .arg(part.expression.errorMessage());
    }
    return {};
}

} // namespace velmora::report
