/*
 * Runs pdftotext -bbox on a PDF and picks each word element out of its output line by line,
 * numbering pages by the page elements seen so far.
 */
#pragma once

#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QString>

// The words of a PDF with their boxes in points, as pdftotext -bbox gives
// them; pages counted from 1.
struct PdfWord {
    double xMin, yMin, xMax, yMax;
    QString text;
    int page;
};

// 72 points make an inch of 25.4 mm, so 100 pt is about 35.28 mm.
constexpr double ptToMm = 25.4 / 72.0;

inline QList<PdfWord> pdfWords(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // After 60 seconds, or without pdftotext, the output is empty and so is the list.
    p.waitForFinished(60000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<PdfWord> words;
    // Rises on each page element, so first-page words get 1.
    int page = 0;
    for (const QString &line : html.split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("<page ")))
            ++page;
        const auto m = word.match(line);
        if (m.hasMatch())
            words.append({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                          m.captured(4).toDouble(), m.captured(5), page});
    }
    return words;
}
