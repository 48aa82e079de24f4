/*
 * Makes Italian as used in Italy the default locale for every QLocale built afterwards.
 */
#include "table/ProgramLocale.h"

namespace velmora::table::ProgramLocale {

QLocale italian()
{
    return QLocale(QLocale::Italian, QLocale::Italy);
}

void install()
{
    QLocale::setDefault(italian());
}

} // namespace velmora::table::ProgramLocale
