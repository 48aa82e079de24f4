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
    // The metrics are handed out by reference and must not move when the
    // table grows, hence one allocation each; the table frees them when the
    // thread (for the main thread: the program) ends.
    struct Cache {
        QHash<FontResolver::Key, QFontMetricsF *> metrics;
        Cache() = default;
        Cache(const Cache &) = delete;
        Cache &operator=(const Cache &) = delete;
        ~Cache() { qDeleteAll(metrics); }
    };
    static thread_local Cache cache;
    const FontResolver::Key key(font);
    auto it = cache.metrics.find(key);
    if (it == cache.metrics.end())
        it = cache.metrics.insert(key, new QFontMetricsF(FontResolver::fontFor(font)));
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

// Whether a paragraph fits on one line of that width (1/100 mm). Short
// ones are measured whole (and remembered); a long one is first judged by
// its words, which are remembered: shaping the whole of it is needed only
// when the sum of its words comes within a millimetre of the width.
bool paragraphFits(const QFontMetricsF &fm, const QString &paragraph, double width)
{
    if (paragraph.size() <= 64)
        return wordAdvance(fm, paragraph) <= width;
    double sum = 0;
    const double space = wordAdvance(fm, QStringLiteral(" "));
    qsizetype from = 0;
    while (from <= paragraph.size()) {
        qsizetype to = paragraph.indexOf(QLatin1Char(' '), from);
        if (to < 0)
            to = paragraph.size();
        sum += wordAdvance(fm, paragraph.mid(from, to - from)) + (to < paragraph.size() ? space : 0);
        from = to + 1;
    }
    constexpr double margin = FontResolver::unitsPerMm;
    if (sum < width - margin)
        return true;
    if (sum > width + margin)
        return false;
    return advance(fm, paragraph) <= width;
}

// Breaks a word wider than the room into pieces that fit, measuring each
// character once: the cost follows the length of the word.
void breakLongWord(const QFontMetricsF &fm, const QString &word, double avail, double tolerance, QStringList *lines,
                   QString *rest)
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
    // Short texts (the lines of most boxes) come back from one letter to the next.
    const QFontMetricsF &fm = metricsFor(look.font);
    return (text.size() <= 64 ? wordAdvance(fm, text) : advance(fm, text)) / FontResolver::unitsPerMm;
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
    const double indent = look.paragraphGap * FontResolver::unitsPerMm;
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
        // The first line of a paragraph has the room left after its indent.
        bool firstLine = true;
        const auto room = [&]() { return firstLine ? avail - indent : avail; };
        const auto finishLine = [&](const QString &line) {
            lines.append(line);
            firstLine = false;
        };
        if (!look.wordWrap || paragraph.isEmpty() || paragraphFits(fm, paragraph, room() + tolerance)) {
            finishLine(paragraph);
            continue;
        }
        const QStringList words = paragraph.split(QLatin1Char(' '));
        const double space = wordAdvance(fm, QStringLiteral(" "));
        QString current;
        double currentWidth = 0;
        bool started = false;
        for (QString word : words) {
            while (true) {
                const double wordWidth = wordAdvance(fm, word);
                const double before = started ? currentWidth + space : 0;
                if (before + wordWidth <= room()) {
                    if (started)
                        current += QLatin1Char(' ');
                    current += word;
                    currentWidth = before + wordWidth;
                    started = true;
                    break;
                }
                // Split at a syllable when the template allows it and a
                // first part fits after what the line already holds.
                if (look.wordBreak) {
                    const int cut = hyphenationPoint(word, [&](const QString &part) {
                        return before + advance(fm, part + QLatin1Char('-')) <= room();
                    });
                    if (cut > 0) {
                        finishLine((started ? current + QLatin1Char(' ') : QString()) + word.left(cut)
                                   + QLatin1Char('-'));
                        current.clear();
                        currentWidth = 0;
                        started = false;
                        word = word.mid(cut);
                        continue;
                    }
                }
                if (started) {
                    finishLine(current);
                    current.clear();
                    currentWidth = 0;
                    started = false;
                    continue; // the word again, on a line of its own
                }
                // A word a little wider than the box is kept whole; a wider
                // one is broken where it must be.
                if (word.isEmpty() || advance(fm, word) <= room() + tolerance) {
                    current = word;
                    currentWidth = wordWidth;
                    started = !word.isEmpty();
                    break;
                }
                // Each character measured once: the cost follows the word's length.
                QStringList pieces;
                breakLongWord(fm, word, room(), tolerance, &pieces, &word);
                for (const QString &piece : std::as_const(pieces))
                    finishLine(piece);
                if (pieces.isEmpty()) {
                    // Its letters one by one fit after all: the word stays whole.
                    current = word;
                    currentWidth = wordWidth;
                    started = true;
                    break;
                }
            }
        }
        if (started)
            finishLine(current);
    }
    if (paragraphEnds) {
        while (paragraphEnds->size() < lines.size())
            paragraphEnds->append(false);
        if (!lines.isEmpty())
            paragraphEnds->last() = true;
    }
    return lines;
}

