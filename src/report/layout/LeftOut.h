#pragma once

#include "report/model/Report.h"

#include <QMap>
#include <QString>

namespace velmora::report {

// What a template holds that this engine reads but does not print or honour:
// objects it does not draw, elements it keeps without reading, attributes
// whose effect it leaves out, and scripts, which are never run. Each kind
// with how many times it occurs, so that nothing is dropped without a word.
class LeftOut {
public:
    static QMap<QString, int> find(const Report &report);
    // One line: "kind (n), kind (n), ...", empty when nothing is left out.
    static QString summary(const QMap<QString, int> &leftOut);
};

} // namespace velmora::report
