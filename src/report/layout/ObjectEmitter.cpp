#include "report/layout/ObjectEmitter.h"

#include "files/InputFile.h"
#include "report/expr/TextExpander.h"
#include "report/fr3/Fr3Values.h"
#include "report/model/Units.h"
#include "report/paint/Barcode.h"
#include "report/paint/RichText.h"
#include "report/paint/TextLayout.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace velmora::report {

namespace {

constexpr double epsilon = 1e-6;

Repeated repeatedMode(const ReportObject &o)
{
    const QString mode = o.attributes.value(QStringLiteral("Duplicates"));
    if (mode == QLatin1String("dmHide") || boolAttribute(o.attributes, QStringLiteral("SuppressRepeated"), false))
        return Repeated::Hide;
    if (mode == QLatin1String("dmClear"))
        return Repeated::Clear;
    if (mode == QLatin1String("dmMerge"))
        return Repeated::Merge;
    return Repeated::Show;
}

} // namespace

bool boolAttribute(const AttributeList &attributes, const QString &name, bool fallback)
{
    const QString text = attributes.value(name);
    bool value = fallback;
    if (!text.isEmpty() && Fr3Values::parseBool(text, &value))
        return value;
    return fallback;
}

ReportObject ObjectEmitter::lookOf(const Report &report, const ReportObject &o, const Band *band)
{
    ReportObject copy = o;
    if (o.isText()) {
        double gap = 0;
        if (Fr3Values::parseDouble(o.attributes.value(QStringLiteral("ParagraphGap")), &gap))
            copy.paragraphGap = Units::toMm(gap);
        copy.wordBreak = boolAttribute(o.attributes, QStringLiteral("WordBreak"), false);
    }
    // Barcodes and boxes with HTML keep their options in their attributes.
    if (!Barcode::isBarcode(o) && !RichText::applies(o))
        copy.attributes = AttributeList();
    copy.children.clear();
    // Boxes that follow their band's font take it now, so that a font
    // changed on the band reaches them. Objects on the page follow the
    // default font.
    static const ReportFont pageFont;
    copy.font = o.effectiveFont(band ? band->font : pageFont);
    if (!o.styleName.isEmpty()) {
        if (const ReportStyle *style = report.findStyle(o.styleName)) {
            if (style->hasFont)
                copy.font = style->font;
            if (style->hasFill)
                copy.fillColor = style->fillColor;
            if (style->hasFrame)
                copy.frame = style->frame;
        }
    }
    return copy;
}

QPair<ObjectEmitter::Stretch, ObjectEmitter::Shift> ObjectEmitter::modes(const ReportObject &o)
{
    auto it = m_modes.find(&o);
    if (it == m_modes.end()) {
        const QString stretchText = o.attributes.value(QStringLiteral("StretchMode"));
        const QString shiftText = o.attributes.value(QStringLiteral("ShiftMode"));
        const Stretch stretchMode = stretchText == QLatin1String("smActualHeight") ? Stretch::ToText
            : stretchText == QLatin1String("smMaxHeight")                          ? Stretch::ToBand
                                                                                   : Stretch::None;
        const Shift shiftMode = shiftText == QLatin1String("smWhenOverlapped") ? Shift::WhenOverlapped
            : shiftText == QLatin1String("smDontShift")                        ? Shift::Never
                                                                               : Shift::Always;
        it = m_modes.insert(&o, {stretchMode, shiftMode});
    }
    return it.value();
}

int ObjectEmitter::objectIndex(const ReportObject &o, const Band *band)
{
    const auto it = m_objectIndex.constFind(&o);
    if (it != m_objectIndex.constEnd())
        return it.value();
    const ReportObject copy = lookOf(m_report, o, band);
    m_out->objects.append(copy);
    const int index = int(m_out->objects.size()) - 1;
    if (o.type == ReportObject::Type::Picture && !o.pictureData.isEmpty()) {
        const QImage image = QImage::fromData(o.pictureData);
        if (image.isNull())
            addError(o.name, QStringLiteral("immagine non leggibile"));
        else
            m_out->pictures.insert(index, image);
    }
    if (o.isText()) {
        const Repeated mode = repeatedMode(o);
        if (mode != Repeated::Show)
            m_repeated.insert(index, mode);
    }
    m_objectIndex.insert(&o, index);
    return index;
}

