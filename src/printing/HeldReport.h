#pragma once

#include "report/model/Report.h"

#include <QString>
#include <QStringList>

namespace velmora::printing {

// The main window's report object: the one layout it holds at a time. At
// start it holds the built-in letter layout; a template load replaces it,
// also when the file is missing (the report is then empty). Orientation and
// margins set by a print stay on it for the next one.
class HeldReport {
public:
    HeldReport();

    report::Report &report() { return m_report; }
    const report::Report &report() const { return m_report; }
    // The file the layout was read from; empty for the built-in layout and
    // after a load whose file was missing.
    QString fileName() const { return m_report.fileName; }
    // The template a load looked for and did not find, until a load finds its file.
    QString missingFile() const { return m_missingFile; }
    // What the reader could not take from the template held; empty when it was
    // read whole (and for the built-in layout).
    QStringList readErrors() const { return m_readErrors; }

    // Discards everything held, then reads the template when the file
    // exists. Returns whether it existed; what the reader could not take is
    // added to *errors (the layout keeps what was read).
    bool load(const QString &path, QStringList *errors = nullptr);
    // Back to the built-in letter layout.
    void reset();

private:
    report::Report m_report;
    QString m_missingFile;
    QStringList m_readErrors;
};

} // namespace velmora::printing
