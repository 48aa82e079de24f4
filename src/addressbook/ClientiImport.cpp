/*
 * Turns the rows of a workbook's first worksheet into new address-book entries. importFile drives
 * the sequence: check the typed column letters, read the sheet (on another thread when there is a
 * progress callback), take the mapping from first-row headings when none is given, copy and empty
 * the book when asked, then run, then writeAndCommit. run resolves each mapping line to a Target
 * and indexes the targets by sheet column. For each row it gathers the cells, converts each one
 * through putCell into one reused TableAppender, and then either stores the entry or records the
 * first value refused. The remaining functions build the Italian messages shown around an import.
 */
#include "addressbook/ClientiImport.h"

#include "addressbook/AddressBook.h"
#include "spreadsheet/ColumnLetters.h"
#include "spreadsheet/ReadError.h"
#include "spreadsheet/WorkbookReader.h"
#include "table/FieldText.h"
#include "table/SqliteTableFile.h"
#include "table/TableAppender.h"

#include <QLocale>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <vector>

namespace velmora::addressbook {

using spreadsheet::Cell;
using spreadsheet::CellType;
using table::FieldDef;
using table::FieldText;
using table::FieldType;

const QList<ImportBox> &ClientiImport::boxes()
{
    // Built once on first use and returned by reference. The label can differ from the field it
    // fills, as "Città" fills Citta.
    static const QList<ImportBox> list = {
        {QStringLiteral("IDCodice"), QStringLiteral("Numero"), QStringLiteral("Numero")},
        {QStringLiteral("IDDescrizione"), QStringLiteral("Descrizione"), QStringLiteral("Descrizione")},
        {QStringLiteral("IDIndirizzo"), QStringLiteral("Indirizzo"), QStringLiteral("Indirizzo")},
        {QStringLiteral("IDCap"), QStringLiteral("Cap"), QStringLiteral("Cap")},
        {QStringLiteral("IDCitta"), QStringLiteral("Città"), QStringLiteral("Citta")},
        {QStringLiteral("IDProvincia"), QStringLiteral("Provincia"), QStringLiteral("Provincia")},
        {QStringLiteral("IDCodiceFiscale"), QStringLiteral("Cod. Fiscale"), QStringLiteral("CodiceFiscale")},
        {QStringLiteral("IDDescrizione1"), QStringLiteral("Descriz. C/C 1"), QStringLiteral("DescriSuCC")},
        {QStringLiteral("IDDescrizione2"), QStringLiteral("Descriz. C/C 2"), QStringLiteral("DescriSuCC1")},
        {QStringLiteral("IDContatto"), QStringLiteral("Contatto"), QStringLiteral("Contatti")},
        {QStringLiteral("IDImporto"), QStringLiteral("Importo"), QStringLiteral("ImportoEsecutore")},
        {QStringLiteral("IDNCivico"), QStringLiteral("N° Civico"), QStringLiteral("NumeroCivico")},
        {QStringLiteral("IDNote"), QStringLiteral("Note"), QStringLiteral("Note")},
    };
    return list;
}

std::optional<spreadsheet::Sheet> ClientiImport::readFirstSheet(const QString &path, QString *message)
{
    spreadsheet::ReadError error;
    std::optional<spreadsheet::Workbook> workbook = spreadsheet::WorkbookReader::open(path, &error);
    if (!workbook) {
        if (message)
            *message = error.message();
        return std::nullopt;
    }
    // Only the first worksheet is used; any later sheets are ignored.
    return workbook->sheet(0);
}

QString ClientiImport::checkColumns(const QList<ImportColumn> &mapping, int columnCount)
{
    for (const ImportColumn &c : mapping) {
        // The letters are trimmed first. Zero is the value this code treats as "not a column".
        const int column = spreadsheet::columnFromLetters(c.letters.trimmed());
        if (column == 0)
            return QStringLiteral("La colonna \"%1\" indicata per \"%2\" non è una lettera di colonna valida.")
                .arg(c.letters, c.source);
        // With columnCount 0 the bound is not checked. importFile uses that before the sheet is
        // read, so letters that are not a column fail without opening the file.
        if (columnCount > 0 && column > columnCount)
            return QStringLiteral("La colonna \"%1\" indicata per \"%2\" è oltre l'ultima colonna del foglio (%3).")
                .arg(c.letters.trimmed().toUpper(), c.source, spreadsheet::lettersFromColumn(columnCount));
    }
    return {};
}

QList<ImportColumn> ClientiImport::columnsByHeading(const spreadsheet::Sheet &sheet, const table::Table &clienti)
{
    QList<ImportColumn> mapping;
    // Only sheet row 0 supplies headings. The callback's column is 0-based and letters are
    // 1-based, hence column + 1.
    sheet.forEachCellInRow(0, [&](int column, const Cell &cell) {
        const QString heading = cell.text().trimmed();
        const int field = heading.isEmpty() ? -1 : clienti.fieldIndex(heading);
        // Blank headings and names that are no field are skipped. The numbering field is skipped
        // too, so the table keeps assigning it.
        if (field < 0 || field == clienti.autoIncField())
            return;
        // The field name comes from the table as spelled there, while the heading as written is
        // kept as the source for messages.
        mapping.append({clienti.field(field).name, spreadsheet::lettersFromColumn(column + 1), heading});
    });
    return mapping;
}

namespace {

// One mapping line resolved against the table and the sheet; run keeps them in the same order as
// cells and texts.
struct Target {
    int field;
    int column; // 0-based
    const FieldDef *def;
    bool isCap;
    int mapping; // its line in the mapping, to name it in a rejection
    bool capitals; // written in capitals, as the entry panel types it (the fiscal code)
};

// The amount rule: "." and "€" go, a leading "," gets a "0", "," is the decimal separator.
bool readAmount(const FieldText &italian, QString text, double &value)
{
    // Example: "€ 1.234,50" loses the euro sign, then its dot (a "," is present), giving
    // "1234,50", read as 1234.5.
    text.remove(QChar(0x20AC));
    text = text.trimmed();
    // A lone "." that cannot be a thousands separator (no ",", not three digits after it)
    // is the decimal point of a sheet written with English separators: 1234.5.
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    // "1234.5" has one dot, no comma and one digit after it, so it becomes "1234,5". "1.234" has
    // three digits after its dot, so the dot goes and it reads as 1234.
    if (dot >= 0 && !text.contains(QLatin1Char(',')) && text.lastIndexOf(QLatin1Char('.')) == dot
        && text.size() - dot - 1 != 3)
        text[dot] = QLatin1Char(',');
    else
        text.remove(QLatin1Char('.'));
    // ",5" becomes "0,5" before the Italian reader sees it.
    if (text.startsWith(QLatin1Char(',')))
        text.prepend(QLatin1Char('0'));
    return italian.readNumber(text, value);
}

bool hasLineBreak(QStringView text)
{
    // Decides whether putCell passes the text as it is or rebuilds it with joinLines or keepLines.
    for (QChar c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            return true;
    }
    return false;
}

// The lines of a cell (a break typed in the cell) for a one-line field: each trimmed,
// joined by one space, empty lines left out.
void joinLines(QStringView text, QString &out)
{
    // The output is overwritten, not appended to.
    out.resize(0);
    qsizetype start = 0;
    // The loop runs up to i == size so that the last line, which has no break after it, is still
    // flushed. The empty line between "\r" and "\n" is dropped. Example: " Via Roma\r\n 5 " gives
    // "Via Roma 5".
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != QLatin1Char('\n') && text[i] != QLatin1Char('\r'))
            continue;
        const QStringView line = text.mid(start, i - start).trimmed();
        if (!line.isEmpty()) {
            if (!out.isEmpty())
                out += QLatin1Char(' ');
            out += line;
        }
        start = i + 1;
    }
}