namespace {

bool isVowel(QChar c)
{
    static const QString vowels = QStringLiteral("aeiouyàáâãèéêìíîòóôõùúûü");
    return vowels.contains(c.toLower());
}

// Consonant pairs that begin a syllable together: "pa-tria", "fi-glio",
// "ba-gno", "ca-sta" (an s goes with what follows).
bool beginsSyllable(const QString &consonants)
{
    const QString c = consonants.toLower();
    if (c.startsWith(QLatin1Char('s')))
        return true;
    if (c.size() != 2)
        return false;
    static const QString stops = QStringLiteral("bcdfgptv");
    if (stops.contains(c.at(0)) && (c.at(1) == QLatin1Char('l') || c.at(1) == QLatin1Char('r')))
        return true;
    static const QStringList pairs = {QStringLiteral("gn"), QStringLiteral("ch"), QStringLiteral("gh"),
                                      QStringLiteral("lh"), QStringLiteral("nh")};
    return pairs.contains(c);
}

} // namespace

QPair<QString, QString> TextLayout::splitToFit(const QString &text, const ReportObject &look, double boxWidth,
                                               double boxHeight)
{
    QList<bool> paragraphEnds;
    const QStringList lines = breakLines(text, look, boxWidth - 2 * look.gapX, &paragraphEnds);
    const QFontMetricsF &fm = metricsFor(look.font);
    const double fontHeight = (fm.ascent() + fm.descent()) / FontResolver::unitsPerMm;
    const double lineHeight = fontHeight + look.lineSpacing;
    qsizetype count = 0;
    while (count < lines.size() && look.gapY + double(count) * lineHeight + fontHeight <= boxHeight + 0.01)
        ++count;
    // Lines of one paragraph join with a space, so that they break again
    // where they broke here; paragraphs keep their line ends.
    const auto join = [&](qsizetype from, qsizetype to) {
        QString out;
        for (qsizetype i = from; i < to; ++i) {
            out += lines.at(i);
            if (i + 1 < to)
                out += paragraphEnds.value(i, true) ? QLatin1Char('\n') : QLatin1Char(' ');
        }
        return out;
    };
    if (count >= lines.size())
        return {text, QString()};
    // What is left is the text from where the shown lines end, as it was
    // written: a word split with a hyphen goes on without it, and the next
    // box breaks it again at its own width.
    qsizetype at = 0;
    const auto separator = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
    };
    for (qsizetype i = 0; i < count; ++i) {
        const QString &line = lines.at(i);
        while (at < text.size() && separator(text.at(at)) && (line.isEmpty() || text.at(at) != line.at(0)))
            ++at;
        for (qsizetype k = 0; k < line.size(); ++k) {
            if (at < text.size() && text.at(at) == line.at(k))
                ++at;
            else if (!(k + 1 == line.size() && line.at(k) == QLatin1Char('-')))
                return {join(0, count), join(count, lines.size())}; // not found as written: the lines as broken
        }
    }
    while (at < text.size() && text.at(at) == QLatin1Char(' '))
        ++at;
    if (at < text.size() && text.at(at) == QLatin1Char('\r'))
        ++at;
    if (at < text.size() && text.at(at) == QLatin1Char('\n'))
        ++at;
    return {join(0, count), text.mid(at)};
}

QList<int> TextLayout::syllableBreaks(const QString &word)
{
    // Between two vowels: one consonant goes with the next vowel, a pair
    // that can begin a syllable too, otherwise the first consonant stays
    // with the vowel before. Vowels together are never split, and each part
    // keeps at least two letters.
    QList<int> points;
    const int n = int(word.size());
    // An elided article ("all'amministrazione") is split after its
    // apostrophe and the word after it by its syllables.
    for (int i = 1; i + 1 < n; ++i) {
        if (word.at(i) == QLatin1Char('\'') || word.at(i) == QChar(0x2019)) {
            QList<int> all = syllableBreaks(word.left(i));
            for (int p : syllableBreaks(word.mid(i + 1)))
                all.append(i + 1 + p);
            return all;
        }
    }
    for (int i = 0; i < n; ++i) {
        if (!word.at(i).isLetter())
            return {}; // figures, codes and compound words are left whole
    }
    int i = 0;
    while (i < n && !isVowel(word.at(i)))
        ++i;
    while (i < n) {
        // i is on a vowel: find the consonants after the vowels here.
        while (i < n && isVowel(word.at(i)))
            ++i;
        const int first = i;
        while (i < n && !isVowel(word.at(i)))
            ++i;
        if (i >= n)
            break; // consonants at the end stay with the last syllable
        const int count = i - first;
        int at = first;
        if (count >= 2 && !beginsSyllable(word.mid(first, count)))
            at = first + 1;
        if (count >= 1 && at >= 2 && n - at >= 2)
            points.append(at);
    }
    return points;
}

int TextLayout::hyphenationPoint(const QString &word, const std::function<bool(const QString &)> &fits)
{
    const QList<int> points = syllableBreaks(word);
    for (qsizetype i = points.size() - 1; i >= 0; --i) {
        if (fits(word.left(points.at(i))))
            return points.at(i);
    }
    return 0;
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
    const auto startsParagraph = [&](int i) { return i == 0 || paragraphEnds.value(i - 1, true); };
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
            line.x = gapX + (startsParagraph(i) ? look.paragraphGap : 0);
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
