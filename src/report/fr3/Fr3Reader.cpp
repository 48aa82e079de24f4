#include "report/fr3/Fr3Reader.h"

#include "files/InputFile.h"
#include "report/fr3/Fr3Values.h"
#include "report/model/Units.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <algorithm>
#include <climits>
#include <cstring>

namespace velmora::report {

QStringList Fr3ReadResult::errorMessages() const
{
    QStringList list;
    for (const Fr3Error &e : errors)
        list << e.toString();
    return list;
}

namespace {

QString xmlErrorMessage(QXmlStreamReader::Error error)
{
    switch (error) {
    case QXmlStreamReader::PrematureEndOfDocumentError:
        return QStringLiteral("Il modello è incompleto: il file finisce prima del previsto");
    case QXmlStreamReader::UnexpectedElementError:
        return QStringLiteral("Il modello contiene un elemento inatteso");
    case QXmlStreamReader::NotWellFormedError:
    default:
        return QStringLiteral("Il modello non è un file XML leggibile");
    }
}

// The line of the first start tag with more attributes than any template has; 0 when there
// is none. One pass over the bytes, before the XML reader, which compares every attribute of
// an element with each one before it (100,000 attributes kept it busy for minutes).
qint64 tagWithTooManyAttributes(const QByteArray &utf8)
{
    const char *p = utf8.constData();
    const char *end = p + utf8.size();
    qint64 line = 1;
    const auto skipTo = [&](const char *closing) {
        const qsizetype length = qsizetype(std::strlen(closing));
        while (p < end && !(end - p >= length && std::memcmp(p, closing, size_t(length)) == 0)) {
            line += *p == '\n';
            ++p;
        }
        p += std::min<qsizetype>(length, end - p);
    };
    while (p < end) {
        if (*p == '\n')
            ++line;
        if (*p != '<') {
            ++p;
            continue;
        }
        if (end - p >= 4 && std::memcmp(p, "<!--", 4) == 0) {
            skipTo("-->");
        } else if (end - p >= 9 && std::memcmp(p, "<![CDATA[", 9) == 0) {
            skipTo("]]>");
        } else if (end - p >= 2 && (p[1] == '?' || p[1] == '!' || p[1] == '/')) {
            skipTo(">");
        } else {
            const qint64 tagLine = line;
            int attributes = 0;
            char quote = 0;
            for (++p; p < end; ++p) {
                line += *p == '\n';
                if (quote) {
                    if (*p == quote)
                        quote = 0;
                } else if (*p == '"' || *p == '\'') {
                    quote = *p;
                } else if (*p == '=') {
                    if (++attributes > Fr3Reader::maxAttributes)
                        return tagLine;
                } else if (*p == '>') {
                    ++p;
                    break;
                }
            }
        }
    }
    return 0;
}

// The whole file as a tree of raw elements. Stops at the first XML error and
// keeps what was read up to there. Text, CDATA and comments inside elements
// are kept with them; a file nested deeper than any template is refused at
// the line where it goes too deep.
void parseTree(const QByteArray &utf8, RawElement *root, QList<Fr3Error> *errors)
{
    if (const qint64 line = tagWithTooManyAttributes(utf8)) {
        errors->append({QStringLiteral("Il modello ha un elemento con più di %1 attributi: il file non è un modello "
                                       "valido e non viene letto")
                            .arg(Fr3Reader::maxAttributes),
                        line, 1});
        return;
    }
    QXmlStreamReader xml(utf8);
    QList<RawElement *> stack;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (stack.size() >= Fr3Reader::maxDepth) {
                errors->append({QStringLiteral("Il modello ha elementi annidati oltre %1 livelli: il file non è un "
                                               "modello valido e non viene letto oltre questo punto")
                                    .arg(Fr3Reader::maxDepth),
                                xml.lineNumber(), xml.columnNumber()});
                return;
            }
            RawElement element;
            element.name = xml.name().toString();
            element.line = xml.lineNumber();
            element.column = xml.columnNumber();
            const QXmlStreamAttributes attrs = xml.attributes();
            for (const QXmlStreamAttribute &a : attrs)
                element.attributes.set(a.qualifiedName().toString(), a.value().toString());
            if (stack.isEmpty()) {
                if (!root->name.isEmpty())
                    break; // a second root: not XML, reported below
                *root = element;
                stack.append(root);
            } else {
                RawElement *parent = stack.last();
                element.sourceIndex = int(parent->children.size());
                parent->children.append(element);
                stack.append(&parent->children.last());
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (!stack.isEmpty())
                stack.removeLast();
        } else if (!stack.isEmpty() && (token == QXmlStreamReader::Characters || token == QXmlStreamReader::Comment)) {
            if (token == QXmlStreamReader::Characters && xml.isWhitespace() && !xml.isCDATA())
                continue; // the layout of the file, not its content
            RawElement *holder = stack.last();
            const RawNode::Kind kind = token == QXmlStreamReader::Comment ? RawNode::Kind::Comment
                : xml.isCDATA()                                           ? RawNode::Kind::CData
                                                                          : RawNode::Kind::Text;
            holder->nodes.append({kind, xml.text().toString(), holder->children.size()});
        }
    }
    if (xml.hasError()) {
        errors->append({xmlErrorMessage(xml.error()), xml.lineNumber(), xml.columnNumber()});
    } else if (root->name.isEmpty()) {
        errors->append({QStringLiteral("Il file è vuoto: non contiene un modello di stampa"), 0, 0});
    }
}

// Typed reading of one element's attributes, errors collected with the
// element's place in the file.
class AttrReader {
public:
    AttrReader(const RawElement &element, QList<Fr3Error> *errors)
        : m_element(element)
        , m_errors(errors)
    {
    }

