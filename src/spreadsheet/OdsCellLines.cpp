#include "spreadsheet/OdsCellLines.h"

#include <QByteArrayMatcher>
#include <QStringList>
#include <QXmlStreamReader>

namespace velmora::spreadsheet {

namespace {

const QLatin1String officeNs("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QLatin1String tableNs("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QLatin1String textNs("urn:oasis:names:tc:opendocument:xmlns:text:1.0");

// The text of the element just opened (a paragraph, or a span or link inside one), up to its
// end: spaces, tabs and line breaks written as elements become characters; notes and
// comments are not the cell's text.
QString inlineText(QXmlStreamReader &xml, bool &lineBreak)
{
    QString text;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isCharacters()) {
            text += xml.text();
        } else if (xml.isEndElement()) {
            break;
        } else if (xml.isStartElement()) {
            const auto name = xml.name();
            if (xml.namespaceUri() == textNs && name == QLatin1String("s")) {
                bool ok = false;
                const int count = xml.attributes().value(textNs, QLatin1String("c")).toInt(&ok);
                text += QString(ok && count > 0 ? qMin(count, 1000) : 1, QLatin1Char(' '));
                xml.skipCurrentElement();
            } else if (xml.namespaceUri() == textNs && name == QLatin1String("tab")) {
                text += QLatin1Char('\t');
                xml.skipCurrentElement();
            } else if (xml.namespaceUri() == textNs && name == QLatin1String("line-break")) {
                text += QLatin1Char('\n');
                lineBreak = true;
                xml.skipCurrentElement();
            } else if ((xml.namespaceUri() == textNs && name == QLatin1String("note"))
                       || (xml.namespaceUri() == officeNs && name == QLatin1String("annotation"))) {
                xml.skipCurrentElement();
            } else {
                text += inlineText(xml, lineBreak);
            }
        }
    }
    return text;
}

} // namespace

bool OdsCellLines::mayHoldLines(const QByteArray &contentXml)
{
    if (contentXml.contains("<text:line-break"))
        return true;
    static const QByteArrayMatcher paragraphEnd(QByteArrayLiteral("</text:p>"));
    qsizetype from = 0;
    while ((from = paragraphEnd.indexIn(contentXml, from)) >= 0) {
        from += 9;
        qsizetype next = from;
        while (next < contentXml.size() && QByteArrayView(" \t\r\n").contains(contentXml.at(next)))
            ++next;
        const QByteArrayView rest =
            QByteArrayView(contentXml).sliced(next, qMin<qsizetype>(7, contentXml.size() - next));
        if (rest == "<text:p" || rest == "<text:h")
            return true;
    }
    return false;
}

std::vector<OdsCellLines::Cell> OdsCellLines::read(const QByteArray &contentXml)
{
    std::vector<Cell> cells;
    QXmlStreamReader xml(contentXml);
    int sheet = -1;
    bool inTable = false;
    bool inSpreadsheet = false;
    quint32 row = 0;
    quint32 column = 0;
    quint32 rowsRepeated = 1;
    while (!xml.atEnd() && !xml.hasError()) {
        xml.readNext();
        if (xml.isEndElement()) {
            if (xml.namespaceUri() == tableNs && xml.name() == QLatin1String("table-row") && inTable)
                row += rowsRepeated;
            else if (xml.namespaceUri() == tableNs && xml.name() == QLatin1String("table"))
                inTable = false;
            else if (xml.namespaceUri() == officeNs && xml.name() == QLatin1String("spreadsheet"))
                inSpreadsheet = false;
            continue;
        }
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        if (xml.namespaceUri() == officeNs && name == QLatin1String("spreadsheet")) {
            inSpreadsheet = true;
        } else if (xml.namespaceUri() != tableNs) {
            continue;
        } else if (name == QLatin1String("dde-links")) {
            xml.skipCurrentElement(); // copies of linked tables, no sheets
        } else if (name == QLatin1String("table")) {
            if (!inSpreadsheet || inTable) {
                xml.skipCurrentElement();
                continue;
            }
            ++sheet;
            inTable = true;
            row = column = 0;
        } else if (!inTable) {
            continue;
        } else if (name == QLatin1String("table-row")) {
            column = 0;
            const auto repeated = xml.attributes().value(tableNs, QLatin1String("number-rows-repeated"));
            rowsRepeated = repeated.isEmpty() ? 1 : repeated.toUInt();
        } else if (name == QLatin1String("covered-table-cell")) {
            // liborcus 0.17 does not count the cells hidden under a merged cell, so the text of a
            // cell after them lands that many columns to the left; counted the same way here,
            // the lines go to the cell that holds the rest of that cell's text.
            xml.skipCurrentElement();
        } else if (name == QLatin1String("table-cell")) {
            const QXmlStreamAttributes attributes = xml.attributes();
            const bool isText = attributes.value(officeNs, QLatin1String("value-type")) == QLatin1String("string");
            const auto repeatedAttribute = attributes.value(tableNs, QLatin1String("number-columns-repeated"));
            const quint32 repeated = repeatedAttribute.isEmpty() ? 1 : qMax(1u, repeatedAttribute.toUInt());
            QStringList paragraphs;
            bool lineBreak = false;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement())
                    break;
                if (!xml.isStartElement())
                    continue;
                if (xml.namespaceUri() == textNs
                    && (xml.name() == QLatin1String("p") || xml.name() == QLatin1String("h")))
                    paragraphs.append(inlineText(xml, lineBreak));
                else
                    xml.skipCurrentElement(); // comments, drawings
            }
            if (isText && (paragraphs.size() > 1 || lineBreak))
                cells.push_back({sheet, row, column, repeated, paragraphs.join(QLatin1Char('\n'))});
            column += repeated;
        }
    }
    return cells;
}

} // namespace velmora::spreadsheet
