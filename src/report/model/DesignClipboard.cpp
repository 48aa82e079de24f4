#include "report/model/DesignClipboard.h"

#include "report/fr3/Fr3Reader.h"
#include "report/fr3/Fr3Writer.h"
#include "report/model/DesignSession.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace velmora::report {

namespace {

// The objects of the selection in the order they are painted (their order
// in the document), so that copies keep what lies over what.
QList<const ReportObject *> inDrawingOrder(const ReportDocument &document, const QList<quint32> &ids)
{
    QList<const ReportObject *> out;
    auto take = [&](const ReportObject &o) {
        if (ids.contains(o.id))
            out << &o;
    };
    for (const ReportPage &page : document.report().pages) {
        for (const Band &band : page.bands) {
            for (const ReportObject &o : band.objects)
                take(o);
        }
        for (const ReportObject &o : page.objects)
            take(o);
    }
    return out;
}

// A pasted object's name when its own is taken: the same stem, next number.
QString freeNameFor(const ReportObject &o, QSet<QString> *taken)
{
    if (!o.name.isEmpty() && !taken->contains(o.name.toLower())) {
        taken->insert(o.name.toLower());
        return o.name;
    }
    QString stem = o.name;
    while (!stem.isEmpty() && stem.back().isDigit())
        stem.chop(1);
    if (stem.isEmpty()) {
        stem = o.className.startsWith(QLatin1String("Tfrx")) ? o.className.mid(4) : o.className;
        if (stem.endsWith(QLatin1String("View")))
            stem.chop(4);
    }
    return DesignSession::nextFreeName(stem, taken);
}

// Lengths kept as read use the separator of the file they came from; a copy
// going into a file written with the other one takes that one, so that the
// file stays readable by programs that accept only one.
void useSeparator(ReportObject *o, QChar from, QChar to)
{
    if (from == to)
        return;
    static const QRegularExpression number(QStringLiteral("^-?\\d+[.,]\\d+$"));
    static const QStringList names = {
        QStringLiteral("Left"),        QStringLiteral("Top"),          QStringLiteral("Width"),
        QStringLiteral("Height"),      QStringLiteral("GapX"),         QStringLiteral("GapY"),
        QStringLiteral("LineSpacing"), QStringLiteral("ParagraphGap"), QStringLiteral("CharSpacing")};
    AttributeList kept;
    for (const AttributeList::Entry &e : o->attributes.entries()) {
        QString value = e.value;
        if ((names.contains(e.name) || e.name.endsWith(QLatin1String(".Width"))) && number.match(value).hasMatch())
            value.replace(from, to);
        kept.set(e.name, value);
    }
    o->attributes = kept;
}

bool sameSpot(const ReportObject &a, const ReportObject &b)
{
    return a.className == b.className && std::abs(a.left - b.left) < 1e-6 && std::abs(a.top - b.top) < 1e-6;
}

} // namespace

QString DesignClipboard::copy(const ReportDocument &document, const QList<quint32> &ids)
{
    const QList<const ReportObject *> objects = inDrawingOrder(document, ids);
    if (objects.isEmpty())
        return {};
    const Report &source = document.report();
    Report clip;
    clip.version = source.version.isEmpty() ? QStringLiteral("5.6") : source.version;
    clip.decimalSeparator = source.decimalSeparator;
    ReportPage page;
    page.name = QStringLiteral("Page1");
    if (const ReportPage *from = document.pageOf(ids.first())) {
        page.paperWidth = from->paperWidth;
        page.paperHeight = from->paperHeight;
        page.paperSize = from->paperSize;
    }
    // Positions relative to the first picked object's band, as on paper.
    const ReportObject *first = document.object(ids.first());
    const QPointF origin = document.paperRect(first->id).topLeft() - QPointF(first->left, first->top);
    // Objects of a band go into a copy of it (its kind, name and size, its top relative to the
    // origin), at their places in it; objects of the page itself relative to the origin.
    QHash<quint32, qsizetype> clipBandOf;
    for (const ReportObject *o : objects) {
        ReportObject copy = *o;
        copy.id = 0;
        copy.sourceIndex = -1;
        const Band *from = document.bandOf(o->id);
        if (!from) {
            const QPointF at = document.paperRect(o->id).topLeft() - origin;
            copy.left = at.x();
            copy.top = at.y();
            page.objects << copy;
            continue;
        }
        if (!clipBandOf.contains(from->id)) {
            Band b;
            b.kind = from->kind;
            b.className = from->className;
            b.name = from->name;
            b.width = from->width;
            b.height = from->height;
            b.top = document.paperRect(from->id).top() - origin.y();
            clipBandOf.insert(from->id, page.bands.size());
            page.bands << b;
        }
        page.bands[clipBandOf.value(from->id)].objects << copy;
    }
    clip.pages << page;
    return QString::fromUtf8(Fr3Writer::toData(clip));
}

