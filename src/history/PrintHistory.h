#pragma once

#include "printing/PrintDocument.h"
#include "printing/PrintSink.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

namespace velmora::letters {
class WorkingSet;
}
namespace velmora::report {
struct ReportPage;
}

namespace velmora::history {

// One print as it went out: when, which document, the template (its file, the
// hash of its content and the content itself, so a reprint uses exactly what
// was printed), the printer and the page set-up of the first report page.
struct PrintEntry {
    qint64 id = 0;
    QDateTime printedAt;
    printing::PrintDocument document = printing::PrintDocument::LetterForm;
    QString templatePath; // empty for the built-in letter layout
    QByteArray templateContent; // empty for the built-in letter layout
    QString templateHash; // SHA-256 of the content, in hex
    QString printer;
    // Page set-up of the first report page, in mm.
    double paperWidth = 0;
    double paperHeight = 0;
    bool landscape = false;
    double leftMargin = 0;
    double rightMargin = 0;
    double topMargin = 0;
    double bottomMargin = 0;
    int letterCount = 0;
    QString firstRecipient; // for the list

    void setTemplate(const QString &path, const QByteArray &content);
    void setPageSetup(const report::ReportPage &page);
    void applyPageSetup(report::ReportPage &page) const;
};

// The letters of the working set, every field by name, as they were printed.
using PrintedLetter = QVector<QVariant>; // in the order of WorkingSet::letterFields()

// The history file: a year of prints by default. Every call returns an Italian
// message on failure and leaves the file as it was.
//
// It is also where every print of the program and of the command line is handed
// (printing::PrintSink): prints to a printer are recorded; prints to a file (PDF)
// only while the clerk asked for it ("registra"). Recording never stops a print:
// a history that cannot be written gives a message the first time only.
class PrintHistory : public printing::PrintSink {
public:
    explicit PrintHistory(const QString &path);
    ~PrintHistory() override;
    PrintHistory(const PrintHistory &) = delete;
    PrintHistory &operator=(const PrintHistory &) = delete;

    static const QString &fileName();
    // The program's data folder, the same for the program and the command line.
    static QString userDataFolder();
    // The stored setting that says how many days of prints are kept.
    static const QString &keepDaysKey();
    static constexpr int kDefaultKeepDays = 365;

    const QString &path() const { return m_path; }
    // Opens (or creates) the file and drops prints older than `keepDays` days.
    QString open(int keepDays = kDefaultKeepDays);
    bool isOpen() const;

    // Records one print with every letter of the set, in order. *id gets the new print's number.
    QString record(PrintEntry entry, const letters::WorkingSet &letters, qint64 *id = nullptr);
    QString record(PrintEntry entry, const QList<PrintedLetter> &letters, qint64 *id = nullptr);

    // Prints, newest first. `search` (when given) keeps the prints with a letter whose
    // recipient or registered number contains it, without regard to case.
    QList<PrintEntry> prints(const QString &search = {}, QString *error = nullptr) const;
    QList<PrintedLetter> letters(qint64 printId, QString *error = nullptr) const;

    // Whether prints to a file are recorded too (off until the clerk asks).
    void setRecordsFilePrints(bool on) { m_recordsFilePrints = on; }
    bool recordsFilePrints() const { return m_recordsFilePrints; }
    // Records a finished print by the rule above. Returns the message to show,
    // empty when recorded, not to be recorded, or already reported.
    QString printed(const printing::PrintJob &job) override;

    // Prints still told apart from the outside world: a file that could not be
    // opened or written is reported once per run.
    bool takeFirstFailure();

    // A template bigger than this is not kept in the history (a reprint then uses the
    // built-in letter layout, as for a template that could not be read).
    static constexpr qint64 kMaxTemplateBytes = 16 * 1024 * 1024;

private:
    struct Connection;
    QString m_path;
    std::unique_ptr<Connection> m_db;
    bool m_failureReported = false;
    bool m_recordsFilePrints = false;
};

} // namespace velmora::history
