#pragma once

#include "report/model/ReportFont.h"

#include <QFont>
#include <QHashFunctions>
#include <QString>

namespace velmora::report {

// Template fonts as Qt fonts. The Windows fonts templates name are mapped to
// their metric-compatible Liberation fonts, so text wraps as it did where the
// template was made. Fonts are sized in hundredths of a millimetre: text is
// measured and drawn at that scale whatever the device, so screen, PDF and
// printer break lines in the same places.
class FontResolver {
public:
    static constexpr double unitsPerMm = 100.0;

    static QString familyFor(const QString &templateFontName);
    // Pixel size = the em size in 1/100 mm.
    static QFont fontFor(const ReportFont &font);

    // What tells template fonts apart for measuring and drawing: colour and
    // character set do not change the shapes.
    struct Key {
        QString name;
        int height = 0;
        int style = 0;
        explicit Key(const ReportFont &font)
            : name(font.name)
            , height(font.height)
            , style(font.style)
        {
        }
        bool operator==(const Key &o) const { return height == o.height && style == o.style && name == o.name; }
    };
};

inline size_t qHash(const FontResolver::Key &key, size_t seed = 0)
{
    return qHashMulti(seed, key.name, key.height, key.style);
}

} // namespace velmora::report
