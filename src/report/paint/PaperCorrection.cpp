#include "report/paint/PaperCorrection.h"

#include <QStringList>

#include <cmath>

namespace velmora::report {

QString PaperCorrection::problem() const
{
    for (const double v : {offsetX, offsetY, scaleX, scaleY}) {
        if (!std::isfinite(v))
            return QStringLiteral("i valori devono essere numeri");
    }
    if (scaleX < kMinScale || scaleX > kMaxScale || scaleY < kMinScale || scaleY > kMaxScale)
        return QStringLiteral("la scala deve stare tra %1 e %2").arg(kMinScale).arg(kMaxScale);
    if (std::abs(offsetX) > kMaxOffset || std::abs(offsetY) > kMaxOffset)
        return QStringLiteral("lo spostamento non può superare %1 mm").arg(kMaxOffset);
    return {};
}

std::optional<PaperCorrection> PaperCorrection::parse(const QString &text, QString *error)
{
    const QStringList parts = text.split(QLatin1Char(','));
    auto fail = [&](const QString &why) -> std::optional<PaperCorrection> {
        if (error)
            *error = QStringLiteral("Calibrazione non valida \"%1\": %2").arg(text, why);
        return std::nullopt;
    };
    if (parts.size() != 4)
        return fail(QStringLiteral("servono quattro numeri separati da virgole: dx,dy,sx,sy"));
    double values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts.at(i).trimmed().toDouble(&ok);
        if (!ok)
            return fail(QStringLiteral("\"%1\" non è un numero").arg(parts.at(i).trimmed()));
    }
    PaperCorrection c;
    c.offsetX = values[0];
    c.offsetY = values[1];
    c.scaleX = values[2];
    c.scaleY = values[3];
    const QString why = c.problem();
    if (!why.isEmpty())
        return fail(why);
    return c;
}

QString PaperCorrection::toText() const
{
    return QStringLiteral("%1,%2,%3,%4")
        .arg(QString::number(offsetX, 'g', 10), QString::number(offsetY, 'g', 10), QString::number(scaleX, 'g', 10),
             QString::number(scaleY, 'g', 10));
}

} // namespace velmora::report
