#pragma once

#include "report/fr3/Fr3Error.h"
#include "report/model/Report.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace velmora::report {

struct Fr3ReadResult {
    Report report;
    QList<Fr3Error> errors;
    bool fileFound = false;

    bool ok() const { return errors.isEmpty(); }
    QStringList errorMessages() const;
};

// Reads a template. A file that is not a readable template gives errors as
// values; whatever was read before the problem is kept in the report, as the
// report engine goes on with what it could read. Scripts are kept, never run.
class Fr3Reader {
public:
    // Limits far beyond any real template; a file past them is refused (or the
    // value left out) with a message naming the limit, so that a hostile file
    // cannot crash the reader or keep the printing busy for minutes.
    static constexpr qint64 maxFileBytes = 16ll * 1024 * 1024; // the largest real ones hold about 1 MB
    static constexpr int maxDepth = 256; // elements inside one another
    static constexpr int maxAttributes = 1000; // on one element; the real ones have at most about 30
    static constexpr int maxTextLength = 100000; // characters in one text box
    static constexpr int maxFormatLength = 1000; // characters in a display format
    static constexpr double minPaperMm = 1;
    static constexpr double maxPaperMm = 5000;
    static constexpr double minMarginMm = -200;
    static constexpr double maxMarginMm = 500;

    // A missing file is no error: the report is empty and fileFound false.
    static Fr3ReadResult readFile(const QString &path);
    static Fr3ReadResult readData(const QByteArray &data);
};

} // namespace velmora::report
