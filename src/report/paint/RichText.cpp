/*
 * Turns text with a few HTML tags into placed fragments and draws them. parse walks the string
 * once and treats each known tag as a change of state: counters for bold, italic, underline and
 * strike, a stack for <font>, and one sub/sup shift. Text between tags becomes runs of words,
 * single spaces and line breaks, while unknown tags stay in the text as written. wrap measures
 * those runs and places whole words greedily on lines; layout then keeps the lines that fit the
 * box's height and aligns them, and heightFor sums the same line extents without cutting. Metrics
 * are built afresh on each call here, with no cache.
 */
#include "report/paint/RichText.h"

#include "report/fr3/Fr3Values.h"
#include "report/model/ReportColor.h"
#include "report/model/Units.h"
#include "report/paint/FontResolver.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>

namespace velmora::report {

namespace {

enum class Shift { None, Sub, Sup };

// font is the look before sub/sup; wrap applies shifted() itself, because the rise is measured on
// the full-size font.
struct Run {
    QString text; // one word piece, a single space, or "\n"
    ReportFont font;
    Shift shift = Shift::None;
};

ReportFont shifted(const ReportFont &font, Shift shift)
{
    if (shift == Shift::None)
        return font;
    ReportFont small = font;
    // The height stays at -1 or below: -12 gives lround(-8) = -8, and -1 gives lround(-0.667) =
    // -1.
    small.height = std::min(-1, int(std::lround(font.height * 2.0 / 3.0)));
    return small;
}

QFontMetricsF metrics(const ReportFont &font)
{
    return QFontMetricsF(FontResolver::fontFor(font));
}

QString decodeEntities(QString text)
{
    text.replace(QLatin1String("&nbsp;"), QString(QChar(0xA0)));
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    // &amp; goes last, so "&amp;lt;" becomes the text "&lt;" and not "<".
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

QString attributeOf(const QString &tag, const QString &name)
{
    // The value may be double-quoted, single-quoted or bare up to a space or '>'.
    const QRegularExpression re(QStringLiteral("\\b%1\\s*=\\s*(\"([^\"]*)\"|'([^']*)'|([^\\s>]+))").arg(name),
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(tag);
    if (!m.hasMatch())
        return {};
    // Only the alternative that matched has a start, so an empty quoted value returns an empty
    // string.
    for (int i = 2; i <= 4; ++i)
        if (m.capturedStart(i) >= 0)
            return m.captured(i);
    return {};
}

// The text cut into pieces of one look: words, spaces and line breaks.
QList<Run> parse(const QString &html, const ReportFont &base)
{
    QList<Run> runs;
    // The base font is the bottom of the stack, and a closing </font> never removes it.
    QList<ReportFont> fonts{base};
    int bold = 0, italic = 0, underline = 0, strike = 0;
    Shift shift = Shift::None;
    const auto current = [&] {
        ReportFont f = fonts.last();
        // Bits 1, 2, 4 and 8 are bold, italic, underline and strike; tags can only add them, and
        // higher style bits are kept.
        f.style = (f.style & ~15) | ((bold > 0 || (fonts.last().style & 1)) ? 1 : 0)
            | ((italic > 0 || (fonts.last().style & 2)) ? 2 : 0) | ((underline > 0 || (fonts.last().style & 4)) ? 4 : 0)
            | ((strike > 0 || (fonts.last().style & 8)) ? 8 : 0);
        return f;
    };
    QString pending;
    // Entities are decoded before splitting, so &nbsp; becomes U+00A0 and stays inside its word;
    // "a  b" gives "a", " ", " ", "b", and '\r' is dropped.
    const auto flush = [&] {
        if (pending.isEmpty())
            return;
        const QString text = decodeEntities(pending);
        pending.clear();
        QString word;
        for (const QChar c : text) {
            if (c == u' ' || c == u'\n') {
                if (!word.isEmpty())
                    runs.append({word, current(), shift});
                word.clear();
                runs.append({QString(c), current(), shift});
            } else if (c != u'\r') {
                word += c;
            }
        }
        if (!word.isEmpty())
            runs.append({word, current(), shift});
    };
    qsizetype i = 0;
    while (i < html.size()) {
        const QChar c = html.at(i);
        // A '<' with no '>' after it is plain text.
        const qsizetype close = c == u'<' ? html.indexOf(u'>', i) : -1;
        if (close < 0) {
            pending += c;
            ++i;
            continue;
        }
        const QString tag = html.mid(i + 1, close - i - 1).trimmed();
        // Every '/' is removed, so "/b", "br/" and "br /" all name their tag.
        const QString name = tag.section(QLatin1Char(' '), 0, 0).toLower().remove(QLatin1Char('/'));
        const bool closing = tag.startsWith(QLatin1Char('/'));
        static const QStringList known = {QStringLiteral("b"),   QStringLiteral("i"),      QStringLiteral("u"),
                                          QStringLiteral("s"),   QStringLiteral("strike"), QStringLiteral("sub"),
                                          QStringLiteral("sup"), QStringLiteral("br"),     QStringLiteral("font")};
        if (!known.contains(name)) {
            // Only the '<' is taken; the rest of the tag then passes through the loop as text.
            pending += c; // not a tag of ours: the text as written
            ++i;
            continue;
        }
        // The text before the tag keeps the look it had.
        flush();
        const int step = closing ? -1 : 1;
        if (name == QLatin1String("b")) {
            // Clamped at zero: a stray closing tag does not cancel a later opening one.
            bold = std::max(0, bold + step);
        } else if (name == QLatin1String("i")) {
            italic = std::max(0, italic + step);
        } else if (name == QLatin1String("u")) {
            underline = std::max(0, underline + step);
        } else if (name == QLatin1String("s") || name == QLatin1String("strike")) {
            strike = std::max(0, strike + step);
        } else if (name == QLatin1String("sub")) {
            // Sub and sup do not nest: any closing tag of either returns to no shift.
            shift = closing ? Shift::None : Shift::Sub;
        } else if (name == QLatin1String("sup")) {
            shift = closing ? Shift::None : Shift::Sup;
        } else if (name == QLatin1String("br")) {
            runs.append({QStringLiteral("\n"), current(), shift});
        } else if (name == QLatin1String("font")) {
            if (closing) {
                if (fonts.size() > 1)
                    fonts.removeLast();
            } else {
                ReportFont f = fonts.last();
                const QString color = attributeOf(tag, QStringLiteral("color"));
                if (!color.isEmpty() && QColor::isValidColorName(color))
                    f.color = ReportColor::fromQColor(QColor::fromString(color));
                double size = 0;
                // A size that fails to parse, or is zero or less, leaves the inherited size.
                if (Fr3Values::parseDouble(attributeOf(tag, QStringLiteral("size")), &size) && size > 0)
                    f.setPointSize(size);
                const QString face = attributeOf(tag, QStringLiteral("face"));
                if (!face.isEmpty())
                    f.name = face;
                fonts.append(f);
            }
        }
        i = close + 1;
    }
    flush();
    return runs;
}

// Greedy wrapping: a word (the pieces between spaces) goes on the line if it
// fits, else starts the next one; a word wider than the whole box stays on
// its own line.
QList<QList<RichText::Fragment>> wrap(const QList<Run> &runs, const ReportObject &look, double width)
{
    // One line to start, so text with no runs still yields one empty line.
    QList<QList<RichText::Fragment>> lines(1);
    double x = 0;
    double pendingSpace = 0;
    qsizetype i = 0;
    while (i < runs.size()) {
        const Run &run = runs.at(i);
        if (run.text == QLatin1String("\n")) {
            lines.append(QList<RichText::Fragment>());
            x = 0;
            pendingSpace = 0;
            ++i;
            continue;
        }
        if (run.text == QLatin1String(" ")) {
            // A space at the start of a line is dropped. Other spaces are only added when a word
            // follows, so trailing spaces never count toward the width.
            if (x > 0)
                pendingSpace += metrics(shifted(run.font, run.shift)).horizontalAdvance(QLatin1Char(' '))
                    / FontResolver::unitsPerMm;
            ++i;
            continue;
        }
        // The word: pieces up to the next space or break.
        QList<RichText::Fragment> word;
        double wordWidth = 0;
        // Runs of different looks with no space between them form one word: "<b>Via</b>le" gives
        // fragments "Via" and "le", wrapped together.
        while (i < runs.size() && runs.at(i).text != QLatin1String(" ") && runs.at(i).text != QLatin1String("\n")) {
            RichText::Fragment f;
            f.text = runs.at(i).text;
            f.font = shifted(runs.at(i).font, runs.at(i).shift);
            // The rise comes from the unshifted font: sup is raised by 40% of its ascent and sub
            // lowered by 80% of its descent. The width uses the smaller font.
            const QFontMetricsF fm = metrics(runs.at(i).font);
            f.rise = runs.at(i).shift == Shift::Sup ? fm.ascent() * 0.4 / FontResolver::unitsPerMm
                : runs.at(i).shift == Shift::Sub    ? -fm.descent() * 0.8 / FontResolver::unitsPerMm
                                                    : 0;
            f.width = metrics(f.font).horizontalAdvance(f.text) / FontResolver::unitsPerMm;
            wordWidth += f.width;
            word.append(f);
            ++i;
        }
        // x > 0 keeps the first word on a line even when wider than the box; without wordWrap only
        // breaks start new lines.
        if (look.wordWrap && x > 0 && x + pendingSpace + wordWidth > width + 0.005) {
            lines.append(QList<RichText::Fragment>());
            x = 0;
            pendingSpace = 0;
        }
        x += pendingSpace;
        pendingSpace = 0;
        for (RichText::Fragment &f : word) {
            f.x = x;
            x += f.width;
            lines.last().append(f);
        }
    }
    return lines;
}

double lineExtent(const QList<RichText::Fragment> &line, const ReportFont &base, double *ascent)
{
    // Starting from the base font gives an empty line the base height; a raised fragment extends
    // the ascent and a lowered one the descent.
    QFontMetricsF fm = metrics(base);
    double up = fm.ascent(), down = fm.descent();
    for (const RichText::Fragment &f : line) {
        const QFontMetricsF m = metrics(f.font);
        up = std::max(up, m.ascent() + f.rise * FontResolver::unitsPerMm);
        down = std::max(down, m.descent() - f.rise * FontResolver::unitsPerMm);
    }
    *ascent = up / FontResolver::unitsPerMm;
    return (up + down) / FontResolver::unitsPerMm;
}

} // namespace

bool RichText::applies(const ReportObject &o)
{
    bool value = false;
    // True only when the attribute parses as a boolean and is true.
    return Fr3Values::parseBool(o.attributes.value(QStringLiteral("AllowHTMLTags")), &value) && value;
}

QString RichText::plainText(const QString &html, const ReportFont &base)
{
    QString text;
    // Entities are decoded, known tags removed and each <br> becomes "\n".
    for (const Run &r : parse(html, base))
        text += r.text;
    return text;
}

QList<RichText::Line> RichText::layout(const QString &html, const ReportObject &look, double boxWidth, double boxHeight)
{
    QList<Line> result;
    const double gapX = look.gapX;
    const double gapY = look.gapY;
    const double spacing = look.lineSpacing;
    const QList<QList<Fragment>> lines = wrap(parse(html, look.font), look, boxWidth - 2 * gapX);
    double y = gapY;
    for (const QList<Fragment> &fragments : lines) {
        double ascent = 0;
        const double height = lineExtent(fragments, look.font, &ascent);
        if (!result.isEmpty() && y + height > boxHeight + 0.01)
            break; // only lines that wholly fit, but always the first
        Line line;
        line.fragments = fragments;
        // Fragments hold no trailing spaces, so the width ends at the last word.
        line.width = fragments.isEmpty() ? 0 : fragments.last().x + fragments.last().width;
        line.baseline = y + ascent;
        result.append(line);
        y += height + spacing;
    }
    // Height from the first line's top to the last line's bottom. Two 5 mm lines, spacing 1 and
    // gapY 2 end at y = 14, so used = 14 - 1 - 2 = 11.
    const double used = result.isEmpty() ? 0 : y - spacing - gapY;
    double shiftY = 0;
    if (look.vAlign == ReportObject::VAlign::Center)
        shiftY = (boxHeight - used) / 2 - gapY;
    else if (look.vAlign == ReportObject::VAlign::Bottom)
        shiftY = boxHeight - gapY - used - gapY;
    for (Line &line : result) {
        line.baseline += shiftY;
        double x = gapX;
        if (look.hAlign == ReportObject::HAlign::Center)
            x = (boxWidth - line.width) / 2;
        else if (look.hAlign == ReportObject::HAlign::Right)
            x = boxWidth - gapX - line.width;
        for (Fragment &f : line.fragments)
            f.x += x;
    }
    return result;
}

double RichText::heightFor(const QString &html, const ReportObject &look, double boxWidth)
{
    const QList<QList<Fragment>> lines = wrap(parse(html, look.font), look, boxWidth - 2 * look.gapX);
    // Every line counts here, with none cut by height, so this is layout's used height plus both
    // gaps.
    double height = 2 * look.gapY;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        double ascent = 0;
        height += lineExtent(lines.at(i), look.font, &ascent) + (i > 0 ? look.lineSpacing : 0);
    }
    return height;
}

void RichText::paint(QPainter &p, const QRectF &box, const ReportObject &look, const QString &html)
{
    const QList<Line> lines = layout(html, look, box.width(), box.height());
    p.save();
    p.setClipRect(box, Qt::IntersectClip);
    p.translate(box.topLeft());
    // Drawing happens in units of 1/unitsPerMm mm, the units the resolved fonts are measured in,
    // so every mm position is multiplied back.
    p.scale(1.0 / FontResolver::unitsPerMm, 1.0 / FontResolver::unitsPerMm);
    for (const Line &line : lines) {
        for (const Fragment &f : line.fragments) {
            p.setFont(FontResolver::fontFor(f.font));
            const QColor color = ReportColor::toQColor(f.font.color);
            // A fragment with no valid colour draws black.
            p.setPen(color.isValid() ? color : QColor(Qt::black));
            // y grows downward, so a positive rise is subtracted.
            p.drawText(QPointF(f.x * FontResolver::unitsPerMm, (line.baseline - f.rise) * FontResolver::unitsPerMm),
                       f.text);
        }
    }
    p.restore();
}

} // namespace velmora::report
