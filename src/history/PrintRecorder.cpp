/*
 * A static front over one installed PrintHistory, with its own switch for file prints kept in
 * file-scope variables shared by every caller. recordPrint builds a PrintEntry from the held
 * layout, reads the template file when it can, and hands the letters to PrintHistory::record. With
 * no history installed, or for a file print while the switch is off, nothing is recorded, and a
 * failure gives a message only the first time.
 */
#include "history/PrintRecorder.h"

#include "history/PrintHistory.h"

#include <QFile>

namespace velmora::history {

namespace {
PrintHistory *g_history = nullptr;
bool g_recordFilePrints = false;
// A template bigger than this is not kept whole in the history (its hash still is).
constexpr qint64 kMaxTemplateBytes = 16 * 1024 * 1024;
} // namespace

void PrintRecorder::install(PrintHistory *history)
{
    g_history = history;
}

PrintHistory *PrintRecorder::history()
{
    return g_history;
}

void PrintRecorder::setRecordFilePrints(bool on)
{
    g_recordFilePrints = on;
}

bool PrintRecorder::recordsFilePrints()
{
    return g_recordFilePrints;
}

QString PrintRecorder::recordPrint(const printing::HeldReport &held, printing::PrintDocument document,
                                   const QString &printer, bool toFile, const letters::Raccomanda &letters)
{
    if (!g_history || (toFile && !g_recordFilePrints))
        return {};
    PrintEntry entry;
    entry.document = document;
    entry.printer = printer;
    QByteArray content;
    if (!held.fileName().isEmpty()) {
        QFile file(held.fileName());
        // A file that cannot be opened, or is over the cap, leaves content empty, so the entry
        // keeps only the path.
        if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxTemplateBytes)
            content = file.readAll();
    }
    entry.setTemplate(held.fileName(), content);
    if (const report::ReportPage *page = held.report().page(1))
        entry.setPageSetup(*page);
    const QString error = g_history->record(entry, letters);
    if (error.isEmpty() || !g_history->takeFirstFailure())
        return {};
    return error;
}

} // namespace velmora::history
