/*
 * Counts, under Italian labels, what a report holds that printing leaves out. find walks the
 * report, its pages, their bands and objects, checks attribute lists through scriptEvents and a
 * few specific attributes, and increments a QMap counter keyed by label. summary joins the counts
 * into one line.
 */
#include "report/layout/LeftOut.h"

#include "report/fr3/Fr3Values.h"
#include "report/paint/Barcode.h"

#include <QStringList>

namespace velmora::report {

namespace {

// An absent or unreadable attribute counts as false.
bool isTrue(const AttributeList &a, const char *name)
{
    bool value = false;
    return Fr3Values::parseBool(a.value(QLatin1String(name)), &value) && value;
}

// An absent or unreadable attribute counts as 0.
double number(const AttributeList &a, const char *name)
{
    double value = 0;
    return Fr3Values::parseDouble(a.value(QLatin1String(name)), &value) ? value : 0;
}

// Event handlers name procedures of the template's script, which never runs.
void scriptEvents(const AttributeList &a, QMap<QString, int> *out)
{
    for (const AttributeList::Entry &e : a.entries()) {
        // Only an "On" name followed by an upper-case letter and a non-blank value counts, so
        // "OnX" counts and "Once" does not.
        if (e.name.startsWith(QLatin1String("On")) && e.name.size() > 2 && e.name.at(2).isUpper()
            && !e.value.trimmed().isEmpty())
            ++(*out)[QStringLiteral("script non eseguito (%1)").arg(e.name)];
    }
}

void frameAndText(const AttributeList &a, QMap<QString, int> *out)
{
    // A shadow counts only when its width is positive.
    if (isTrue(a, "Frame.DropShadow") && number(a, "Frame.ShadowWidth") > 0)
        ++(*out)[QStringLiteral("ombra della cornice (Frame.DropShadow)")];
    if (number(a, "CharSpacing") != 0)
        ++(*out)[QStringLiteral("spaziatura dei caratteri (CharSpacing)")];
    if (isTrue(a, "Underlines"))
        ++(*out)[QStringLiteral("righe sotto il testo (Underlines)")];
}

void objectLeftOut(const ReportObject &o, QMap<QString, int> *out)
{
    scriptEvents(o.attributes, out);
    if (o.type == ReportObject::Type::Other) {
        // Barcodes and subreports are excluded, and objects of type Other skip the frame and text
        // checks.
        if (!Barcode::isBarcode(o) && o.className != QLatin1String("TfrxSubreport"))
            ++(*out)[QStringLiteral("oggetto %1").arg(o.className)];
        return;
    }
    frameAndText(o.attributes, out);
}

} // namespace

QMap<QString, int> LeftOut::find(const Report &report)
{
    QMap<QString, int> out;
    // simplified collapses whitespace, so an empty "begin end." script with any spacing is not
    // counted.
    const QString script = report.scriptText.simplified();
    if (!script.isEmpty() && script != QLatin1String("begin end."))
        ++out[QStringLiteral("script non eseguito (ScriptText)")];
    scriptEvents(report.attributes, &out);
    for (const RawElement &e : report.unknownChildren)
        ++out[QStringLiteral("elemento %1").arg(e.name)];
    for (const ReportPage &page : report.pages) {
        const AttributeList &a = page.attributes;
        scriptEvents(a, &out);
        if (number(a, "Columns") > 1)
            ++out[QStringLiteral("colonne della pagina (Columns)")];
        for (const RawElement &e : page.unknownChildren)
            ++out[QStringLiteral("elemento %1").arg(e.name)];
        for (const ReportObject &o : page.objects)
            objectLeftOut(o, &out);
        for (const Band &b : page.bands) {
            scriptEvents(b.attributes, &out);
            if (isTrue(b.attributes, "FooterAfterEach"))
                ++out[QStringLiteral("piede dopo ogni riga (FooterAfterEach)")];
            if (isTrue(b.attributes, "PrintIfDetailEmpty"))
                ++out[QStringLiteral("banda stampata senza dettagli (PrintIfDetailEmpty)")];
            for (const ReportObject &o : b.objects)
                objectLeftOut(o, &out);
        }
    }
    return out;
}

// QMap iterates in key order, so {"a": 2, "b": 1} gives "a (2), b (1)".
QString LeftOut::summary(const QMap<QString, int> &leftOut)
{
    QStringList parts;
    for (auto it = leftOut.cbegin(); it != leftOut.cend(); ++it)
        parts << QStringLiteral("%1 (%2)").arg(it.key()).arg(it.value());
    return parts.join(QStringLiteral(", "));
}

} // namespace velmora::report
