#include "report/paint/TextLayout.h"

#include "report/model/Units.h"
#include "report/paint/FontResolver.h"

#include <QFontMetricsF>
#include <QHash>
#include <QRegularExpression>

namespace velmora::report {

namespace {

const QFontMetricsF &metricsFor(const ReportFont &font)
{
    static thread_local QHash<QString, QFontMetricsF *> cache;
    const QString key = font.name + QLatin1Char('|') + QString::number(font.height) + QLatin1Char('|')
        + QString::number(font.style);
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, new QFontMetricsF(FontResolver::fontFor(font)));
    return *it.value();
}

// Width in 1/100 mm.
double advance(const QFontMetricsF &fm, const QString &s)
{
    return fm.horizontalAdvance(s);
}

// Words come back again and again (street names, cities, "di", "Via"):
// their widths are kept, per font, so that breaking a text into lines
// measures each word once instead of every growing line.
double wordAdvance(const QFontMetricsF &fm, const QString &word)
{
    static thread_local QHash<const QFontMetricsF *, QHash<QString, double>> cache;
    QHash<QString, double> &words = cache[&fm];
    const auto it = words.constFind(word);
    if (it != words.constEnd())
        return it.value();
    const double width = fm.horizontalAdvance(word);
    if (word.size() > 64)
        return width; // not a word that comes back
    if (words.size() > 20000)
        words.clear();
    words.insert(word, width);
    return width;
}

// A paragraph this long cannot fit on one line of any paper: it goes
// straight to word breaking instead of being measured whole.
constexpr qsizetype longParagraph = 4096;

// Breaks a word wider than the room into pieces that fit, measuring each
// character once: the cost follows the length of the word.
void breakLongWord(const QFontMetricsF &fm, const QString &word, double avail, double tolerance,
                   QStringList *lines, QString *rest)
{
    qsizetype start = 0;
    while (start < word.size()) {
        double width = 0;
        qsizetype end = start;
        while (end < word.size()) {
            const double next = width + wordAdvance(fm, QString(word.at(end)));
            if (next > avail && end > start)
                break;
            width = next;
            ++end;
        }
        if (end == word.size()) {
            *rest = word.mid(start);
            return;
        }
        // What is left is kept whole when it is only a little wider than the room.
        double whole = width;
        for (qsizetype i = end; i < word.size() && whole <= avail + tolerance; ++i)
            whole += wordAdvance(fm, QString(word.at(i)));
        if (whole <= avail + tolerance) {
            *rest = word.mid(start);
            return;
        }
        lines->append(word.mid(start, end - start));
        start = end;
    }
    rest->clear();
}

} // namespace

double TextLayout::textWidthMm(const QString &text, const ReportObject &look)
{
    return advance(metricsFor(look.font), text) / FontResolver::unitsPerMm;
}

double TextLayout::ascentMm(const ReportObject &look)
{
    return metricsFor(look.font).ascent() / FontResolver::unitsPerMm;
}

double TextLayout::descentMm(const ReportObject &look)
{
    return metricsFor(look.font).descent() / FontResolver::unitsPerMm;
}

double TextLayout::heightFor(const QString &text, const ReportObject &look, double boxWidth)
{
    const double gapY = look.gapY;
    if (text.isEmpty())
        return 2 * gapY;
    const QFontMetricsF &fm = metricsFor(look.font);
    const double fontHeight = (fm.ascent() + fm.descent()) / FontResolver::unitsPerMm;
    const double lineHeight = fontHeight + look.lineSpacing;
    const qsizetype count = breakLines(text, look, boxWidth - 2 * look.gapX).size();
    return 2 * gapY + double(count - 1) * lineHeight + fontHeight;
}

QStringList TextLayout::breakLines(const QString &text, const ReportObject &look, double widthMm)
{
    return breakLines(text, look, widthMm, nullptr);
}