    bool has(const QString &name) const { return m_element.attributes.contains(name); }
    QString text(const QString &name, const QString &fallback = {}) const
    {
        return m_element.attributes.value(name, fallback);
    }
    double number(const QString &name, double fallback) const
    {
        if (!has(name))
            return fallback;
        double v = 0;
        if (Fr3Values::parseDouble(text(name), &v))
            return v;
        bad(name);
        return fallback;
    }
    double mm(const QString &name, double fallbackMm = 0) const
    {
        return has(name) ? Units::toMm(number(name, 0)) : fallbackMm;
    }
    qint64 integer(const QString &name, qint64 fallback) const
    {
        if (!has(name))
            return fallback;
        qint64 v = 0;
        if (Fr3Values::parseInt(text(name), &v))
            return v;
        bad(name);
        return fallback;
    }
    bool boolean(const QString &name, bool fallback) const
    {
        if (!has(name))
            return fallback;
        bool v = false;
        if (Fr3Values::parseBool(text(name), &v))
            return v;
        bad(name);
        return fallback;
    }
    void bad(const QString &name) const
    {
        m_errors->append(
            {QStringLiteral("Valore non valido per %1 di %2: \"%3\"").arg(name, elementLabel(), text(name)),
             m_element.line, m_element.column});
    }
    QString elementLabel() const
    {
        const QString n = m_element.attributes.value(QStringLiteral("Name"));
        return n.isEmpty() ? m_element.name : n;
    }