bool ObjectEmitter::highlighted(const ReportObject &o)
{
    auto it = m_conditions.find(&o);
    if (it == m_conditions.end())
        it = m_conditions.insert(&o, Expression::parse(o.highlightCondition));
    if (!it->isValid()) {
        addError(o.name, it->errorMessage());
        return false;
    }
    QString error;
    const QVariant value = it->evaluate(m_context, &error);
    if (!error.isEmpty()) {
        addError(o.name, error);
        return false;
    }
    return value.toBool();
}

int ObjectEmitter::highlightIndex(const ReportObject &o, int plainIndex)
{
    const auto it = m_highlightIndex.constFind(&o);
    if (it != m_highlightIndex.constEnd())
        return it.value();
    ReportObject look = m_out->objects.at(plainIndex);
    if (o.highlightHasFont)
        look.font = o.highlightFont;
    if (o.highlightFill != ReportColor::none)
        look.fillColor = o.highlightFill;
    if (o.highlightFrameSides >= 0)
        look.frame.sides = o.highlightFrameSides & 15;
    m_out->objects.append(look);
    const int index = int(m_out->objects.size()) - 1;
    if (m_repeated.contains(plainIndex))
        m_repeated.insert(index, m_repeated.value(plainIndex));
    m_highlightIndex.insert(&o, index);
    return index;
}

// The object as it prints for the current row, its box relative to its band.
void ObjectEmitter::emitObject(const ReportObject &o, const Band *band, QList<PreparedItem> *into,
                               QList<const ReportObject *> *sources)
{
    if (!o.visible)
        return;
    QRectF rect(o.left, o.top, o.width, o.height);
    const qsizetype before = into->size();
    switch (o.type) {
    case ReportObject::Type::Memo:
    case ReportObject::Type::SysMemo: {
        QString text;
        if (!m_flowOwn.isEmpty() && m_flowOwn.contains(&o))
            text = m_flowOwn.take(&o); // the part of its text that fits it
        else if (!m_flowIn.isEmpty() && m_flowIn.contains(o.name))
            text = m_flowIn.take(o.name); // what the box before it could not hold
        else
            text = textOf(o);
        if (text.isEmpty() && o.frame.sides == 0 && o.fillColor == ReportColor::none && o.highlightCondition.isEmpty()
            && (o.styleName.isEmpty() || !m_report.findStyle(o.styleName)))
            return; // nothing to paint
        int index = objectIndex(o, band);
        if (!o.highlightCondition.isEmpty() && highlighted(o))
            index = highlightIndex(o, index);
        if (o.autoWidth && !text.isEmpty()) {
            double widest = 0;
            for (const QString &line : text.split(QLatin1Char('\n')))
                widest = std::max(widest, TextLayout::textWidthMm(line.trimmed(), m_out->objects.at(index)));
            const double width = widest + 2 * o.gapX + 0.01;
            // A box docked to the band's right edge or centre stays docked as it takes the
            // width of its text: the designer placed it there.
            const QString dock = o.attributes.value(QStringLiteral("Align"));
            if (dock == QLatin1String("baRight"))
                rect.setLeft(rect.right() - width);
            else if (dock == QLatin1String("baCenter"))
                rect.setLeft(rect.center().x() - width / 2);
            rect.setWidth(width);
        }
        into->append({rect, index, text});
        break;
    }
    case ReportObject::Type::Line:
    case ReportObject::Type::Shape:
        into->append({rect, objectIndex(o, band), {}});
        break;
    case ReportObject::Type::Picture: {
        int index = objectIndex(o, band);
        if (!o.dataField.isEmpty() || !o.attributes.value(QStringLiteral("FileLink")).isEmpty())
            index = pictureFromData(o, index);
        into->append({rect, index, {}});
        break;
    }
    case ReportObject::Type::Other:
        if (Barcode::isBarcode(o))
            emitBarcode(o, band, rect, into);
        break; // anything else is carried in the template, not drawn
    }
    if (sources && into->size() > before)
        sources->append(&o);
}

