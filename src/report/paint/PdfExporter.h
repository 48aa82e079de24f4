#pragma once

#include "report/layout/PreparedReport.h"

#include <QString>
#include <QTransform>

namespace velmora::report {

// Prepared pages to a PDF file, each page at its own paper size, text kept
// as text. The file is replaced only when the whole document was written.
class PdfExporter {
public:
    // paperMm moves every page on the paper, as a printer's correction does
    // when a PDF is asked to show it; by default the pages stay as laid out.
    static bool write(const PreparedReport &report, const QString &path, QString *error = nullptr,
                      const QTransform &paperMm = QTransform());
};

} // namespace velmora::report