namespace {

// Objects going into one band or page: brought into its room, moved by step down and right
// until none lies exactly on an object already there, named afresh where their names are
// taken, their lengths written with the document's decimal separator.
QList<ReportObject> placed(const ReportDocument &document, quint32 parentId, QList<ReportObject> objects, double step,
                           QSet<QString> *taken, QChar separator)
{
    const ReportPage *page = document.pageOf(parentId);
    const Band *band = document.band(parentId);
    const double roomWidth =
        band && band->width > 0 ? band->width : page->paperWidth - page->leftMargin - page->rightMargin;
    const double roomHeight = band ? band->height : page->paperHeight - page->topMargin - page->bottomMargin;
    QRectF box;
    for (const ReportObject &o : std::as_const(objects)) {
        const QRectF r(o.left, o.top, o.width, o.height);
        box = box.isNull() ? r : box.united(r);
    }
    // A group that does not lie within the room is brought into it, from
    // the top-left corner when it is larger.
    double dx = 0;
    double dy = 0;
    if (box.left() < 0 || box.right() > roomWidth)
        dx = std::max(0.0, std::min(box.left(), roomWidth - box.width())) - box.left();
    if (box.top() < 0 || box.bottom() > roomHeight)
        dy = std::max(0.0, std::min(box.top(), roomHeight - box.height())) - box.top();
    // Over its original, a copy would not be seen: it moves until it is.
    const QList<ReportObject> &there = band ? band->objects : page->objects;
    for (int tries = 0; tries < 1000; ++tries) {
        const bool covers = std::any_of(objects.cbegin(), objects.cend(), [&](const ReportObject &o) {
            ReportObject moved = o;
            moved.left += dx;
            moved.top += dy;
            return std::any_of(there.cbegin(), there.cend(), [&](const ReportObject &t) { return sameSpot(t, moved); });
        });
        if (!covers)
            break;
        dx += step;
        dy += step;
    }
    for (ReportObject &o : objects) {
        o.left += dx;
        o.top += dy;
        o.name = freeNameFor(o, taken);
        o.sourceIndex = -1;
        o.id = 0;
        useSeparator(&o, separator, document.report().decimalSeparator);
    }
    return objects;
}

} // namespace

QList<ReportObject> DesignClipboard::forPaste(const ReportDocument &document, quint32 parentId, const QString &text,
                                              double step, QSet<QString> *taken, QList<quint32> *parents)
{
    const ReportDocument::Kind kind = document.kindOf(parentId);
    if (kind != ReportDocument::Kind::Band && kind != ReportDocument::Kind::Page)
        return {};
    if (!text.trimmed().startsWith(QLatin1Char('<')))
        return {};
    const Fr3ReadResult read = Fr3Reader::readData(text.toUtf8());
    if (!read.ok() || read.report.pages.isEmpty())
        return {};
    const ReportPage &clip = read.report.pages.first();
    const QChar separator = read.report.decimalSeparator;
    // Bands come from the editor's own copies; a whole template (it lists its data) pasted as
    // text brings nothing.
    QList<const Band *> filled;
    for (const Band &b : clip.bands) {
        if (!b.objects.isEmpty() && read.report.datasets.isEmpty())
            filled << &b;
    }

    // From several bands into a page that has bands of the same kinds: each object goes back
    // to a band of its own band's kind, at its place in it.
    const ReportPage *page = document.pageOf(parentId);
    QList<quint32> homes;
    for (const Band *b : std::as_const(filled)) {
        const Band *home = nullptr;
        for (const Band &t : page->bands) {
            if (t.className == b->className && (!home || t.id == parentId))
                home = &t;
        }
        if (home)
            homes << home->id;
    }
    QList<ReportObject> out;
    if (filled.size() > 1 && homes.size() == filled.size() && clip.objects.isEmpty()) {
        for (qsizetype i = 0; i < filled.size(); ++i) {
            const QList<ReportObject> objects =
                placed(document, homes.at(i), filled.at(i)->objects, step, taken, separator);
            out += objects;
            if (parents)
                *parents += QList<quint32>(objects.size(), homes.at(i));
        }
        return out;
    }
    // Otherwise all of them into the band or page chosen, as they lay relative to one another.
    QList<ReportObject> objects = clip.objects;
    for (const Band *b : std::as_const(filled)) {
        for (ReportObject o : b->objects) {
            o.left += b->left;
            o.top += b->top;
            objects << o;
        }
    }
    if (objects.isEmpty())
        return {};
    out = placed(document, parentId, objects, step, taken, separator);
    if (parents)
        *parents += QList<quint32>(out.size(), parentId);
    return out;
}

QList<ReportObject> DesignClipboard::duplicates(const ReportDocument &document, const QList<quint32> &ids, double step,
                                                QSet<QString> *taken, QList<quint32> *parents)
{
    const QList<const ReportObject *> originals = inDrawingOrder(document, ids);
    if (originals.isEmpty())
        return {};
    QList<ReportObject> copies;
    for (const ReportObject *o : originals) {
        const Band *band = document.bandOf(o->id);
        *parents << (band ? band->id : document.pageOf(o->id)->id);
        ReportObject copy = *o;
        copy.left += step;
        copy.top += step;
        copy.name = freeNameFor(copy, taken);
        copy.sourceIndex = -1;
        copies << copy;
    }
    return copies;
}

} // namespace velmora::report
