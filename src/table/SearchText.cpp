#include "table/SearchText.h"

#include "table/Cp1252.h"

#include <array>

namespace velmora::table {

namespace {

bool isApostrophe(char16_t c)
{
    return c == u'\'' || c == u'`' || c == 0x00B4 || c == 0x2019;
}

bool isVowel(QChar c)
{
    return c == u'a' || c == u'e' || c == u'i' || c == u'o' || c == u'u';
}

// An apostrophe that stands for the accent of the letter before it: after a
// vowel, at the end of a word.
bool standsForAccent(const QString &out, bool nextIsLetter)
{
    return !out.isEmpty() && isVowel(out.back()) && !nextIsLetter;
}

void appendSlow(QString &out, QStringView text)
{
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_KD);
    for (QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
            || category == QChar::Mark_Enclosing)
            continue;
        out.append(c.toLower());
    }
}

// The folded form of every character up to U+00FF (the text the program's
// files mostly hold), worked out once.
const std::array<QString, 256> &latinFold()
{
    static const std::array<QString, 256> table = [] {
        std::array<QString, 256> t;
        for (char16_t c = 0; c < 256; ++c)
            appendSlow(t[c], QStringView(&c, 1));
        return t;
    }();
    return table;
}

} // namespace

QString SearchText::fold(QStringView text)
{
    const std::array<QString, 256> &latin = latinFold();
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const char16_t c = text.at(i).unicode();
        if (isApostrophe(c)) {
            ++i;
            if (!standsForAccent(out, i < n && text.at(i).isLetter()))
                out.append(QChar(c));
            continue;
        }
        if (c < 256) {
            out.append(latin[c]);
            ++i;
            continue;
        }
        // A run of other characters, decomposed together so that a letter
        // written with a separate accent loses it.
        qsizetype end = i + 1;
        while (end < n && text.at(end).unicode() >= 256 && !isApostrophe(text.at(end).unicode()))
            ++end;
        appendSlow(out, text.sliced(i, end - i));
        i = end;
    }
    return out;
}

namespace {

void put(QString &out, char c)
{
    out.append(QLatin1Char(c));
}

void put(QByteArray &out, char c)
{
    out.append(c);
}

// The fold of plain ASCII, byte by byte, appended to a QString or a QByteArray.
template <typename Text>
void appendAsciiFolded(Text &out, QByteArrayView ascii)
{
    const qsizetype n = ascii.size();
    char previous = 0; // the last character appended from this text
    for (qsizetype i = 0; i < n; ++i) {
        char c = ascii.at(i);
        if (c == '\'' || c == '`') {
            const char next = i + 1 < n ? ascii.at(i + 1) : 0;
            const bool nextIsLetter = (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z');
            if (!nextIsLetter && isVowel(QLatin1Char(previous)))
                continue;
        } else if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
        put(out, c);
        previous = c;
    }
}

} // namespace

void SearchText::appendFolded(QString &out, QByteArrayView utf8)
{
    if (Cp1252::isAscii(utf8))
        appendAsciiFolded(out, utf8);
    else
        out.append(fold(QString::fromUtf8(utf8)));
}

QByteArray SearchText::foldUtf8(QByteArrayView utf8)
{
    if (!Cp1252::isAscii(utf8))
        return fold(QString::fromUtf8(utf8)).toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    appendAsciiFolded(out, utf8);
    return out;
}

} // namespace velmora::table
