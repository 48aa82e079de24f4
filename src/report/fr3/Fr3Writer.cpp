/*
 * Turns the in-memory report model back into the template's XML text. reportElement builds a tree
 * of RawElement from the attributes each model part was read with, and pageElement, bandElement
 * and objectElement lay the modelled values over copies of those attributes through AttrWriter,
 * which leaves text alone when its meaning has not changed. The children of the report and of each
 * page are reordered by sourceIndex, so read elements return to their places and new ones follow
 * them. writeElement serialises the tree with escaping, capped indentation and interleaved text
 * nodes; toData encodes it as UTF-8, and writeFile hands those bytes to SaveFile.
 */
#include "report/fr3/Fr3Writer.h"

#include "files/SaveFile.h"

#include "report/fr3/Fr3Values.h"
#include "report/model/Units.h"

#include <QDir>

#include <algorithm>
#include <cmath>

namespace velmora::report {

namespace {

// Puts typed values back into an attribute list. A value already present is
// replaced only when it differs from what the old text means, so untouched
// files come out as they went in; a value not present is added only when it
// is not the format's default.
class AttrWriter {
public:
    AttrWriter(AttributeList *attrs, QChar sep)
        : m_attrs(attrs)
        , m_sep(sep)
    {
    }

    // The old text is parsed with either separator, and an old value within a relative 1e-7 of the
    // new one is kept as written. For example, "12,5" against 12.50000001 differs by 1e-8, below
    // 1.25e-6, so the comma text stays. An absent attribute is compared with its default to 1e-9.
    void number(const QString &name, double value, bool omitDefault = false, double def = 0)
    {
        if (m_attrs->contains(name)) {
            double old = 0;
            if (Fr3Values::parseDouble(m_attrs->value(name), &old)
                && std::abs(old - value) <= 1e-7 * std::max(1.0, std::abs(value)))
                return;
            // A changed value is written with the report's separator, not the old text's.
            m_attrs->set(name, Fr3Values::formatDouble(value, m_sep));
        } else if (!omitDefault || std::abs(value - def) > 1e-9) {
            m_attrs->set(name, Fr3Values::formatDouble(value, m_sep));
        }
    }
    // Converts millimetres to the format's unit before comparing, and never omits a default, so an
    // absent attribute is always added.
    void units(const QString &name, double mm) { number(name, Units::fromMm(mm)); }
    void integer(const QString &name, qint64 value, bool omitDefault = false, qint64 def = 0)
    {
        if (m_attrs->contains(name)) {
            qint64 old = 0;
            if (Fr3Values::parseInt(m_attrs->value(name), &old) && old == value)
                return;
            m_attrs->set(name, QString::number(value));
        } else if (!omitDefault || value != def) {
            m_attrs->set(name, QString::number(value));
        }
    }
    // There is no flag here: an absent boolean is added only when it differs from def.
    void boolean(const QString &name, bool value, bool def)
    {
        if (m_attrs->contains(name)) {
            bool old = false;
            if (Fr3Values::parseBool(m_attrs->value(name), &old) && old == value)
                return;
            m_attrs->set(name, Fr3Values::formatBool(value));
        } else if (value != def) {
            m_attrs->set(name, Fr3Values::formatBool(value));
        }
    }
    // Compares the raw strings. With omitEmpty set, an absent attribute is added only when it
    // differs from def, which is empty unless given. With omitEmpty cleared, it is always added,
    // even when empty.
    void text(const QString &name, const QString &value, bool omitEmpty = true, const QString &def = {})
    {
        if (m_attrs->contains(name)) {
            if (m_attrs->value(name) != value)
                m_attrs->set(name, value);
        } else if (!omitEmpty || value != def) {
            m_attrs->set(name, value);
        }
    }
    // Every integer is written without a default, and Name passes omitEmpty false, so a font that
    // is written always gets all five attributes.
    void font(const QString &prefix, const ReportFont &f)
    {
        integer(prefix + QLatin1String("Font.Charset"), f.charset);
        integer(prefix + QLatin1String("Font.Color"), f.color);
        integer(prefix + QLatin1String("Font.Height"), f.height);
        text(prefix + QLatin1String("Font.Name"), f.name, false);
        integer(prefix + QLatin1String("Font.Style"), f.style);
    }
    void frame(const ReportFrame &f)
    {
        integer(QStringLiteral("Frame.Typ"), f.sides, true, 0);
        // The default of 1 is in the format's unit, so the width is converted before it is
        // compared.
        number(QStringLiteral("Frame.Width"), Units::fromMm(f.width), true, 1);
        integer(QStringLiteral("Frame.Color"), f.color, true, ReportColor::black);
        text(QStringLiteral("Frame.Style"), f.style, true, QStringLiteral("fsSolid"));
    }
    // An element that stores its background as Color without Fill.BackColor keeps using Color.
    // Everything else uses Fill.BackColor, omitted when the colour is none.
    void fill(qint64 color)
    {
        if (m_attrs->contains(QStringLiteral("Color")) && !m_attrs->contains(QStringLiteral("Fill.BackColor")))
            integer(QStringLiteral("Color"), color);
        else
            integer(QStringLiteral("Fill.BackColor"), color, true, ReportColor::none);
    }
    // Tells whether any attribute starting with "Font." is present. Callers use it to keep font
    // attributes they read in step with the model.
    bool hasFont() const
    {
        for (const auto &e : m_attrs->entries()) {
            if (e.name.startsWith(QLatin1String("Font.")))
                return true;
        }
        return false;
    }

private:
    AttributeList *m_attrs;
    QChar m_sep;
};

// None maps to an empty string, so no Kind attribute is added for it.
QString formatKindName(DisplayFormat::Kind kind)
{
    switch (kind) {
    case DisplayFormat::Kind::Numeric:
        return QStringLiteral("fkNumeric");
    case DisplayFormat::Kind::DateTime:
        return QStringLiteral("fkDateTime");
    case DisplayFormat::Kind::Boolean:
        return QStringLiteral("fkBoolean");
    case DisplayFormat::Kind::Text:
        return QStringLiteral("fkText");
    case DisplayFormat::Kind::None:
        break;
    }
    return {};
}

// A picture kept as the format's hex dump: written anew only when the image
// changed, removed with the image. True when a readable one was there.
bool putPicture(AttributeList *attributes, const QString &key, const QByteArray &image, const QString &className)
{
    // had is true only when the old dump decodes. Changes are detected on the image bytes alone,
    // so a different class name by itself writes nothing, and an empty class name falls back to
    // TPngImage.
    QByteArray oldImage;
    QString oldClass;
    const bool had =
        attributes->contains(key) && Fr3Values::decodePicture(attributes->value(key), &oldImage, &oldClass);
    if (image.isEmpty()) {
        if (had)
            attributes->remove(key);
    } else if (!had || oldImage != image) {
        attributes->set(key,
                        Fr3Values::encodePicture(image, className.isEmpty() ? QStringLiteral("TPngImage") : className));
    }
    return had;
}

// Starts from the object's kept attributes and children. An object of type Other gets only its
// name and, when it was read with a Left or is new (sourceIndex below zero), its geometry;
// everything else about it passes through unchanged.
RawElement objectElement(const ReportObject &o, QChar sep)
{
    RawElement e;
    e.name = o.className;
    e.attributes = o.attributes;
    e.children = o.children;
    e.sourceIndex = o.sourceIndex;
    AttrWriter w(&e.attributes, sep);
    w.text(QStringLiteral("Name"), o.name, false);
    if (o.type == ReportObject::Type::Other) {
        if (e.attributes.contains(QStringLiteral("Left")) || o.sourceIndex < 0) {
            w.units(QStringLiteral("Left"), o.left);
            w.units(QStringLiteral("Top"), o.top);
            w.units(QStringLiteral("Width"), o.width);
            w.units(QStringLiteral("Height"), o.height);
        }
        return e;
    }
    w.units(QStringLiteral("Left"), o.left);
    w.units(QStringLiteral("Top"), o.top);
    w.units(QStringLiteral("Width"), o.width);
    w.units(QStringLiteral("Height"), o.height);
    // Visible defaults to true, so only a hidden new object adds it.
    w.boolean(QStringLiteral("Visible"), o.visible, true);
    const bool isText = o.isText();
    if (isText) {
        w.text(QStringLiteral("DataField"), o.dataField);
        w.text(QStringLiteral("DataSetName"), o.dataSetName);
        w.text(QStringLiteral("DisplayFormat.DecimalSeparator"), o.displayFormat.decimalSeparator);
        w.text(QStringLiteral("DisplayFormat.ThousandSeparator"), o.displayFormat.thousandSeparator);
        w.text(QStringLiteral("DisplayFormat.FormatStr"), o.displayFormat.formatStr);
        w.text(QStringLiteral("DisplayFormat.Kind"), formatKindName(o.displayFormat.kind));
    }
    if (isText) {
        // A box that follows its band keeps whatever font attributes it was
        // read with (normally none); one with a font of its own writes it.
        if (!o.parentFont || w.hasFont())
            w.font({}, o.font);
        // ParentFont defaults to true and is added only when the box has a font of its own.
        w.boolean(QStringLiteral("ParentFont"), o.parentFont, true);
    }
    w.frame(o.frame);
    w.fill(o.fillColor);
    if (isText) {
        // Both arrays are indexed by the enum's integer value, so their order must follow the
        // order of the HAlign and VAlign values.
        static const char *hNames[] = {"haLeft", "haCenter", "haRight", "haBlock"};
        static const char *vNames[] = {"vaTop", "vaCenter", "vaBottom"};
        w.text(QStringLiteral("HAlign"), QLatin1String(hNames[int(o.hAlign)]), true, QStringLiteral("haLeft"));
        w.text(QStringLiteral("VAlign"), QLatin1String(vNames[int(o.vAlign)]), true, QStringLiteral("vaTop"));
        // The defaults 2, 1 and 2 are in the format's unit, so the millimetre values are converted
        // before comparing.
        w.number(QStringLiteral("GapX"), Units::fromMm(o.gapX), true, 2);
        w.number(QStringLiteral("GapY"), Units::fromMm(o.gapY), true, 1);
        w.number(QStringLiteral("LineSpacing"), Units::fromMm(o.lineSpacing), true, 2);
        w.boolean(QStringLiteral("HideZeros"), o.hideZeros, false);
        w.integer(QStringLiteral("Rotation"), o.rotation, true, 0);
        w.text(QStringLiteral("Style"), o.styleName);
        w.boolean(QStringLiteral("WordWrap"), o.wordWrap, true);
        w.boolean(QStringLiteral("AutoWidth"), o.autoWidth, false);
        // Text is always written, even when empty.
        w.text(QStringLiteral("Text"), o.text, false);
    }
    switch (o.type) {
    case ReportObject::Type::Shape:
        w.text(QStringLiteral("Shape"), o.shape, true, QStringLiteral("skRectangle"));
        w.integer(QStringLiteral("Curve"), o.curve, true, 0);
        break;
    case ReportObject::Type::Picture: {
        w.boolean(QStringLiteral("Center"), o.pictureCenter, false);
        w.boolean(QStringLiteral("KeepAspectRatio"), o.pictureKeepAspectRatio, true);
        w.boolean(QStringLiteral("Stretched"), o.pictureStretched, true);
        // A picture that was removed takes its PropData attribute with it; the returned flag is
        // not needed here.
        putPicture(&e.attributes, QStringLiteral("Picture.PropData"), o.pictureData, o.pictureClass);
        break;
    }
    case ReportObject::Type::Memo:
    case ReportObject::Type::SysMemo:
    case ReportObject::Type::Line:
    case ReportObject::Type::Other:
        break; // a text's own attributes are written above; a line has none
    }
    return e;
}

// Unlike objectElement, the children are not copied from the read element: they are rebuilt from
// b.objects, in model order. The font is written when the band already had font attributes or its
// font differs from a default ReportFont.
RawElement bandElement(const Band &b, QChar sep)
{
    RawElement e;
    e.name = b.className;
    e.attributes = b.attributes;
    e.sourceIndex = b.sourceIndex;
    AttrWriter w(&e.attributes, sep);
    w.text(QStringLiteral("Name"), b.name, false);
    w.units(QStringLiteral("Height"), b.height);
    w.units(QStringLiteral("Left"), b.left);
    w.units(QStringLiteral("Top"), b.top);
    w.units(QStringLiteral("Width"), b.width);
    w.boolean(QStringLiteral("Visible"), b.visible, true);
    if (w.hasFont() || !(b.font == ReportFont()))
        w.font({}, b.font);
    w.frame(b.frame);
    w.fill(b.fillColor);
    w.text(QStringLiteral("Child"), b.childName);
    w.boolean(QStringLiteral("PrintChildIfInvisible"), b.printChildIfInvisible, false);
    w.text(QStringLiteral("Condition"), b.condition);
    // Dataset, row count and column attributes belong to data bands only.
    if (b.isDataBand()) {
        w.text(QStringLiteral("DataSet"), b.dataSet);
        w.text(QStringLiteral("DataSetName"), b.dataSetName);
        w.integer(QStringLiteral("RowCount"), b.rowCount);
        w.integer(QStringLiteral("Columns"), b.columns, true, 0);
        w.number(QStringLiteral("ColumnWidth"), Units::fromMm(b.columnWidth), true, 0);
        w.number(QStringLiteral("ColumnGap"), Units::fromMm(b.columnGap), true, 0);
    }
    w.boolean(QStringLiteral("StartNewPage"), b.startNewPage, false);
    for (const ReportObject &o : b.objects)
        e.children.append(objectElement(o, sep));
    return e;
}

// The stable sort treats a negative sourceIndex as INT_MAX, so new elements follow all read ones
// in their own order. For example, indices 3, -1, 1, -2 sort to 1, 3, -1, -2.
void sortBySource(QList<RawElement> *children)
{
    std::stable_sort(children->begin(), children->end(), [](const RawElement &a, const RawElement &b) {
        const int ia = a.sourceIndex < 0 ? INT_MAX : a.sourceIndex;
        const int ib = b.sourceIndex < 0 ? INT_MAX : b.sourceIndex;
        return ia < ib;
    });
}

// Paper sizes and margins go through number without the millimetre conversion that objects and
// bands use.
RawElement pageElement(const ReportPage &p, QChar sep)
{
    RawElement e;
    e.name = QStringLiteral("TfrxReportPage");
    e.attributes = p.attributes;
    e.sourceIndex = p.sourceIndex;
    AttrWriter w(&e.attributes, sep);
    w.text(QStringLiteral("Name"), p.name, false);
    w.number(QStringLiteral("PaperWidth"), p.paperWidth);
    w.number(QStringLiteral("PaperHeight"), p.paperHeight);
    w.integer(QStringLiteral("PaperSize"), p.paperSize);
    w.number(QStringLiteral("LeftMargin"), p.leftMargin);
    w.number(QStringLiteral("RightMargin"), p.rightMargin);
    w.number(QStringLiteral("TopMargin"), p.topMargin);
    w.number(QStringLiteral("BottomMargin"), p.bottomMargin);
    w.text(QStringLiteral("Orientation"),
           p.orientation == ReportPage::Orientation::Landscape ? QStringLiteral("poLandscape")
                                                               : QStringLiteral("poPortrait"),
           true, QStringLiteral("poPortrait"));
    const QString printedKey = QStringLiteral("BackPicturePrintable");
    // A background taken away takes whether it printed with it.
    if (putPicture(&e.attributes, QStringLiteral("BackPicture.PropData"), p.background.image, p.background.imageClass)
        && p.background.isEmpty())
        e.attributes.remove(printedKey);
    // This runs after the removal above, so a background that was taken away gets
    // BackPicturePrintable back only when printed differs from its default of true.
    w.boolean(printedKey, p.background.printed, true);
    w.boolean(QStringLiteral("BackPictureVisible"), p.background.visible, true);
    for (const Band &b : p.bands)
        e.children.append(bandElement(b, sep));
    for (const ReportObject &o : p.objects)
        e.children.append(objectElement(o, sep));
    // Elements that are not modelled join bands and objects here, and the sort below puts each
    // back at its read position.
    e.children.append(p.unknownChildren);
    sortBySource(&e.children);
    return e;
}

// Keeps the read element's name, attributes and sourceIndex, and takes name only when nothing was
// read. Its items and nodes are cleared so that the caller can refill the items from the model.
RawElement collection(const RawElement &kept, const QString &name)
{
    RawElement e = kept;
    if (e.name.isEmpty())
        e.name = name;
    e.children.clear();
    e.nodes.clear(); // the items are written from the model, without the file's comments
    return e;
}

RawElement reportElement(const Report &r)
{
    const QChar sep = r.decimalSeparator;
    RawElement root;
    root.name = QStringLiteral("TfrxReport");
    root.attributes = r.attributes;
    AttrWriter w(&root.attributes, sep);
    w.text(QStringLiteral("Version"), r.version);
    w.boolean(QStringLiteral("EngineOptions.DoublePass"), r.doublePass, false);
    w.text(QStringLiteral("ScriptText.Text"), r.scriptText);

    // A collection is written when the model has items or the file had the element, so emptying a
    // read collection leaves it as an empty element.
    if (!r.datasets.isEmpty() || !r.datasetsElement.name.isEmpty()) {
        RawElement c = collection(r.datasetsElement, QStringLiteral("Datasets"));
        for (const ReportDataSetRef &d : r.datasets) {
            RawElement item;
            item.name = QStringLiteral("item");
            item.attributes = d.attributes;
            AttrWriter iw(&item.attributes, sep);
            iw.text(QStringLiteral("DataSet"), d.dataSet);
            iw.text(QStringLiteral("DataSetName"), d.dataSetName);
            c.children.append(item);
        }
        root.children.append(c);
    }
    if (!r.variables.isEmpty() || !r.variablesElement.name.isEmpty()) {
        RawElement c = collection(r.variablesElement, QStringLiteral("Variables"));
        for (const ReportVariable &v : r.variables) {
            RawElement item;
            item.name = QStringLiteral("item");
            item.attributes = v.attributes;
            AttrWriter iw(&item.attributes, sep);
            iw.text(QStringLiteral("Name"), v.name, false);
            iw.text(QStringLiteral("Value"), v.value);
            c.children.append(item);
        }
        root.children.append(c);
    }
    if (!r.styles.isEmpty() || !r.stylesElement.name.isEmpty()) {
        RawElement c = collection(r.stylesElement, QStringLiteral("Styles"));
        for (const ReportStyle &s : r.styles) {
            RawElement item;
            item.name = QStringLiteral("item");
            item.attributes = s.attributes;
            AttrWriter iw(&item.attributes, sep);
            iw.text(QStringLiteral("Name"), s.name, false);
            if (s.hasFont)
                iw.font({}, s.font);
            if (s.hasFill)
                iw.fill(s.fillColor);
            if (s.hasFrame)
                iw.frame(s.frame);
            c.children.append(item);
        }
        root.children.append(c);
    }
    // A read data page goes back unchanged. Without one, a fixed page named Data is added with the
    // sizes shown.
    if (!r.dataPage.name.isEmpty()) {
        root.children.append(r.dataPage);
    } else {
        RawElement dataPage;
        dataPage.name = QStringLiteral("TfrxDataPage");
        dataPage.attributes.set(QStringLiteral("Name"), QStringLiteral("Data"));
        dataPage.attributes.set(QStringLiteral("Height"), QStringLiteral("1000"));
        dataPage.attributes.set(QStringLiteral("Left"), QStringLiteral("0"));
        dataPage.attributes.set(QStringLiteral("Top"), QStringLiteral("0"));
        dataPage.attributes.set(QStringLiteral("Width"), QStringLiteral("1000"));
        root.children.append(dataPage);
    }
    for (const ReportPage &p : r.pages)
        root.children.append(pageElement(p, sep));
    root.children.append(r.unknownChildren);
    // Report-level unknown elements are interleaved with the rest by sourceIndex.
    sortBySource(&root.children);
    return root;
}

void writeNode(const RawNode &node, QString *out)
{
    switch (node.kind) {
    case RawNode::Kind::Text:
        // Only text nodes are escaped; comment text is written exactly as held.
        out->append(Fr3Values::escape(node.text));
        break;
    case RawNode::Kind::CData: {
        // "]]>" cannot stand inside one section: it is split across two.
        QString text = node.text;
        // For example, "a]]>b" becomes <![CDATA[a]]]]><![CDATA[>b]]>, which reads back as "a]]>b".
        text.replace(QLatin1String("]]>"), QLatin1String("]]]]><![CDATA[>"));
        out->append(QLatin1String("<![CDATA["));
        out->append(text);
        out->append(QLatin1String("]]>"));
        break;
    }
    case RawNode::Kind::Comment:
        out->append(QLatin1String("<!--"));
        out->append(node.text);
        out->append(QLatin1String("-->"));
        break;
    }
}

// Indentation stops growing after a few levels, so that the size of the
// output follows the size of the template, however deep it is.
constexpr int maxIndentLevels = 16;

// An element holding text writes its content as it came, without added
// line breaks or indentation, which would become part of the text.
void writeElement(const RawElement &e, int depth, QString *out, bool withinText = false)
{
    // For example, depth 20 gives min(20, 16) * 2 = 32 spaces.
    if (!withinText)
        out->append(QString(std::min(depth, maxIndentLevels) * 2, QLatin1Char(' ')));
    out->append(QLatin1Char('<'));
    out->append(e.name);
    for (const auto &a : e.attributes.entries()) {
        out->append(QLatin1Char(' '));
        out->append(a.name);
        out->append(QLatin1String("=\""));
        out->append(Fr3Values::escape(a.value));
        out->append(QLatin1Char('"'));
    }
    const QLatin1String lineEnd(withinText ? "" : "\n");
    // An element with neither children nor nodes closes itself.
    if (e.children.isEmpty() && e.nodes.isEmpty()) {
        out->append(QLatin1String("/>"));
        out->append(lineEnd);
        return;
    }
    // Each node is written before the child whose index matches its before field, and the loop
    // runs to children.size() so that nodes after the last child are written too. With nodes at 0
    // and 2 and two children, the output is node, child, child, node. This relies on nodes being
    // in ascending order of before. Children here are written with withinText set, and no line
    // breaks are added.
    if (!e.nodes.isEmpty()) {
        out->append(QLatin1Char('>'));
        qsizetype next = 0;
        for (qsizetype i = 0; i <= e.children.size(); ++i) {
            while (next < e.nodes.size() && e.nodes.at(next).before <= i)
                writeNode(e.nodes.at(next++), out);
            if (i < e.children.size())
                writeElement(e.children.at(i), depth + 1, out, true);
        }
    } else {
        out->append(QLatin1Char('>'));
        out->append(lineEnd);
        for (const RawElement &c : e.children)
            writeElement(c, depth + 1, out, withinText);
        // Inside text the closing tag follows the last child directly, without indentation.
        if (!withinText)
            out->append(QString(std::min(depth, maxIndentLevels) * 2, QLatin1Char(' ')));
    }
    out->append(QLatin1String("</"));
    out->append(e.name);
    out->append(QLatin1Char('>'));
    out->append(lineEnd);
}

} // namespace

// The declaration names utf-8, matching the toUtf8 encoding below.
QByteArray Fr3Writer::toData(const Report &report)
{
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n");
    writeElement(reportElement(report), 0, &out);
    return out.toUtf8();
}

bool Fr3Writer::writeFile(const Report &report, const QString &path, Fr3Error *error)
{
    files::SaveFile file(path);
    // Stops at the first step that fails, and takes the reason from SaveFile.
    if (!file.open() || !file.writeAll(toData(report)) || !file.commit()) {
        if (error)
            *error = {QStringLiteral("Impossibile scrivere il modello \"%1\": %2.")
                          .arg(QDir::toNativeSeparators(path), file.reason()),
                      0, 0};
        return false;
    }
    return true;
}

} // namespace velmora::report
