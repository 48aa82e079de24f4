/*
 * Turns lengths and bands into the Italian texts the editor shows. mm writes a millimetre value
 * with a decimal comma, and the geometry, band status and band title texts are built from it and
 * from a band's name, kind and data set.
 */
#include "report/designer/Measures.h"

#include <QLocale>

#include <cmath>

namespace velmora::reportdesigner {

using report::Band;

// With the default one decimal, any value smaller in size than 0,05, such as -0.04, is set to 0
// first and prints as "0,0 mm".
QString Measures::mm(double value, int decimals)
{
    // Built once, on the first call; this locale is what gives the decimal comma, so 14.3 prints
    // as "14,3 mm".
    static const QLocale italian(QLocale::Italian, QLocale::Italy);
    // No "-0,0" for a value that rounds to nothing.
    if (std::abs(value) < 0.5 * std::pow(10.0, -decimals))
        value = 0;
    return italian.toString(value, 'f', decimals) + QStringLiteral(" mm");
}

QString Measures::geometryStatus(const QRectF &box)
{
    // Each of the four lengths goes through mm with its default single decimal.
    return QStringLiteral("Sinistra %1   Alto %2   Larghezza %3   Altezza %4")
        .arg(mm(box.left()), mm(box.top()), mm(box.width()), mm(box.height()));
}

QString Measures::bandStatus(const Band &band)
{
    return QStringLiteral("%1: altezza %2").arg(band.name, mm(band.height));
}

QString Measures::bandKindName(Band::Kind kind)
{
    switch (kind) {
    case Band::Kind::ReportTitle:
        return QStringLiteral("Titolo del report");
    case Band::Kind::ReportSummary:
        return QStringLiteral("Riepilogo del report");
    case Band::Kind::PageHeader:
        return QStringLiteral("Intestazione di pagina");
    case Band::Kind::PageFooter:
        return QStringLiteral("Piè di pagina");
    case Band::Kind::Header:
        return QStringLiteral("Intestazione");
    case Band::Kind::Footer:
        return QStringLiteral("Piede");
    case Band::Kind::MasterData:
        return QStringLiteral("Dati");
    case Band::Kind::DetailData:
        return QStringLiteral("Dettaglio");
    case Band::Kind::GroupHeader:
        return QStringLiteral("Intestazione di gruppo");
    case Band::Kind::GroupFooter:
        return QStringLiteral("Piede di gruppo");
    case Band::Kind::Child:
        return QStringLiteral("Banda figlia");
    case Band::Kind::Overlay:
        return QStringLiteral("Sovrapposizione");
    case Band::Kind::ColumnHeader:
        return QStringLiteral("Intestazione di colonna");
    case Band::Kind::ColumnFooter:
        return QStringLiteral("Piede di colonna");
    }
    // A kind that none of the cases above names gets an empty name.
    return {};
}

QString Measures::bandTitle(const Band &band, const report::Report &report)
{
    QString title = QStringLiteral("%1: %2").arg(band.name, bandKindName(band.kind));
    // The part in brackets is added only for a data band that names a data set, and the text shown
    // is whatever the report's dataSetNameOf gives for it.
    if (band.isDataBand() && !band.dataSet.isEmpty())
        title += QStringLiteral(" (%1)").arg(report.dataSetNameOf(band.dataSet));
    return title;
}

} // namespace velmora::reportdesigner
