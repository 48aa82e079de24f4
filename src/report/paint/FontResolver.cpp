/*
 * Turns template font descriptions into Qt fonts. familyFor maps common Windows family names,
 * compared case-insensitively after trimming, to Liberation families. fontFor builds a font sized
 * in hundredths of a millimetre and caches it per thread by name, height and style.
 */
#include "report/paint/FontResolver.h"

#include "report/model/Units.h"

#include <QHash>

#include <cmath>

namespace velmora::report {

QString FontResolver::familyFor(const QString &templateFontName)
{
    const QString n = templateFontName.trimmed().toLower();
    if (n == QLatin1String("arial") || n == QLatin1String("helvetica") || n == QLatin1String("ms sans serif")
        || n == QLatin1String("tahoma") || n == QLatin1String("verdana") || n == QLatin1String("segoe ui"))
        return QStringLiteral("Liberation Sans");
    if (n == QLatin1String("arial narrow"))
        return QStringLiteral("Liberation Sans Narrow");
    if (n == QLatin1String("times new roman") || n == QLatin1String("times"))
        return QStringLiteral("Liberation Serif");
    if (n == QLatin1String("courier new") || n == QLatin1String("courier") || n == QLatin1String("lucida console"))
        return QStringLiteral("Liberation Mono");
    // Any other name is returned as written, untrimmed and in its original case.
    return templateFontName;
}

QFont FontResolver::fontFor(const ReportFont &font)
{
    // The same few fonts come back for every text box of every page.
    static thread_local QHash<Key, QFont> cache;
    const Key key(font);
    const auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return it.value();
    QFont f(familyFor(font.name));
    // The mm size times 100, rounded, is the pixel size, with a minimum of 1: 3.53 mm becomes 353.
    f.setPixelSize(std::max(1, int(std::lround(Units::pointsToMm(font.pointSize()) * unitsPerMm))));
    f.setBold(font.bold());
    f.setItalic(font.italic());
    f.setUnderline(font.underline());
    f.setStrikeOut(font.strikeOut());
    // Turning hinting off and preferring outlines keeps glyph shapes from depending on the
    // device's resolution.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferOutline);
    cache.insert(key, f);
    return f;
}

} // namespace velmora::report
