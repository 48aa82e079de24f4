#pragma once

#include "spreadsheet/Sheet.h"
#include "table/Table.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace velmora::addressbook {

class AddressBook;

// One column box of the import panel: its object name, its label and the field it fills.
struct ImportBox {
    QString objectName; // e.g. "IDDescrizione"
    QString label; // e.g. "Descrizione"
    QString field; // e.g. "Descrizione"
};

// One line of the mapping: the field, the column letters (as typed), and who named them
// (the box's label or the command-line word), for messages.
struct ImportColumn {
    QString field;
    QString letters;
    QString source;
};

// Where an import is in the sheet, for a progress window.
struct ImportProgress {
    int row = 0; // sheet rows done, counted from the first row read
    int rowTotal = 0; // sheet rows to read
    int added = 0;
    int errors = 0;
};

// A sheet row the import left out, and why: the first of its values that its field could
// not take.
struct ImportRejection {
    int row = 0; // sheet row, from 1
    QString field; // as the mapping names it (the box's label, the command word, the heading)
    QString column; // the column's letters, "B"
    QString value; // the cell as it reads
    QString reason; // Italian, "non è un importo valido"
};

struct ImportResult {
    int added = 0;
    QList<ImportRejection> rejected; // in the order of the sheet
    bool cancelled = false;
};

// Adds the rows of a worksheet to the address book, one new entry per non-empty row, each
// packed straight into the table's stored form (the before-store rule and the numbering
// apply as to any stored entry).
class ClientiImport {
public:
    // The thirteen boxes, in the order the import takes them.
    static const QList<ImportBox> &boxes();

    // Reads the first worksheet of a workbook of any format the reader knows. On failure
    // the message says why, in Italian, and nothing is returned.
    static std::optional<spreadsheet::Sheet> readFirstSheet(const QString &path, QString *message);

    // An Italian message naming the first column whose letters are not a column, or name a
    // column past the sheet's last (columnCount, 0 = do not check); empty when all are good.
    static QString checkColumns(const QList<ImportColumn> &mapping, int columnCount = 0);

    // With an empty mapping, the columns whose heading in the sheet's first row is the name
    // of a field (ignoring case); the numbering field is left to the table.
    static QList<ImportColumn> columnsByHeading(const spreadsheet::Sheet &sheet, const table::Table &clienti);

    // Appends and stores one entry per non-empty row from `firstRow` (from 1) to the last.
    // `progress` hears every row; returning false stops before the next row. A row whose
    // value a field cannot take is dropped and listed with the reason.
    // The value a field receives: a text cell loses its outer spaces; a one-line field takes
    // the lines of a cell joined by one space, `Note` keeps them (as "\n"); a `Cap` of one
    // to four digits, text or number, gets its leading zeros back (184 gives 00184). The mapping must have passed
    // checkColumns. Bound controls are held back while it runs; the first entry is current at the end.
    static ImportResult run(table::Table &clienti, const spreadsheet::Sheet &sheet, const QList<ImportColumn> &mapping,
                            int firstRow, const std::function<bool(const ImportProgress &)> &progress = {});

    // The whole import of a file into the data module's address book: read the first sheet,
    // check the columns (by heading when the mapping is empty), empty the book when asked,
    // add the rows, then write and commit. Before the book is emptied its entries are
    // written to "Clienti.d.bak" beside it (the previous copy replaced); when that copy
    // cannot be made nothing is emptied or imported. When the file cannot be read, a column
    // is refused or the copy fails, `failure` says why and the book and its file are untouched. With a progress
    // callback the file is read aside, the callback hearing an empty progress meanwhile; a stop
    // asked while reading ends the import with nothing changed (cancelled, no write).
    struct FileOutcome {
        QString failure;
        ImportResult result;
        QString backupPath; // where the emptied book was copied, when it was
        QString writeError; // the import went through but the file could not be written
    };
    static FileOutcome importFile(AddressBook &data, const QString &path, QList<ImportColumn> mapping, int firstRow,
                                  bool emptyFirst, const std::function<bool(const ImportProgress &)> &progress = {});

    // "Clienti.d.bak" in the book's folder: the entries as they were before the last import
    // that emptied the book.
    static QString backupPath(const AddressBook &data);

    // The question before an import. With "Azzera anagrafiche" ticked and `entries` in the
    // book it says they will be deleted and where their copy stays.
    static QString question(bool emptyFirst, int entries);

    // "Sono stati importati n° N anagrafiche"
    static QString doneMessage(int added);
    // "Riga 3, Importo (colonna B): "dieci" non è un importo valido"
    static QString rejectionLine(const ImportRejection &rejection);
    // The heading of the list of rows left out: "Righe non importate: 2"
    static QString rejectedHeading(int count);
};

} // namespace velmora::addressbook