QStringList TextLayout::breakLines(const QString &text, const ReportObject &look, double widthMm,
                                   QList<bool> *paragraphEnds)
{
    const QFontMetricsF &fm = metricsFor(look.font);
    const double avail = widthMm * FontResolver::unitsPerMm + 0.5; // half a hundredth of tolerance
    const double tolerance = wrapToleranceMm * FontResolver::unitsPerMm;
    QStringList lines;
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    const QStringList paragraphs = text.split(breaks);
    for (const QString &paragraph : paragraphs) {
        if (paragraphEnds) {
            while (paragraphEnds->size() < lines.size())
                paragraphEnds->append(false);
            if (!lines.isEmpty())
                paragraphEnds->last() = true;
        }
        if (!look.wordWrap || paragraph.isEmpty()
            || (paragraph.size() < longParagraph && advance(fm, paragraph) <= avail + tolerance)) {
            lines.append(paragraph);
            continue;
        }
        const QStringList words = paragraph.split(QLatin1Char(' '));
        const double space = wordAdvance(fm, QStringLiteral(" "));
        QString current;
        double currentWidth = 0;
        bool started = false;
        for (QString word : words) {
            const double wordWidth = wordAdvance(fm, word);
            const double candidate = started ? currentWidth + space + wordWidth : wordWidth;
            if (candidate <= avail) {
                if (started)
                    current += QLatin1Char(' ');
                current += word;
                currentWidth = candidate;
                started = true;
                continue;
            }
            if (started) {
                lines.append(current);
                current.clear();
                currentWidth = 0;
                started = false;
            }
            // A word wider than the box is broken where it must be; one that
            // is only a little wider is kept whole.
            if (word.size() > 1 && wordWidth > avail + tolerance)
                breakLongWord(fm, word, avail, tolerance, &lines, &word);
            current = word;
            currentWidth = word.isEmpty() ? 0 : wordAdvance(fm, word);
            started = !word.isEmpty();
        }
        if (started)
            lines.append(current);
    }
    if (paragraphEnds) {
        while (paragraphEnds->size() < lines.size())
            paragraphEnds->append(false);
        if (!lines.isEmpty())
            paragraphEnds->last() = true;
    }
    return lines;
}

QList<TextLayout::Line> TextLayout::layout(const QString &text, const ReportObject &look, double boxWidth,
                                           double boxHeight)
{
    QList<Line> result;
    if (text.isEmpty())
        return result;
    const QFontMetricsF &fm = metricsFor(look.font);
    const double gapX = look.gapX;
    const double gapY = look.gapY;
    const double ascent = fm.ascent() / FontResolver::unitsPerMm;
    const double fontHeight = (fm.ascent() + fm.descent()) / FontResolver::unitsPerMm;
    const double lineHeight = fontHeight + look.lineSpacing;

    QList<bool> paragraphEnds;
    const QStringList lines = breakLines(text, look, boxWidth - 2 * gapX, &paragraphEnds);
    // Only lines that wholly fit the box's height print; a box too low for
    // even one line still shows its first line, cut by the box.
    int count = 0;
    while (count < lines.size() && gapY + count * lineHeight + fontHeight <= boxHeight + 0.01)
        ++count;
    if (count == 0)
        count = 1;

    const double textHeight = count * lineHeight - look.lineSpacing;
    double y0 = gapY;
    if (look.vAlign == ReportObject::VAlign::Center)
        y0 = (boxHeight - textHeight) / 2;
    else if (look.vAlign == ReportObject::VAlign::Bottom)
        y0 = boxHeight - gapY - textHeight;

    for (int i = 0; i < count; ++i) {
        Line line;
        line.text = lines.at(i);
        line.width = textWidthMm(line.text, look);
        switch (look.hAlign) {
        case ReportObject::HAlign::Center:
            line.x = (boxWidth - line.width) / 2;
            break;
        case ReportObject::HAlign::Right:
            line.x = boxWidth - gapX - line.width;
            break;
        case ReportObject::HAlign::Left:
        case ReportObject::HAlign::Block:
            line.x = gapX;
            break;
        }
        // A line kept whole although a little wider than the room inside the
        // gaps moves into them rather than past the box's edge.
        if (line.x + line.width > boxWidth)
            line.x = std::max(0.0, boxWidth - line.width);
        line.baseline = y0 + i * lineHeight + ascent;
        line.justified = look.hAlign == ReportObject::HAlign::Block && !paragraphEnds.value(i, true)
            && line.text.contains(QLatin1Char(' '));
        result.append(line);
    }
    return result;
}

} // namespace velmora::report
