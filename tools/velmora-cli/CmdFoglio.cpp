// velmora-cli foglio FILE [--foglio N]: shows a sheet as the address-book import sees it.
#include "CliCommand.h"

#include "spreadsheet/WorkbookReader.h"

using namespace velmora::spreadsheet;

namespace {

QString escapeField(QString text)
{
    // One line per row, one tab between cells: line breaks and tabs inside a cell are shown escaped.
    text.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return text;
}

int runFoglio(const QStringList &args, QTextStream &out, QTextStream &err)
{
    velmora::cli::Arguments arguments(
        QStringLiteral("foglio"),
        {{QStringLiteral("foglio"), QStringLiteral("il foglio da mostrare, da 1 (il primo se manca)"),
          QStringLiteral("N")}});
    if (!arguments.parse(args, out, err))
        return arguments.exitCode();
    const QString path = arguments.file();
    const QString sheetArg = arguments.value(QStringLiteral("foglio"));
    if (path.isEmpty()) {
        err << "Uso: velmora-cli foglio FILE [--foglio N]\n";
        return velmora::cli::WrongUsage;
    }

    ReadError error;
    const std::optional<Workbook> workbook = WorkbookReader::open(path, &error);
    if (!workbook) {
        err << error.message() << "\n";
        // A file that cannot be opened has the system's reason in the message already, a
        // refused size its limit and lost values their sheet and cell.
        if (!error.detail().isEmpty() && !error.message().contains(error.detail()))
            err << "Dettaglio: " << error.detail() << "\n";
        return velmora::cli::Failed;
    }

    int index = 0;
    if (!sheetArg.isEmpty()) {
        bool isNumber = false;
        const int number = sheetArg.toInt(&isNumber);
        if (!isNumber || number < 1 || number > workbook->sheetCount()) {
            err << "Foglio " << sheetArg << " inesistente: il file ha " << workbook->sheetCount()
                << (workbook->sheetCount() == 1 ? " foglio\n" : " fogli\n");
            return velmora::cli::Failed;
        }
        index = number - 1;
    }

    // Driven by the cells present, never by the sheet's size: a row runs to its
    // last cell, so one far-off cell costs one line of tabs, not the whole
    // rectangle before it.
    const Sheet sheet = workbook->sheet(index);
    QString line;
    for (int row = 0; row < sheet.rowCount(); ++row) {
        line.truncate(0);
        int column = 0;
        sheet.forEachCellInRow(row, [&](int cellColumn, const Cell &cell) {
            for (; column < cellColumn; ++column)
                line += QLatin1Char('\t');
            line += escapeField(cell.displayText());
        });
        out << line << "\n";
    }
    return velmora::cli::Ok;
}

const bool registered = velmora::cli::registerCommand(
    {QStringLiteral("foglio"),
     QStringLiteral("foglio FILE [--foglio N]   mostra un foglio di calcolo come testo separato da tabulazioni"),
     &runFoglio});

} // namespace