// The lines of a cell for `Note`: kept, each break as one "\n".
void keepLines(QStringView text, QString &out)
{
    out = text.toString();
    // "\r\n" must be replaced before a lone "\r", or each Windows break would become two "\n".
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// A postcode that lost its leading zeros (a number, or a text of one to four digits as a
// CSV written from a number column holds it) gets them back.
bool isShortPostcode(QStringView text)
{
    // Only 1 to 4 ASCII digits qualify. "184" is padded to "00184", while "1840A" and "" are left
    // as they are.
    if (text.isEmpty() || text.size() > 4)
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString whyRefused(const FieldDef &def)
{
    // For text types the function falls through to the generic reason. putCell returns true for
    // every text field, so in run that reason is never reached.
    switch (def.type) {
    case FieldType::Float:
    case FieldType::Currency:
        return QStringLiteral("non è un importo valido");
    case FieldType::Integer:
    case FieldType::AutoInc:
        return QStringLiteral("non è un numero intero valido");
    case FieldType::Date:
        return QStringLiteral("non è una data valida");
    case FieldType::Boolean:
        return QStringLiteral("non è un valore sì/no valido");
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::Any:
        break;
    }
    return QStringLiteral("il campo non accetta questo valore");
}

// Gives the entry the value a cell holds for a field; false when the field cannot take it.
// `trimmedText` is the trimmed text of a text cell; `scratch` is room for a number's text.
bool putCell(table::TableAppender &entry, const Target &t, const Cell &cell, QStringView trimmedText,
             const FieldText &system, const FieldText &italian, QString &scratch)
{
    const FieldDef &def = *t.def;
    // Capitals apply only to text cells. A number cell in CodiceFiscale takes the general text
    // path below.
    if (def.isText() && t.capitals && cell.type() == CellType::Text) {
        scratch = trimmedText.toString().toUpper();
        entry.setText(t.field, QStringView(scratch));
        return true;
    }
    if (def.isText()) {
        if (cell.isNumber()) {
            const double n = cell.number();
            scratch.resize(0);
            // A whole-number Cap cell from 0 to 99999 is written five digits wide with leading
            // zeros: 184 gives "00184". Other numbers use the system locale's display form of a
            // Float.
            if (t.isCap && cell.type() == CellType::Integer && n >= 0 && n < 100000) {
                scratch = QStringLiteral("%1").arg(qint64(n), 5, 10, QLatin1Char('0'));
            } else {
                // A nameless static definition, used only to pick the number form of the writer.
                static const FieldDef number(QString(), FieldType::Float);
                system.write(number, n, FieldText::Form::Display, scratch);
            }
            entry.setText(t.field, QStringView(scratch)); // copied: scratch is reused
        } else if (cell.type() == CellType::Date) {
            // A date cell put into a text field takes the system locale's date text.
            static const FieldDef date(QString(), FieldType::Date);
            entry.setText(t.field, system.write(date, cell.date()));
        } else if (cell.type() == CellType::Text || cell.type() == CellType::Error) {
            // Error cells arrive here with an empty trimmedText, since run keeps a trimmed view
            // only for text cells.
            if (t.isCap && isShortPostcode(trimmedText)) {
                scratch = QString(5 - trimmedText.size(), QLatin1Char('0'));
                scratch += trimmedText;
                entry.setText(t.field, QStringView(scratch));
            } else if (hasLineBreak(trimmedText)) {
                // Memo fields keep their lines; every other text field gets them joined into one
                // line.
                if (def.type == FieldType::Memo)
                    keepLines(trimmedText, scratch);
                else
                    joinLines(trimmedText, scratch);
                entry.setText(t.field, QStringView(scratch));
            } else if (cell.type() == CellType::Text && trimmedText.size() == cell.text().size()) {
                entry.setText(t.field, cell.text()); // nothing trimmed: the sheet's text is shared
            } else {
                entry.setText(t.field, trimmedText);
            }
        } else {
            // Any other cell type, such as a yes/no cell, gives its display text.
            entry.setText(t.field, cell.displayText());
        }
        // A text field takes every cell type, so a text target never refuses a row.
        return true;
    }
    if (def.type == FieldType::Float || def.type == FieldType::Currency) {
        // Numeric, temporal and yes/no cells give their number directly. Only text goes through
        // the amount rule with Italian separators.
        if (cell.isNumber() || cell.isTemporal() || cell.type() == CellType::Boolean) {
            entry.setNumber(t.field, cell.number());
            return true;
        }
        double n = 0;
        if (!readAmount(italian, trimmedText.toString(), n))
            return false;
        entry.setNumber(t.field, n);
        return true;
    }
    if (def.type == FieldType::Integer && cell.isNumber()) {
        const double n = cell.number();
        // Only whole numbers in qint32 range pass: 3.5 is refused, and so is 3e10.
        if (n != std::floor(n) || n < -2147483648.0 || n > 2147483647.0)
            return false;
        entry.setValue(t.field, qint32(n));
        return true;
    }
    if (def.type == FieldType::Date && cell.isTemporal()) {
        entry.setValue(t.field, cell.date());
        return true;
    }
    if (def.type == FieldType::Boolean && cell.type() == CellType::Boolean) {
        entry.setValue(t.field, cell.boolean());
        return true;
    }
    // Everything else, for example the text "12" for an Integer field or "01/02/2020" for a Date,
    // is read by the system-locale reader from the trimmed text or the cell's display text.
    const table::FieldValue v =
        system.read(def, cell.type() == CellType::Text ? trimmedText.toString() : cell.displayText());
    if (!v.ok())
        return false;
    entry.setValue(t.field, v.value);
    return true;
}

} // namespace

ImportResult ClientiImport::run(table::Table &clienti, const spreadsheet::Sheet &sheet,
                                const QList<ImportColumn> &mapping, int firstRow,
                                const std::function<bool(const ImportProgress &)> &progress)
{
    ImportResult result;
    std::vector<Target> targets;
    // Mapping lines whose field is unknown or whose letters are not a column are left out without
    // a message. The Cap and capitals flags come from a case-insensitive compare with the field
    // name.
    for (int m = 0; m < mapping.size(); ++m) {
        const ImportColumn &c = mapping.at(m);
        const int field = clienti.fieldIndex(c.field);
        const int column = spreadsheet::columnFromLetters(c.letters.trimmed());
        if (field < 0 || column == 0)
            continue;
        targets.push_back(
            {field, column - 1, &clienti.field(field),
             clienti.field(field).name.compare(QLatin1String("Cap"), Qt::CaseInsensitive) == 0, m,
             clienti.field(field).name.compare(QLatin1String("CodiceFiscale"), Qt::CaseInsensitive) == 0});
    }
    // The targets of each sheet column (a column may fill several fields): the first in
    // byColumn, the next ones chained through sameColumn.
    int widest = 0;
    for (const Target &t : targets)
        widest = qMax(widest, t.column + 1);
    std::vector<int> byColumn(size_t(widest), -1);
    std::vector<int> sameColumn(targets.size(), -1);
    // The chains are built from the back, so each column's chain runs in ascending target order.
    // Example: targets 0 and 2 on column index 2 give byColumn[2] = 0, sameColumn[0] = 2 and
    // sameColumn[2] = -1.
    for (int i = int(targets.size()) - 1; i >= 0; --i) {
        sameColumn[size_t(i)] = byColumn[size_t(targets[size_t(i)].column)];
        byColumn[size_t(targets[size_t(i)].column)] = i;
    }

    const FieldText system = FieldText::system();
    // Two readers: the system locale for general values and the Italian one for amounts.
    const FieldText italian{QLocale(QLocale::Italian, QLocale::Italy)};
    // firstRow counts from 1, and anything below 1 is taken as 1. When firstRow lies past the last
    // row, rowTotal is 0 and the loop does not run.
    const int first = qMax(1, firstRow) - 1;
    const int last = sheet.rowCount();
    ImportProgress state;
    state.rowTotal = qMax(0, last - first);

    // These are indexed by target, not by column, so one cell is copied into every target of its
    // column.
    std::vector<Cell> cells(targets.size());
    std::vector<QStringView> texts(targets.size()); // into the cells' own text
    QString scratch;

    // Paired with enableControls after the loop. The loop only leaves through its end or the
    // break, so both paths re-enable the controls.
    clienti.disableControls();
    // One appender serves every row: each row either stores it or clears it.
    table::TableAppender entry(clienti);
    for (int row = first; row < last; ++row) {
        bool any = false;
        // Rows with nothing in them are not read, but they still count towards progress.
        if (!targets.empty() && !sheet.isRowEmpty(row)) {
            // The reset matters for sparse rows: a column missing in this row must read as empty,
            // not keep the previous row's value.
            std::fill(cells.begin(), cells.end(), Cell());
            sheet.forEachCellInRow(row, [&](int column, const Cell &cell) {
                // Columns past the widest target feed no field.
                if (column >= widest)
                    return;
                for (int i = byColumn[size_t(column)]; i >= 0; i = sameColumn[size_t(i)])
                    cells[size_t(i)] = cell;
            });
            for (size_t i = 0; i < cells.size(); ++i) {
                texts[i] = cells[i].type() == CellType::Text ? QStringView(cells[i].text()).trimmed() : QStringView();
                // A text cell that is blank after trimming counts as empty. A row made only of
                // such cells adds nothing and is not rejected.
                const bool empty = cells[i].isEmpty() || (cells[i].type() == CellType::Text && texts[i].isEmpty());
                if (empty)
                    cells[i] = Cell();
                any = any || !empty;
            }
        }
        if (any) {
            size_t refused = cells.size();
            // The loop stops at the first refused value. refused equal to the size means every
            // value was accepted.
            for (size_t i = 0; i < cells.size() && refused == cells.size(); ++i) {
                if (!cells[i].isEmpty() && !putCell(entry, targets[i], cells[i], texts[i], system, italian, scratch))
                    refused = i;
            }
            if (refused < cells.size()) {
                // Discards the partly filled entry so the next row starts clean.
                entry.clear();
                const Target &t = targets[refused];
                const ImportColumn &named = mapping.at(t.mapping);
                const Cell &cell = cells[refused];
                // The field is named by the mapping's source, or by the field name when the source
                // is empty. The row is given from 1, as the sheet shows it.
                result.rejected.append({row + 1, named.source.isEmpty() ? named.field : named.source,
                                        spreadsheet::lettersFromColumn(t.column + 1),
                                        cell.type() == CellType::Text ? texts[refused].toString() : cell.displayText(),
                                        whyRefused(*t.def)});
            } else if (entry.store()) {
                ++result.added;
            } else {
                // A failed store names no field or column, so rejectionLine prints only the
                // reason.
                result.rejected.append({row + 1, QString(), QString(), QString(),
                                        QStringLiteral("l'anagrafica non può essere aggiunta alla rubrica")});
            }
        }
        state.row = row - first + 1;
        state.added = result.added;
        state.errors = int(result.rejected.size());
        // A stop is honoured only when rows remain. A false returned on the last row does not mark
        // the import cancelled. Entries already stored stay in the table.
        if (progress && !progress(state) && row + 1 < last) {
            result.cancelled = true;
            break;
        }
    }
    // Whatever the outcome, the cursor ends on the first entry.
    clienti.first();
    clienti.enableControls();
    return result;
}

ClientiImport::FileOutcome ClientiImport::importFile(AddressBook &data, const QString &path,
                                                     QList<ImportColumn> mapping, int firstRow, bool emptyFirst,
                                                     const std::function<bool(const ImportProgress &)> &progress)
{
    FileOutcome outcome;
    // This first check runs without a sheet bound, so letters that are not columns fail before the
    // file is read.
    outcome.failure = checkColumns(mapping);
    if (!outcome.failure.isEmpty())
        return outcome;
    std::optional<spreadsheet::Sheet> sheet;
    if (progress) {
        // Reading a large workbook takes a while: it runs aside so that whoever shows the
        // progress keeps being called (and can stop before anything changes).
        QString message;
        // path and message are captured by reference; get() below is reached before either goes
        // out of scope.
        auto reading = std::async(std::launch::async, [&path, &message] { return readFirstSheet(path, &message); });
        bool stopped = false;
        while (reading.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
            stopped = !progress(ImportProgress{}) || stopped;
        sheet = reading.get();
        // An empty message means the read succeeded.
        outcome.failure = message;
        // A stop with a sheet in hand returns as cancelled with the book untouched. A stop during
        // a failed read falls through to the failure below.
        if (stopped && sheet) {
            outcome.result.cancelled = true;
            return outcome;
        }
    } else {
        sheet = readFirstSheet(path, &outcome.failure);
    }
    if (!sheet)
        return outcome;
    if (mapping.isEmpty()) {
        mapping = columnsByHeading(*sheet, data.clienti());
        if (mapping.isEmpty()) {
            outcome.failure =
                QStringLiteral("Nessuna colonna indicata e nessuna intestazione nella prima riga del foglio "
                               "corrisponde a un campo dell'anagrafica: non è stato importato nulla.");
            return outcome;
        }
    }
    // The second check compares against the sheet's real column count.
    outcome.failure = checkColumns(mapping, sheet->columnCount());
    if (!outcome.failure.isEmpty())
        return outcome;

    table::Table &clienti = data.clienti();
    // The copy is made only when there is something to lose, so emptying an already empty book
    // keeps the older copy.
    if (emptyFirst && clienti.recordCount() > 0) {
        // Emptying throws away every entry: they go beside the book first, and without that
        // copy nothing is emptied. An empty book leaves the previous copy alone.
        const QString backup = backupPath(data);
        // writeAll's error tests true on failure. Its message comes first, followed by the note
        // that nothing was emptied.
        if (const table::TableError e = table::SqliteTableFile(backup).writeAll(clienti)) {
            outcome.failure = e.message
                + QStringLiteral("\nSenza la copia di sicurezza l'anagrafica non è stata azzerata e non è stato "
                                 "importato nulla.");
            return outcome;
        }
        outcome.backupPath = backup;
    }
    if (emptyFirst)
        clienti.empty();
    // The write follows even a cancelled run or one that added nothing, so entries stored before a
    // stop reach the file. A write failure goes to writeError, not to failure.
    outcome.result = run(clienti, *sheet, mapping, firstRow, progress);
    if (const table::TableError e = data.writeAndCommit())
        outcome.writeError = e.message;
    return outcome;
}

QString ClientiImport::backupPath(const AddressBook &data)
{
    // The copy sits beside the book's file, its name plus ".bak".
    return data.clientiPath() + QStringLiteral(".bak");
}

QString ClientiImport::question(bool emptyFirst, int entries)
{
    QString text = QStringLiteral("Sei sicuro di importare le anagrafiche da file excel?");
    // Without emptying, or with an empty book, only the bare question is asked.
    if (!emptyFirst || entries <= 0)
        return text;
    const QString backup = AddressBook::clientiFileName() + QStringLiteral(".bak");
    if (entries == 1)
        return text
            + QStringLiteral("\n\n\"Azzera anagrafiche\" è selezionato: l'anagrafica ora presente nella rubrica "
                             "sarà cancellata (una copia resta in %1).")
                  .arg(backup);
    // The count uses Italian grouping: 1234 is shown as "1.234".
    return text
        + QStringLiteral("\n\n\"Azzera anagrafiche\" è selezionato: le %1 anagrafiche ora presenti nella "
                         "rubrica saranno cancellate (una copia resta in %2).")
              .arg(QLocale(QLocale::Italian, QLocale::Italy).toString(entries), backup);
}

QString ClientiImport::doneMessage(int added)
{
    return QStringLiteral("Sono stati importati n° ") + QString::number(added) + QStringLiteral(" anagrafiche");
}

QString ClientiImport::rejectionLine(const ImportRejection &r)
{
    QString line = QStringLiteral("Riga %1").arg(r.row);
    // Rejections from a failed store name no field, so neither the field part nor the value is
    // shown for them.
    if (!r.field.isEmpty())
        line += QStringLiteral(", %1 (colonna %2)").arg(r.field, r.column);
    line += QStringLiteral(": ");
    if (!r.field.isEmpty()) {
        // One line per row, and a value long enough to read.
        QString shown;
        // Multi-line values collapse to one line. Past 60 characters the value is cut to 59 plus
        // an ellipsis: a 75-character value shows its first 59.
        joinLines(r.value, shown);
        if (shown.size() > 60)
            shown = shown.left(59) + QChar(0x2026);
        line += QLatin1Char('"') + shown + QStringLiteral("\" ");
    }
    return line + r.reason;
}

QString ClientiImport::rejectedHeading(int count)
{
    return QStringLiteral("Righe non importate: %1").arg(count);
}

} // namespace velmora::addressbook
