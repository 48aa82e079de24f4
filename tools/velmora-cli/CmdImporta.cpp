// velmora-cli importa FOGLIO --archivio Clienti.d [--colonne Campo=B,...] [--prima-riga N] [--azzera]:
// the address-book import of the window, without windows.
#include "CliCommand.h"

#include "addressbook/AddressBook.h"
#include "addressbook/ClientiImport.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

using namespace velmora::addressbook;

namespace {

// Printed when the spreadsheet or the --archivio value is missing.
const char usageText[] =
    "Uso: velmora-cli importa FOGLIO --archivio Clienti.d [--colonne Descrizione=B,Indirizzo=C,...] "
    "[--prima-riga N] [--azzera]\n";

// "Descrizione=B,Indirizzo=C": field names as the boxes fill them (or their labels), ignoring case.
bool parseColumns(const QString &text, QList<ImportColumn> &mapping, QString &error)
{
    // SkipEmptyParts lets doubled or trailing commas through. An empty --colonne gives an empty
    // mapping and true.
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // With no '=', eq is -1 and left(-1) returns the whole part; the check below then rejects
        // it.
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        const QString name = part.left(eq).trimmed();
        // Spaces around both sides are trimmed, so " descrizione = b " gives the name
        // "descrizione" and the letters "b".
        const QString letters = eq < 0 ? QString() : part.mid(eq + 1).trimmed();
        if (eq < 0 || name.isEmpty() || letters.isEmpty()) {
            error = QStringLiteral("Colonna non valida: \"%1\" (atteso Campo=Lettera)").arg(part);
            return false;
        }
        QString field;
        // The import boxes are tried first, matched on either field or label with case ignored. A
        // later match overwrites an earlier one.
        for (const ImportBox &box : ClientiImport::boxes()) {
            if (name.compare(box.field, Qt::CaseInsensitive) == 0 || name.compare(box.label, Qt::CaseInsensitive) == 0)
                field = box.field;
        }
        if (field.isEmpty()) {
            // Only when no box matches are all address-book fields tried by name. Auto-increment
            // fields are never a target.
            const velmora::table::FieldList &fields = AddressBook::clientiFields();
            for (const velmora::table::FieldDef &f : fields) {
                if (name.compare(f.name, Qt::CaseInsensitive) == 0 && f.type != velmora::table::FieldType::AutoInc)
                    field = f.name;
            }
        }
        if (field.isEmpty()) {
            error = QStringLiteral("Campo sconosciuto: \"%1\"").arg(name);
            return false;
        }
        // The resolved field name is stored together with the column letters and the name exactly
        // as typed.
        mapping.append({field, letters, name});
    }
    return true;
}

int runImporta(const QStringList &args, QTextStream &out, QTextStream &err)
{
    velmora::cli::Arguments arguments(
        QStringLiteral("importa"),
        {{QStringLiteral("archivio"), QStringLiteral("la rubrica in cui aggiungere le righe"),
          QStringLiteral("Clienti.d")},
         {QStringLiteral("colonne"), QStringLiteral("la colonna di ogni campo, come Descrizione=B,Indirizzo=C"),
          QStringLiteral("Campo=B,...")},
         {QStringLiteral("prima-riga"), QStringLiteral("la prima riga da aggiungere, da 1 (2 se manca)"),
          QStringLiteral("N")},
         {QStringLiteral("azzera"), QStringLiteral("svuota la rubrica prima di aggiungere")}});
    if (!arguments.parse(args, out, err))
        return arguments.exitCode();
    const QString path = arguments.file();
    const QString archive = arguments.value(QStringLiteral("archivio"));
    const QString columns = arguments.value(QStringLiteral("colonne"));
    const bool emptyFirst = arguments.isSet(QStringLiteral("azzera"));
    // The default first row is 2, so row 1 is not added unless --prima-riga says otherwise.
    int firstRow = 2;
    if (arguments.isSet(QStringLiteral("prima-riga"))) {
        bool ok = false;
        firstRow = arguments.value(QStringLiteral("prima-riga")).toInt(&ok);
        // toInt fails on text such as "x". A value of 0 or below is refused as well.
        if (!ok || firstRow < 1) {
            err << "La prima riga deve essere un numero da 1 in su\n";
            return velmora::cli::WrongUsage;
        }
    }
    if (path.isEmpty() || archive.isEmpty()) {
        err << usageText;
        return velmora::cli::WrongUsage;
    }
    QList<ImportColumn> mapping;
    QString error;
    if (!parseColumns(columns, mapping, error)) {
        err << error << "\n";
        return velmora::cli::WrongUsage;
    }
    const QFileInfo archiveInfo(archive);
    // The archive must carry the address book's file name, case ignored. Its folder is what
    // AddressBook opens.
    if (archiveInfo.fileName().compare(AddressBook::clientiFileName(), Qt::CaseInsensitive) != 0) {
        err << "L'archivio deve essere un file " << AddressBook::clientiFileName() << "\n";
        return velmora::cli::WrongUsage;
    }

    AddressBook data(archiveInfo.absolutePath());
    // The returned TableError tests true on failure, and its message is printed.
    if (const velmora::table::TableError e = data.DataModuleCreate()) {
        err << e.message << "\n";
        return velmora::cli::Failed;
    }

    // Progress is drawn only when stderr is a terminal, so redirected error output gets no
    // carriage-return lines.
    const bool terminal = isatty(fileno(stderr));
    int shown = -1;
    const auto progress = [&](const ImportProgress &p) {
        if (!terminal || p.rowTotal == 0)
            return true;
        // The multiplication is done in qint64 so that row*100 cannot overflow int. For example,
        // row 1234 of 5000 gives 24.
        const int percent = int(qint64(p.row) * 100 / p.rowTotal);
        // A line is written only when the whole percent changes, which means at most 101 writes
        // however many rows there are.
        if (percent != shown) {
            shown = percent;
            err << "\r" << percent << "%" << Qt::flush;
        }
        // The callback never asks to stop, and returns true on every path.
        return true;
    };
    const ClientiImport::FileOutcome outcome =
        ClientiImport::importFile(data, path, mapping, firstRow, emptyFirst, progress);
    if (terminal && shown >= 0)
        err << "\r    \r" << Qt::flush;
    if (!outcome.failure.isEmpty()) {
        err << outcome.failure << "\n";
        return velmora::cli::Failed;
    }
    // backupPath is set when --azzera made a copy before emptying the book.
    if (!outcome.backupPath.isEmpty())
        out << "Copia dell'anagrafica prima dell'azzeramento: " << QDir::toNativeSeparators(outcome.backupPath) << "\n";
    out << ClientiImport::doneMessage(outcome.result.added) << "\n";
    if (!outcome.result.rejected.isEmpty()) {
        out << ClientiImport::rejectedHeading(int(outcome.result.rejected.size())) << "\n";
        for (const ImportRejection &r : outcome.result.rejected)
            out << ClientiImport::rejectionLine(r) << "\n";
    }
    // A save error is reported after the added count and the rejections, so those are still shown
    // when saving failed.
    if (!outcome.writeError.isEmpty()) {
        err << outcome.writeError << "\n";
        return velmora::cli::Failed;
    }
    return velmora::cli::Ok;
}

const bool registered = velmora::cli::registerCommand(
    {QStringLiteral("importa"),
     QStringLiteral("importa FOGLIO --archivio Clienti.d [--colonne Campo=B,...] [--prima-riga N] [--azzera]   "
                    "aggiunge le righe del primo foglio alla rubrica"),
     &runImporta});

} // namespace
