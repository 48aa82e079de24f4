/*
 * Validates, parses and formats a paper correction made of two shifts in mm and two scale factors.
 * There are two text forms: the stored one, comma-separated with decimal points, and the Italian
 * one shown in the calibration window. parse accepts either form and checks the result with
 * problem; toText writes the stored form and toShownText the shown one.
 */
#include "report/paint/PaperCorrection.h"

#include <QLocale>

#include <QStringList>

#include <cmath>

namespace velmora::report {

QString PaperCorrection::problem() const
{
    // Non-finite values are rejected first, because comparisons with NaN are false and would slip
    // past the range checks.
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
    // Two spellings: "dx,dy,sx,sy" with decimal points and scales as factors (as it is
    // stored), or as the calibration window shows it, separated by semicolons, with decimal
    // commas, "mm" after a shift allowed and a scale as a factor or a percentage:
    // "-0,5;1,2;100,5%;99,8%".
    const bool italian = text.contains(QLatin1Char(';'));
    const QStringList parts = text.split(italian ? QLatin1Char(';') : QLatin1Char(','));
    auto fail = [&](const QString &why) -> std::optional<PaperCorrection> {
        if (error)
            *error = QStringLiteral("Calibrazione non valida \"%1\": %2").arg(text, why);
        return std::nullopt;
    };
    if (parts.size() != 4)
        return fail(QStringLiteral("servono quattro numeri separati da punti e virgola, come li mostra la finestra di "
                                   "calibrazione (spostamento X e Y in mm, scala X e Y), ad esempio "
                                   "-0,5;1,2;100,5%;99,8%; oppure separati da virgole con il punto decimale: "
                                   "dx,dy,sx,sy"));
    double values[4];
    for (int i = 0; i < 4; ++i) {
        QString part = parts.at(i).trimmed();
        const QString shown = part;
        bool percent = false;
        // Suffixes are removed only in the shown form, and "mm" is accepted on any of the four
        // parts.
        if (italian) {
            if (part.endsWith(QLatin1Char('%'))) {
                percent = true;
                part.chop(1);
            } else if (part.endsWith(QLatin1String("mm"), Qt::CaseInsensitive)) {
                part.chop(2);
            }
            part = part.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
        }
        bool ok = false;
        values[i] = part.toDouble(&ok);
        if (!ok)
            return fail(QStringLiteral("\"%1\" non è un numero").arg(shown));
        // A percent sign on either shift is an error; on a scale, 100,5% becomes 1.005.
        if (percent && i < 2)
            return fail(QStringLiteral("\"%1\": lo spostamento si scrive in millimetri, la percentuale vale per la "
                                       "scala")
                            .arg(shown));
        if (percent)
            values[i] /= 100;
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

QString PaperCorrection::toShownText() const
{
    const QLocale italian(QLocale::Italian);
    const auto number = [&](double v, int decimals) {
        QString t = italian.toString(v, 'f', decimals);
        // The Italian group separator is a point, which parse would read as a decimal point, so it
        // is removed: 1234.5 shows as "1234,50".
        t.remove(italian.groupSeparator());
        return t;
    };
    return QStringLiteral("%1;%2;%3%;%4%")
        .arg(number(offsetX, 2), number(offsetY, 2), number(scaleX * 100, 3), number(scaleY * 100, 3));
}

QString PaperCorrection::toText() const
{
    // Ten significant digits, with no locale formatting, so parse reads the values back.
    return QStringLiteral("%1,%2,%3,%4")
        .arg(QString::number(offsetX, 'g', 10), QString::number(offsetY, 'g', 10), QString::number(scaleX, 'g', 10),
             QString::number(scaleY, 'g', 10));
}

} // namespace velmora::report
