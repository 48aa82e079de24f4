#pragma once

#include "report/fr3/Fr3Error.h"
#include "report/model/Report.h"

#include <QByteArray>
#include <QString>

namespace velmora::report {

// Writes a report as a template file. Every attribute and element that was
// read and is not modelled goes back unchanged and in its place; modelled
// values that did not change keep the text they were read with.
class Fr3Writer {
public:
    static QByteArray toData(const Report &report);
    // Atomic: the old file stays whole if the write fails. Returns false and
    // sets *error (Italian) on failure.
    static bool writeFile(const Report &report, const QString &path, Fr3Error *error = nullptr);
};

} // namespace velmora::report
