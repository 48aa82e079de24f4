#pragma once

#include <QString>

namespace velmora::report {

// One problem found in a template file: Italian message, 1-based line and
// column (0 when the problem is not tied to a place in the file).
struct Fr3Error {
    QString message;
    qint64 line = 0;
    qint64 column = 0;

    // "message (riga L, colonna C)"
    QString toString() const;
};

} // namespace velmora::report
