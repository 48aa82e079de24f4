#pragma once

#include <QString>
#include <QStringList>

namespace velmora::report {

// The report engine's error message as the user sees it.
class ReportErrors {
public:
    static QString heading() { return QStringLiteral("Si sono verificati i seguenti errori:"); }
    // The heading followed by one error per line; empty for no errors.
    static QString message(const QStringList &errors);
};

} // namespace velmora::report