QString ObjectEmitter::textOf(const ReportObject &o)
{
    auto it = m_compiled.find(&o);
    if (it == m_compiled.end())
        it = m_compiled.insert(&o, CompiledText(m_textWithTotals.value(&o, o.text)));
    if (!it->hasExpressions())
        return o.text;
    const ExpandResult r = it->expand(m_context, o.displayFormat, o.hideZeros);
    for (const QString &e : r.errors)
        addError(o.name, e);
    return r.text;
}

// A picture taken from the current row (an image stored in a field, or a
// file named by a field or by FileLink) gets a look of its own for each
// image, so that the prepared pages keep each image once.
int ObjectEmitter::pictureFromData(const ReportObject &o, int plainIndex)
{
    QVariant value;
    if (!o.dataField.isEmpty()) {
        if (!m_context.fieldValue(o.dataSetName, o.dataField, value)) {
            addError(o.name, QStringLiteral("il campo \"%1\" dell'immagine non esiste").arg(o.dataField));
            return plainIndex;
        }
    } else {
        const QString link = o.attributes.value(QStringLiteral("FileLink"));
        value = link.contains(QLatin1Char('[')) ? expandText(link, m_context).text : link;
    }
    QByteArray bytes;
    if (value.typeId() == QMetaType::QByteArray) {
        bytes = value.toByteArray();
    } else {
        const QString path = value.toString().trimmed();
        if (path.isEmpty())
            return plainIndex;
        QString error;
        if (!files::InputFile::read(path, &bytes, &error, files::InputFile::pictureLimit)) {
            addError(o.name, error);
            return plainIndex;
        }
    }
    if (bytes.isEmpty())
        return plainIndex;
    QHash<QByteArray, int> &known = m_dataPictures[&o];
    const auto found = known.constFind(bytes);
    if (found != known.constEnd())
        return found.value();
    // Decoded no larger than the box needs at 300 dots to the inch when it is fitted to the
    // box (a 5000 x 5000 photo in a 40 mm box would hold 100 MB per letter otherwise), and
    // within one budget for the whole print, so that a print of any length stays within it.
    QBuffer source(&bytes);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    const QSize full = reader.size();
    const QSize needed(int(std::ceil(o.width / 25.4 * 300)), int(std::ceil(o.height / 25.4 * 300)));
    if (o.pictureStretched && full.isValid() && needed.width() > 0 && needed.height() > 0
        && (full.width() > needed.width() || full.height() > needed.height()))
        reader.setScaledSize(full.scaled(needed, Qt::KeepAspectRatioByExpanding).boundedTo(full));
    const QImage image = reader.read();
    if (image.isNull()) {
        addError(o.name, QStringLiteral("immagine non leggibile"));
        known.insert(bytes, plainIndex);
        return plainIndex;
    }
    if (m_dry)
        return plainIndex;
    constexpr qint64 budget = 512ll * 1024 * 1024;
    if (m_dataPictureBytes + image.sizeInBytes() > budget) {
        if (!m_pictureBudgetSaid)
            addError(o.name,
                     QStringLiteral("le immagini diverse di questa stampa occupano più di %1 MB: le "
                                    "successive non vengono stampate")
                         .arg(budget / (1024 * 1024)));
        m_pictureBudgetSaid = true;
        return plainIndex;
    }
    m_dataPictureBytes += image.sizeInBytes();
    m_out->objects.append(m_out->objects.at(plainIndex));
    const int index = int(m_out->objects.size()) - 1;
    m_out->pictures.insert(index, image);
    known.insert(bytes, index);
    return index;
}