    void readFont(const QString &prefix, ReportFont *font) const
    {
        font->name = text(prefix + QLatin1String("Font.Name"), font->name);
        font->height = int(integer(prefix + QLatin1String("Font.Height"), font->height));
        font->style = int(integer(prefix + QLatin1String("Font.Style"), font->style));
        font->color = integer(prefix + QLatin1String("Font.Color"), font->color);
        font->charset = int(integer(prefix + QLatin1String("Font.Charset"), font->charset));
    }
    bool hasFont(const QString &prefix = {}) const
    {
        return has(prefix + QLatin1String("Font.Name")) || has(prefix + QLatin1String("Font.Height"))
            || has(prefix + QLatin1String("Font.Style")) || has(prefix + QLatin1String("Font.Color"));
    }
    void readFrame(ReportFrame *frame) const
    {
        frame->sides = int(integer(QStringLiteral("Frame.Typ"), frame->sides)) & 15;
        frame->width = mm(QStringLiteral("Frame.Width"), frame->width);
        frame->color = integer(QStringLiteral("Frame.Color"), frame->color);
        frame->style = text(QStringLiteral("Frame.Style"), frame->style);
    }
    qint64 fillColor() const
    {
        if (has(QStringLiteral("Fill.BackColor")))
            return integer(QStringLiteral("Fill.BackColor"), ReportColor::none);
        // Older versions keep the background in Color.
        return integer(QStringLiteral("Color"), ReportColor::none);
    }

private:
    const RawElement &m_element;
    QList<Fr3Error> *m_errors;
};

DisplayFormat::Kind formatKind(const QString &text)
{
    if (text == QLatin1String("fkNumeric"))
        return DisplayFormat::Kind::Numeric;
    if (text == QLatin1String("fkDateTime"))
        return DisplayFormat::Kind::DateTime;
    if (text == QLatin1String("fkBoolean"))
        return DisplayFormat::Kind::Boolean;
    if (text == QLatin1String("fkText"))
        return DisplayFormat::Kind::Text;
    return DisplayFormat::Kind::None;
}

ReportObject readObject(const RawElement &e, const ReportFont &parentFont, QList<Fr3Error> *errors)
{
    AttrReader a(e, errors);
    ReportObject o;
    o.className = e.name;
    o.type = ReportObject::typeForClass(e.name);
    o.name = a.text(QStringLiteral("Name"));
    o.left = a.mm(QStringLiteral("Left"));
    o.top = a.mm(QStringLiteral("Top"));
    o.width = a.mm(QStringLiteral("Width"));
    o.height = a.mm(QStringLiteral("Height"));
    o.visible = a.boolean(QStringLiteral("Visible"), true);
    o.attributes = e.attributes;
    o.children = e.children;
    o.sourceIndex = e.sourceIndex;
    if (o.type == ReportObject::Type::Other) {
        // Barcodes draw their frame, fill and text like the other boxes.
        if (e.name == QLatin1String("TfrxBarCodeView") || e.name == QLatin1String("TfrxBarcode2DView")) {
            o.font = parentFont;
            if (a.hasFont())
                a.readFont({}, &o.font);
            a.readFrame(&o.frame);
            o.fillColor = a.fillColor();
        }
        return o;
    }

    o.text = a.text(QStringLiteral("Text"));
    if (o.text.size() > Fr3Reader::maxTextLength) {
        errors->append({QStringLiteral("Il testo di %1 ha %2 caratteri, oltre il limite di %3: non viene usato")
                            .arg(a.elementLabel())
                            .arg(o.text.size())
                            .arg(Fr3Reader::maxTextLength),
                        e.line, e.column});
        o.text.clear();
    }
    o.font = parentFont;
    if (a.hasFont())
        a.readFont({}, &o.font);
    o.parentFont = a.boolean(QStringLiteral("ParentFont"), true);
    const QString h = a.text(QStringLiteral("HAlign"));
    o.hAlign = h == QLatin1String("haCenter") ? ReportObject::HAlign::Center
        : h == QLatin1String("haRight")       ? ReportObject::HAlign::Right
        : h == QLatin1String("haBlock")       ? ReportObject::HAlign::Block
                                              : ReportObject::HAlign::Left;
    const QString v = a.text(QStringLiteral("VAlign"));
    o.vAlign = v == QLatin1String("vaCenter") ? ReportObject::VAlign::Center
        : v == QLatin1String("vaBottom")      ? ReportObject::VAlign::Bottom
                                              : ReportObject::VAlign::Top;
    o.wordWrap = a.boolean(QStringLiteral("WordWrap"), true);
    o.autoWidth = a.boolean(QStringLiteral("AutoWidth"), false);
    o.gapX = a.mm(QStringLiteral("GapX"), o.gapX);
    o.gapY = a.mm(QStringLiteral("GapY"), o.gapY);
    o.lineSpacing = a.mm(QStringLiteral("LineSpacing"), o.lineSpacing);
    o.rotation = int(a.integer(QStringLiteral("Rotation"), 0));
    o.displayFormat.kind = formatKind(a.text(QStringLiteral("DisplayFormat.Kind")));
    o.displayFormat.formatStr = a.text(QStringLiteral("DisplayFormat.FormatStr"));
    if (o.displayFormat.formatStr.size() > Fr3Reader::maxFormatLength) {
        errors->append({QStringLiteral("Il formato di visualizzazione di %1 ha %2 caratteri, oltre il limite di %3: "
                                       "non viene usato")
                            .arg(a.elementLabel())
                            .arg(o.displayFormat.formatStr.size())
                            .arg(Fr3Reader::maxFormatLength),
                        e.line, e.column});
        o.displayFormat.formatStr.clear();
    }
    o.displayFormat.decimalSeparator = a.text(QStringLiteral("DisplayFormat.DecimalSeparator"));
    o.displayFormat.thousandSeparator = a.text(QStringLiteral("DisplayFormat.ThousandSeparator"));
    o.hideZeros = a.boolean(QStringLiteral("HideZeros"), false);
    o.styleName = a.text(QStringLiteral("Style"));
    o.dataSetName = a.text(QStringLiteral("DataSetName"));
    o.dataField = a.text(QStringLiteral("DataField"));
    a.readFrame(&o.frame);
    o.fillColor = a.fillColor();
    o.highlightCondition = a.text(QStringLiteral("Highlight.Condition"));
    if (!o.highlightCondition.isEmpty()) {
        o.highlightHasFont = a.hasFont(QStringLiteral("Highlight."));
        o.highlightFont = o.font;
        if (o.highlightHasFont)
            a.readFont(QStringLiteral("Highlight."), &o.highlightFont);
        o.highlightFill = a.has(QStringLiteral("Highlight.Fill.BackColor"))
            ? a.integer(QStringLiteral("Highlight.Fill.BackColor"), ReportColor::none)
            : a.integer(QStringLiteral("Highlight.Color"), ReportColor::none);
        o.highlightFrameSides = int(a.integer(QStringLiteral("Highlight.Frame.Typ"), -1));
    }
    o.shape = a.text(QStringLiteral("Shape"), o.shape);
    o.curve = int(a.integer(QStringLiteral("Curve"), 0));
    o.pictureCenter = a.boolean(QStringLiteral("Center"), false);
    o.pictureStretched = a.boolean(QStringLiteral("Stretched"), true);
    o.pictureKeepAspectRatio = a.boolean(QStringLiteral("KeepAspectRatio"), true);
    if (a.has(QStringLiteral("Picture.PropData"))) {
        if (!Fr3Values::decodePicture(a.text(QStringLiteral("Picture.PropData")), &o.pictureData, &o.pictureClass))
            errors->append({QStringLiteral("Immagine non leggibile in %1").arg(o.name), e.line, e.column});
    }
    return o;
}

Band readBand(const RawElement &e, Band::Kind kind, QList<Fr3Error> *errors)
{
    AttrReader a(e, errors);
    Band b;
    b.kind = kind;
    b.className = e.name;
    b.name = a.text(QStringLiteral("Name"));
    b.left = a.mm(QStringLiteral("Left"));
    b.top = a.mm(QStringLiteral("Top"));
    b.width = a.mm(QStringLiteral("Width"));
    b.height = a.mm(QStringLiteral("Height"));
    b.visible = a.boolean(QStringLiteral("Visible"), true);
    b.dataSet = a.text(QStringLiteral("DataSet"));
    b.dataSetName = a.text(QStringLiteral("DataSetName"));
    b.rowCount = int(std::clamp<qint64>(a.integer(QStringLiteral("RowCount"), 0), -1, INT_MAX));
    b.startNewPage = a.boolean(QStringLiteral("StartNewPage"), false);
    b.columns = int(a.integer(QStringLiteral("Columns"), 0));
    b.columnWidth = a.mm(QStringLiteral("ColumnWidth"));
    b.columnGap = a.mm(QStringLiteral("ColumnGap"));
    b.condition = a.text(QStringLiteral("Condition"));
    b.childName = a.text(QStringLiteral("Child"));
    b.printChildIfInvisible = a.boolean(QStringLiteral("PrintChildIfInvisible"), false);
    if (a.hasFont())
        a.readFont({}, &b.font);
    a.readFrame(&b.frame);
    b.fillColor = a.fillColor();
    b.attributes = e.attributes;
    b.sourceIndex = e.sourceIndex;
    for (const RawElement &child : e.children)
        b.objects.append(readObject(child, b.font, errors));
    return b;
}

ReportPage readPage(const RawElement &e, QList<Fr3Error> *errors)
{
    AttrReader a(e, errors);
    ReportPage p;
    p.name = a.text(QStringLiteral("Name"));
    p.paperWidth = a.number(QStringLiteral("PaperWidth"), 210);
    p.paperHeight = a.number(QStringLiteral("PaperHeight"), 297);
    p.paperSize = int(a.integer(QStringLiteral("PaperSize"), 9));
    p.orientation = a.text(QStringLiteral("Orientation")) == QLatin1String("poLandscape")
        ? ReportPage::Orientation::Landscape
        : ReportPage::Orientation::Portrait;
    p.leftMargin = a.number(QStringLiteral("LeftMargin"), 10);
    p.rightMargin = a.number(QStringLiteral("RightMargin"), 10);
    p.topMargin = a.number(QStringLiteral("TopMargin"), 10);
    p.bottomMargin = a.number(QStringLiteral("BottomMargin"), 10);
    // A page no printer takes (or no number at all) prints nothing sensible:
    // refuse it here rather than print blank pages of some other size.
    const auto inRange = [&](const QString &name, double *value, double low, double high, double fallback) {
        if (*value >= low && *value <= high)
            return;
        errors->append({QStringLiteral("%1 della pagina %2 fuori dai limiti (da %3 a %4 mm): \"%5\"")
                            .arg(name, p.name, QString::number(low), QString::number(high), a.text(name)),
                        e.line, e.column});
        *value = fallback;
    };
    inRange(QStringLiteral("PaperWidth"), &p.paperWidth, Fr3Reader::minPaperMm, Fr3Reader::maxPaperMm, 210);
    inRange(QStringLiteral("PaperHeight"), &p.paperHeight, Fr3Reader::minPaperMm, Fr3Reader::maxPaperMm, 297);
    inRange(QStringLiteral("LeftMargin"), &p.leftMargin, Fr3Reader::minMarginMm, Fr3Reader::maxMarginMm, 10);
    inRange(QStringLiteral("RightMargin"), &p.rightMargin, Fr3Reader::minMarginMm, Fr3Reader::maxMarginMm, 10);
    inRange(QStringLiteral("TopMargin"), &p.topMargin, Fr3Reader::minMarginMm, Fr3Reader::maxMarginMm, 10);
    inRange(QStringLiteral("BottomMargin"), &p.bottomMargin, Fr3Reader::minMarginMm, Fr3Reader::maxMarginMm, 10);
    if (a.has(QStringLiteral("BackPicture.PropData"))
        && !Fr3Values::decodePicture(a.text(QStringLiteral("BackPicture.PropData")), &p.background.image,
                                     &p.background.imageClass))
        errors->append(
            {QStringLiteral("Immagine di sfondo non leggibile nella pagina %1").arg(p.name), e.line, e.column});
    // Read as the engine always took them: a value that is not a yes or no counts as yes.
    for (const auto &[name, flag] : {std::pair{QStringLiteral("BackPictureVisible"), &p.background.visible},
                                     std::pair{QStringLiteral("BackPicturePrintable"), &p.background.printed}}) {
        if (!Fr3Values::parseBool(a.text(name), flag))
            *flag = true;
    }
    p.attributes = e.attributes;
    p.sourceIndex = e.sourceIndex;
    const ReportFont pageFont;
    for (const RawElement &child : e.children) {
        Band::Kind kind;
        if (Band::kindForClass(child.name, &kind))
            p.bands.append(readBand(child, kind, errors));
        else if (child.name.startsWith(QLatin1String("Tfrx")))
            p.objects.append(readObject(child, pageFont, errors));
        else
            p.unknownChildren.append(child);
    }
    return p;
}

void buildReport(const RawElement &root, Report *report, QList<Fr3Error> *errors)
{
    if (root.name.isEmpty())
        return;
    if (root.name != QLatin1String("TfrxReport")) {
        errors->append(
            {QStringLiteral("Il file non è un modello di stampa: l'elemento principale è %1 invece di TfrxReport")
                 .arg(root.name),
             root.line, root.column});
        return;
    }
    AttrReader a(root, errors);
    report->attributes = root.attributes;
    report->version = a.text(QStringLiteral("Version"));
    report->scriptText = a.text(QStringLiteral("ScriptText.Text"));
    report->doublePass = a.boolean(QStringLiteral("EngineOptions.DoublePass"), false);

    for (const RawElement &child : root.children) {
        if (child.name == QLatin1String("Datasets")) {
            report->datasetsElement = child;
            report->datasetsElement.children.clear();
            for (const RawElement &item : child.children)
                report->datasets.append({item.attributes.value(QStringLiteral("DataSet")),
                                         item.attributes.value(QStringLiteral("DataSetName")), item.attributes});
        } else if (child.name == QLatin1String("Variables")) {
            report->variablesElement = child;
            report->variablesElement.children.clear();
            for (const RawElement &item : child.children)
                report->variables.append({item.attributes.value(QStringLiteral("Name")),
                                          item.attributes.value(QStringLiteral("Value")), item.attributes});
        } else if (child.name == QLatin1String("Styles")) {
            report->stylesElement = child;
            report->stylesElement.children.clear();
            for (const RawElement &item : child.children) {
                AttrReader s(item, errors);
                ReportStyle style;
                style.name = s.text(QStringLiteral("Name"));
                style.hasFont = s.hasFont();
                if (style.hasFont)
                    s.readFont({}, &style.font);
                style.hasFrame = s.has(QStringLiteral("Frame.Typ")) || s.has(QStringLiteral("Frame.Width"));
                s.readFrame(&style.frame);
                style.hasFill = s.has(QStringLiteral("Fill.BackColor")) || s.has(QStringLiteral("Color"));
                style.fillColor = s.fillColor();
                style.attributes = item.attributes;
                report->styles.append(style);
            }
        } else if (child.name == QLatin1String("TfrxDataPage")) {
            report->dataPage = child;
        } else if (child.name == QLatin1String("TfrxReportPage")) {
            report->pages.append(readPage(child, errors));
        } else {
            report->unknownChildren.append(child);
        }
    }

    // The separator numbers are written with, as the file shows it.
    report->decimalSeparator = QLatin1Char(',');
    for (const auto &entry : root.attributes.entries()) {
        if (entry.name == QLatin1String("ReportOptions.CreateDate")
            || entry.name == QLatin1String("ReportOptions.LastChange")) {
            if (entry.value.contains(QLatin1Char('.')))
                report->decimalSeparator = QLatin1Char('.');
        }
    }
}

} // namespace

Fr3ReadResult Fr3Reader::readFile(const QString &path)
{
    Fr3ReadResult result;
    if (!QFileInfo::exists(path))
        return result;
    result.fileFound = true;
    // Only a regular file of a sensible size: a FIFO or a device must not hold or flood the reader.
    QByteArray data;
    QString error;
    if (!files::InputFile::read(path, &data, &error, maxFileBytes)) {
        result.errors.append({error, 0, 0});
        return result;
    }
    result = readData(data);
    result.fileFound = true;
    result.report.fileName = path;
    return result;
}

Fr3ReadResult Fr3Reader::readData(const QByteArray &data)
{
    Fr3ReadResult result;
    const QString text = Fr3Values::decodeText(data);
    RawElement root;
    parseTree(text.toUtf8(), &root, &result.errors);
    buildReport(root, &result.report, &result.errors);
    return result;
}

} // namespace velmora::report