// Text that does not fit a box with FlowTo goes on in the box it names,
// in this band or a later one; the box keeps the lines that fit it.
void ObjectEmitter::flowTexts(const Band *band)
{
    for (const ReportObject &o : band->objects) {
        const QString target = o.isText() && o.visible ? o.attributes.value(QStringLiteral("FlowTo")) : QString();
        if (target.isEmpty())
            continue;
        const QString text = m_flowIn.contains(o.name) ? m_flowIn.take(o.name) : textOf(o);
        const ReportObject &look = m_out->objects.at(objectIndex(o, band));
        const QPair<QString, QString> parts = TextLayout::splitToFit(text, look, o.width, o.height);
        m_flowOwn.insert(&o, parts.first);
        m_flowIn.insert(target, parts.second); // empty when all of it fits here
    }
}

void ObjectEmitter::emitBarcode(const ReportObject &o, const Band *band, const QRectF &rect, QList<PreparedItem> *into)
{
    auto it = m_compiled.find(&o);
    if (it == m_compiled.end())
        it = m_compiled.insert(&o, CompiledText(Barcode::dataSource(o)));
    QString data;
    if (it->hasExpressions()) {
        const ExpandResult r = it->expand(m_context, DisplayFormat(), false);
        for (const QString &e : r.errors)
            addError(o.name, e);
        data = r.text;
    } else {
        data = it->text();
    }
    // Data the symbology refuses leaves the box empty, and says so.
    QString error;
    if (Barcode::encode(o, data, &error).isEmpty() && !error.isEmpty()) {
        addError(o.name, error);
        data.clear();
    }
    into->append({rect, objectIndex(o, band), data});
}

// A stretched band: text boxes that stretch take the height of their text,
// the objects below them move down by as much as the box above them grew
// (always, or only when it now overlaps them), the band takes the height of
// its lowest object, and boxes stretching to the band take its height.
void ObjectEmitter::stretch(const Band *band, BandContent &content)
{
    QList<PreparedItem> &items = content.items;
    const qsizetype n = items.size();
    QList<double> top(n), bottom(n);
    QList<QPair<Stretch, Shift>> mode(n);
    for (qsizetype i = 0; i < n; ++i) {
        top[i] = items.at(i).rect.top();
        bottom[i] = items.at(i).rect.bottom();
        mode[i] = modes(*content.sources.at(i));
        const ReportObject &look = m_out->objects.at(items.at(i).object);
        if (mode[i].first == Stretch::ToText && look.isText()) {
            const int turn = ((look.rotation % 360) + 360) % 360;
            if (RichText::applies(look))
                items[i].rect.setHeight(RichText::heightFor(items.at(i).text, look, items.at(i).rect.width()));
            else if (turn == 0 || turn == 180)
                items[i].rect.setHeight(TextLayout::heightFor(items.at(i).text, look, items.at(i).rect.width()));
        }
    }
    QList<qsizetype> order(n);
    for (qsizetype i = 0; i < n; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return top.at(a) < top.at(b); });
    for (qsizetype k = 0; k < n; ++k) {
        const qsizetype i = order.at(k);
        if (mode.at(i).second == Shift::Never)
            continue;
        const QRectF &me = items.at(i).rect;
        double shift = 0;
        bool moved = false;
        for (qsizetype m = 0; m < k; ++m) {
            const qsizetype j = order.at(m);
            const QRectF &above = items.at(j).rect;
            if (bottom.at(j) > top.at(i) + epsilon)
                continue; // not above this one
            if (above.left() >= me.right() - epsilon || me.left() >= above.right() - epsilon)
                continue; // not over it
            double by = 0;
            if (mode.at(i).second == Shift::Always)
                by = above.bottom() - bottom.at(j);
            else
                by = std::max(0.0, above.bottom() - top.at(i));
            if (!moved || by > shift)
                shift = by;
            moved = true;
        }
        if (moved && shift != 0)
            items[i].rect.translate(0, shift);
    }
    double lowest = band->height;
    for (qsizetype i = 0; i < n; ++i) {
        if (mode.at(i).first != Stretch::ToBand)
            lowest = std::max(lowest, items.at(i).rect.bottom());
    }
    content.height = lowest;
    for (qsizetype i = 0; i < n; ++i) {
        if (mode.at(i).first == Stretch::ToBand)
            items[i].rect.setBottom(std::max(items.at(i).rect.top(), lowest));
    }
}

} // namespace velmora::report
