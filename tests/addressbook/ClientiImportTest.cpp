/*
 * Tests the import of spreadsheet rows into the Clienti table of an address book, both through
 * ClientiImport::run on a sheet built in memory and through importFile on CSV and other
 * spreadsheet files. Each test first calls book(count), which writes count placeholder entries
 * straight to the table file and opens the book. It then imports with a column mapping and a first
 * data row, and checks the added count, the rejected rows, the stored field texts and what reached
 * the file. sheetOf, col and writeCsv supply the input. m_dir is one temporary folder shared by
 * every test of the object, so files left by one test stay for the next unless removed.
 */
#include "addressbook/ClientiImport.h"
#include "addressbook/AddressBook.h"
#include "spreadsheet/SheetBuilder.h"
#include "table/FieldText.h"
#include "table/SqliteTableFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using addressbook::ClientiImport;
using addressbook::ImportColumn;
using addressbook::ImportProgress;
using addressbook::AddressBook;
using spreadsheet::Cell;

namespace {

// Reads a file's whole content so it can be compared before and after an import; a file that
// cannot be opened gives the marker text instead of an empty array, so a missing file never
// compares equal to an empty one.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QString fixture(const QString &name)
{
    // Joins the test data folder, fixed at build time by the VELMORA_TEST_DATA macro, with the
    // spreadsheet fixtures subfolder.
    return QStringLiteral(VELMORA_TEST_DATA "/spreadsheet/") + name;
}

// A sheet from rows of cells; a null QVariant is an empty cell, a double a number cell.
spreadsheet::Sheet sheetOf(const QList<QVariantList> &rows)
{
    spreadsheet::SheetBuilder b(QStringLiteral("Foglio1"));
    // An empty inner list, as in sheetOf({{}, {cell}}), leaves that row blank; the tests use it as
    // a heading row that first row 2 skips.
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            const QVariant &v = rows[r][c];
            // The type is checked first, so a double becomes a number cell; any other valid value,
            // an int included, is written as text, and an invalid QVariant leaves the cell unset.
            if (v.typeId() == QMetaType::Double)
                b.setCell(r, c, Cell::fromNumber(v.toDouble()));
            else if (v.isValid())
                b.setCell(r, c, Cell::fromText(v.toString()));
        }
    }
    return b.build();
}

// Builds a mapping entry whose first and third members are both the field name; italianExcelCsv
// shows that a rejection reports the third member as its field, so here rejections name the table
// field.
ImportColumn col(const QString &field, const QString &letters)
{
    return {field, letters, field};
}

} // namespace

class ClientiImportTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Held by pointer so book() can drop the previous book before deleting its file and opening a
    // new one.
    std::unique_ptr<AddressBook> m_data;

    // A fresh program folder whose address book holds `count` entries.
    AddressBook &book(int count)
    {
        // The old book is released before its file is removed and a new book is made on the same
        // folder.
        m_data.reset();
        // Any Clienti.d left by an earlier test in the shared folder is removed, so each test
        // starts from exactly the count it asks for.
        QDir(m_dir.path()).remove(QStringLiteral("Clienti.d"));
        m_data = std::make_unique<AddressBook>(m_dir.path());
        {
            // The entries are written through a standalone Table with the book's field list,
            // straight to the book's file, before the book itself opens that file.
            table::Table t(QStringLiteral("Clienti"), AddressBook::clientiFields());
            QVector<QByteArray> rows;
            for (int c = 1; c <= count; ++c) {
                QVector<QVariant> v(t.fieldCount());
                // Field 0 gets 1..count and field 2 the text Voce n; emptyingKeepsACopy reads
                // these texts back as Descrizione from the backup.
                v[0] = c;
                v[2] = QStringLiteral("Voce %1").arg(c);
                rows.append(t.encodeRow(v));
            }
            t.setRows(rows);
            // Setting the counter to count makes imported entries continue from count+1: with
            // book(10) and three rows, appendAndEmpty expects codes 11 to 13.
            t.setLastAutoInc(count);
            // A true result from writeAll here, or from DataModuleCreate below, counts as failure
            // and stops the whole run, because no test can go on without its book.
            if (table::SqliteTableFile(m_data->clientiPath()).writeAll(t))
                qFatal("cannot write the book");
        }
        if (m_data->DataModuleCreate())
            qFatal("cannot open the book");
        return *m_data;
    }

    // Writes the bytes as they are into the shared folder, replacing any file of that name, and
    // returns the path for importFile.
    QString writeCsv(const QString &name, const QByteArray &content)
    {
        const QString path = QDir(m_dir.path()).filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return path;
    }

private slots:
    void onlyDescrizione()
    {
        AddressBook &data = book(0);
        const QString longText = QString(80, QLatin1Char('x'));
        const auto sheet = sheetOf({{QStringLiteral("Nome")}, {QStringLiteral("  Rossi Mario ")}, {longText}});
        const auto r =
            ClientiImport::run(data.clienti(), sheet, {col(QStringLiteral("Descrizione"), QStringLiteral("A"))}, 2);
        QCOMPARE(r.added, 2);
        table::Table &t = data.clienti();
        t.moveTo(0);
        // With first row 2 the heading Nome is skipped; the cell's surrounding spaces are trimmed,
        // and the same text is expected in DescriSuCC, while Indirizzo, not mapped, stays empty.
        QCOMPARE(t.text(t.fieldIndex(QStringLiteral("Descrizione"))), QStringLiteral("Rossi Mario"));
        QCOMPARE(t.text(t.fieldIndex(QStringLiteral("DescriSuCC"))), QStringLiteral("Rossi Mario"));
        QVERIFY(t.text(t.fieldIndex(QStringLiteral("Indirizzo"))).isEmpty());
        t.moveTo(1);
        QCOMPARE(t.text(t.fieldIndex(QStringLiteral("Descrizione"))), longText);
        // The 80-character text is stored whole in Descrizione, but only its first 60 characters
        // reach DescriSuCC.
        QCOMPARE(t.text(t.fieldIndex(QStringLiteral("DescriSuCC"))), longText.left(60));
    }

    // Three rows with empty rows between, into a book of 10 (and emptied first), via a file.
    void appendAndEmpty_data()
    {
        QTest::addColumn<bool>("emptyFirst");
        QTest::newRow("append") << false;
        QTest::newRow("Azzera") << true;
    }
    void appendAndEmpty()
    {
        QFETCH(bool, emptyFirst);
        AddressBook &data = book(10);
        // Rows are: heading, Uno, a row holding only the separator, a row of spaces, Due, a blank
        // line, and Tre with an empty address; the three empty-looking rows are skipped, so 3 are
        // added.
        const QString path = writeCsv(QStringLiteral("tre.csv"), "Nome;Via\nUno;Via A\n;\n  ;  \nDue;Via B\n\nTre;\n");
        // The lower-case letters a and b are accepted as columns A and B.
        const auto o = ClientiImport::importFile(data, path,
                                                 {col(QStringLiteral("Descrizione"), QStringLiteral("a")),
                                                  col(QStringLiteral("Indirizzo"), QStringLiteral("b"))},
                                                 2, emptyFirst);
        QVERIFY(o.failure.isEmpty());
        QCOMPARE(o.result.added, 3);
        QCOMPARE(ClientiImport::doneMessage(o.result.added), QStringLiteral("Sono stati importati n° 3 anagrafiche"));
        // A second book opened on the same folder reads the file, so these checks prove the import
        // was written to disk and not only kept in memory.
        AddressBook reopened(m_dir.path());
        QVERIFY(!reopened.DataModuleCreate());
        table::Table &t = reopened.clienti();
        // With Azzera only the 3 new entries remain; appending gives 10 + 3.
        QCOMPARE(t.recordCount(), emptyFirst ? 3 : 13);
        t.last();
        QCOMPARE(t.text(t.fieldIndex(QStringLiteral("Descrizione"))), QStringLiteral("Tre"));
        // Codes restart at 1 after emptying and continue from 11 when appending, so the last code
        // is 3 or 13.
        QCOMPARE(t.value(QStringLiteral("Codice")).toInt(), emptyFirst ? 3 : 13);
        // recordCount() - 3 is the first imported entry: index 0 after emptying, index 10
        // otherwise.
        t.moveTo(t.recordCount() - 3);
        QCOMPARE(t.value(QStringLiteral("Codice")).toInt(), emptyFirst ? 1 : 11);
        QCOMPARE(t.text(t.fieldIndex(QStringLiteral("Indirizzo"))), QStringLiteral("Via A"));
        // The book that was passed in is left with its first record current after the import.
        QCOMPARE(data.clienti().recNo(), 0);
    }

    void amounts_data()
    {
        QTest::addColumn<QVariant>("cell");
        QTest::addColumn<double>("amount");
        // Amounts in local style: a dot for thousands and a comma for decimals, so 1.234,50 is
        // 1234.5 and ,5 is 0.5; a leading euro sign, with or without a space, is ignored.
        QTest::newRow("1.234,50") << QVariant(QStringLiteral("1.234,50")) << 1234.5;
        QTest::newRow(",5") << QVariant(QStringLiteral(",5")) << 0.5;
        QTest::newRow("€12") << QVariant(QStringLiteral("€12")) << 12.0;
        QTest::newRow("€ 1.000") << QVariant(QStringLiteral("€ 1.000")) << 1000.0;
        // Here the single dot is expected as the decimal point, while in € 1.000 above it is
        // expected as the thousands mark.
        QTest::newRow("1234.5") << QVariant(QStringLiteral("1234.5")) << 1234.5;
        // A number cell keeps its value unchanged.
        QTest::newRow("number") << QVariant(7.25) << 7.25;
    }
    void amounts()
    {
        QFETCH(QVariant, cell);
        QFETCH(double, amount);
        AddressBook &data = book(0);
        // sheetOf({{}, {cell}}) gives an empty first row and the cell in A2, the only row read
        // from first row 2.
        const auto r = ClientiImport::run(data.clienti(), sheetOf({{}, {cell}}),
                                          {col(QStringLiteral("ImportoEsecutore"), QStringLiteral("A"))}, 2);
        QCOMPARE(r.added, 1);
        data.clienti().first();
        QCOMPARE(data.clienti().value(QStringLiteral("ImportoEsecutore")).toDouble(), amount);
    }

    // The amount dieci cannot be read, so that whole row is dropped and recorded as rejected,
    // while the rows before and after it are still added.
    void badAmountDropsItsRow()
    {
        AddressBook &data = book(0);
        const auto sheet = sheetOf({{},
                                    {QStringLiteral("A"), QStringLiteral("10")},
                                    {QStringLiteral("B"), QStringLiteral("dieci")},
                                    {QStringLiteral("C"), QStringLiteral("3,5")}});
        const auto r = ClientiImport::run(data.clienti(), sheet,
                                          {col(QStringLiteral("Descrizione"), QStringLiteral("A")),
                                           col(QStringLiteral("ImportoEsecutore"), QStringLiteral("B"))},
                                          2);
        QCOMPARE(r.added, 2);
        QCOMPARE(r.rejected.size(), 1);
        // The row number counts sheet rows from 1 with the heading included, so the bad row is row
        // 3.
        QCOMPARE(r.rejected.first().row, 3);
        QCOMPARE(ClientiImport::rejectionLine(r.rejected.first()),
                 QStringLiteral("Riga 3, ImportoEsecutore (colonna B): \"dieci\" non è un importo valido"));
        data.clienti().last();
        QCOMPARE(data.clienti().text(data.clienti().fieldIndex(QStringLiteral("Descrizione"))), QStringLiteral("C"));
        // The rejected row uses up no code: C, the second row added, gets code 2.
        QCOMPARE(data.clienti().value(QStringLiteral("Codice")).toInt(), 2);
    }

    void numberCellsIntoText()
    {
        AddressBook &data = book(0);
        // Number cells mapped to text fields: 118 into Cap is padded to five digits, 12.5 into
        // Descrizione gets the table's float text, and 42 into NumeroCivico loses its decimal
        // part.
        const auto sheet = sheetOf({{}, {118.0, 12.5, 42.0}, {100000.0, 1.0, 3.0}});
        const auto r = ClientiImport::run(data.clienti(), sheet,
                                          {col(QStringLiteral("Cap"), QStringLiteral("A")),
                                           col(QStringLiteral("Descrizione"), QStringLiteral("B")),
                                           col(QStringLiteral("NumeroCivico"), QStringLiteral("C"))},
                                          2);
        QCOMPARE(r.added, 2);
        table::Table &t = data.clienti();
        t.first();
        QCOMPARE(t.text(t.fieldIndex(QStringLiteral("Cap"))), QStringLiteral("00118"));
        // The expected text comes from the same FieldText formatter used for a Float field, so the
        // check does not rely on a number format written by hand.
        QCOMPARE(t.text(t.fieldIndex(QStringLiteral("Descrizione"))),
                 table::FieldText::system().write(table::FieldDef({}, table::FieldType::Float), 12.5));
        QCOMPARE(t.text(t.fieldIndex(QStringLiteral("NumeroCivico"))), QStringLiteral("42"));
        t.next();
        QCOMPARE(t.text(t.fieldIndex(QStringLiteral("Cap"))), QStringLiteral("10000")); // cut to the field's 5
    }

    // What a text field receives from a text cell: a short postcode gets its zeros back
    // whatever the sheet's format; a cell of several lines is one line, except in Note; a
    // fiscal code is in capitals.
    void textCells_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("cell");
        QTest::addColumn<QString>("stored");
        // Cap digits shorter than five get leading zeros after trimming: 184 becomes 00184 and
        // 6121 becomes 06121.
        QTest::newRow("Cap text 184") << "Cap" << QVariant(QStringLiteral("184")) << "00184";
        QTest::newRow("Cap text 6121") << "Cap" << QVariant(QStringLiteral("6121")) << "06121";
        QTest::newRow("Cap text with spaces") << "Cap" << QVariant(QStringLiteral(" 184 ")) << "00184";
        QTest::newRow("Cap number 40") << "Cap" << QVariant(40.0) << "00040";
        QTest::newRow("Cap of five digits") << "Cap" << QVariant(QStringLiteral("00184")) << "00184";
        // Padding applies only when the trimmed text is all digits, so 184A and -184 are stored as
        // typed.
        QTest::newRow("Cap not all digits") << "Cap" << QVariant(QStringLiteral("184A")) << "184A";
        QTest::newRow("Cap with a sign") << "Cap" << QVariant(QStringLiteral("-184")) << "-184";
        // Only Cap is padded: 12 into NumeroCivico stays 12.
        QTest::newRow("short digits elsewhere") << "NumeroCivico" << QVariant(QStringLiteral("12")) << "12";
        QTest::newRow("one-line field, LF")
            << "Indirizzo" << QVariant(QStringLiteral("Via Roma 1\nScala B")) << "Via Roma 1 Scala B";
        // The line breaks, the blank line and the spaces around them collapse into single spaces,
        // and the space at the end of the first line is not left doubled.
        QTest::newRow("one-line field, CRLF and blank line")
            << "Descrizione" << QVariant(QStringLiteral("Rossi Mario \r\n\r\n  e figli")) << "Rossi Mario e figli";
        QTest::newRow("Note keeps LF") << "Note" << QVariant(QStringLiteral("Citofono 3\nsecondo piano"))
                                       << "Citofono 3\nsecondo piano";
        // Note keeps its line break, but a CRLF is stored as a lone LF.
        QTest::newRow("Note, CRLF as LF")
            << "Note" << QVariant(QStringLiteral("Citofono 3\r\nsecondo piano")) << "Citofono 3\nsecondo piano";
        // A fiscal code in capitals, as the entry panel types it.
        QTest::newRow("fiscal code in small letters")
            << "CodiceFiscale" << QVariant(QStringLiteral(" rssmra80a01h501u ")) << "RSSMRA80A01H501U";
        QTest::newRow("other text keeps its case")
            << "Descrizione" << QVariant(QStringLiteral("Rossi srl")) << "Rossi srl";
    }
    void textCells()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, cell);
        QFETCH(QString, stored);
        AddressBook &data = book(0);
        // Each row of data gets a fresh empty book and maps the single cell in A2 to that row's
        // field.
        const auto r = ClientiImport::run(data.clienti(), sheetOf({{}, {cell}}), {col(field, QStringLiteral("A"))}, 2);
        QCOMPARE(r.added, 1);
        table::Table &t = data.clienti();
        t.first();
        QCOMPARE(t.text(t.fieldIndex(field)), stored);
    }

    // A CSV saved by Excel in Italy (see make_excel_csv.py): numeric postcodes lose their zeros
    // there, the rows of other formats keep them; the import gives five digits either way. The
    // row with an unreadable amount is left out with its reason.
    void italianExcelCsv()
    {
        AddressBook &data = book(0);
        const QString csv = QStringLiteral(VELMORA_TEST_DATA "/addressbook/clienti-excel-it.csv");
        // The third members here differ from the field names, as Città and Importo, and the
        // rejection below reports Importo rather than ImportoEsecutore.
        const QList<ImportColumn> mapping{
            {QStringLiteral("Descrizione"), QStringLiteral("A"), QStringLiteral("Descrizione")},
            {QStringLiteral("Indirizzo"), QStringLiteral("B"), QStringLiteral("Indirizzo")},
            {QStringLiteral("Cap"), QStringLiteral("C"), QStringLiteral("Cap")},
            {QStringLiteral("Citta"), QStringLiteral("D"), QStringLiteral("Città")},
            {QStringLiteral("Provincia"), QStringLiteral("E"), QStringLiteral("Provincia")},
            {QStringLiteral("ImportoEsecutore"), QStringLiteral("F"), QStringLiteral("Importo")},
            {QStringLiteral("Note"), QStringLiteral("G"), QStringLiteral("Note")},
        };
        // Appends without emptying, reading from the second row of the file.
        const auto o = ClientiImport::importFile(data, csv, mapping, 2, false);
        QVERIFY2(o.failure.isEmpty(), qPrintable(o.failure));
        QCOMPARE(o.result.added, 4);
        QCOMPARE(o.result.rejected.size(), 1);
        const addressbook::ImportRejection &rejected = o.result.rejected.first();
        // The rejected row is row 4 of the file, counting the heading as row 1.
        QCOMPARE(rejected.row, 4);
        QCOMPARE(rejected.field, QStringLiteral("Importo"));
        QCOMPARE(rejected.column, QStringLiteral("F"));
        QCOMPARE(rejected.value, QStringLiteral("dieci"));
        QCOMPARE(ClientiImport::rejectionLine(rejected),
                 QStringLiteral("Riga 4, Importo (colonna F): \"dieci\" non è un importo valido"));

        // The values are read back from a reopened book, so they are what was written to the file.
        AddressBook reopened(m_dir.path());
        QVERIFY(!reopened.DataModuleCreate());
        table::Table &t = reopened.clienti();
        QStringList rows;
        for (int i = 0; i < t.recordCount(); ++i) {
            t.moveTo(i);
            QStringList values;
            for (const char *name :
                 {"Descrizione", "Indirizzo", "Cap", "Citta", "Provincia", "ImportoEsecutore", "Note"})
                values << t.value(QLatin1String(name)).toString();
            rows << values.join(QLatin1Char('|'));
        }
        // In every row Cap has five digits and the amounts are plain numbers; a Note of two lines
        // keeps its LF, and quotes and an ampersand inside the text are kept.
        QCOMPARE(rows,
                 QStringList({
                     "Mario Rossi|Via Appia Nuova 12|00184|Roma|RM|1234.5|",
                     "Lucia Bianchi|Corso Garibaldi 5 Scala B|06121|Perugia|PG|250|Citofono 3\nsecondo piano",
                     "Società Rossi & C.|Via \"Nuova\" 3|47100|Forlì|FC|12|",
                     "Bruno Gialli|Via Roma 1|00040|Ariccia|RM|0.5|",
                 }));
    }

    // "Azzera anagrafiche" writes the book beside itself before emptying it; the last copy is kept.
    void emptyingKeepsACopy()
    {
        AddressBook &data = book(5);
        const QString backup = QDir(m_dir.path()).filePath(QStringLiteral("Clienti.d.bak"));
        // The shared folder may hold a copy from an earlier test; removing it means the checks
        // below see only what this test writes.
        QFile::remove(backup);
        // The copy's path is known before any import: the book's folder plus Clienti.d.bak.
        QCOMPARE(ClientiImport::backupPath(data), backup);
        const QString csv = writeCsv(QStringLiteral("due.csv"), "Nome\nUno\nDue\n");
        const QList<ImportColumn> m{col(QStringLiteral("Descrizione"), QStringLiteral("A"))};
        auto o = ClientiImport::importFile(data, csv, m, 2, true);
        QVERIFY(o.failure.isEmpty());
        QCOMPARE(o.backupPath, backup);
        QCOMPARE(data.clienti().recordCount(), 2);
        // Reads a table file into a standalone Table and lists its Descrizione values; a true
        // result from read counts as failure and gives one marker entry, so the comparison shows
        // the failure.
        const auto entriesIn = [](const QString &path) {
            table::Table t(QStringLiteral("Clienti"), AddressBook::clientiFields());
            if (table::SqliteTableFile(path).read(t))
                return QStringList{QStringLiteral("<unreadable>")};
            QStringList names;
            for (int i = 0; i < t.recordCount(); ++i) {
                t.moveTo(i);
                names << t.value(QStringLiteral("Descrizione")).toString();
            }
            return names;
        };
        // The copy holds the five entries the book had before it was emptied.
        QCOMPARE(entriesIn(backup), QStringList({"Voce 1", "Voce 2", "Voce 3", "Voce 4", "Voce 5"}));

        // The next emptying replaces the copy; without emptying the copy is left alone.
        o = ClientiImport::importFile(data, csv, m, 2, true);
        // The second emptying writes the book as it then was, Uno and Due, over the old copy.
        QCOMPARE(entriesIn(backup), QStringList({"Uno", "Due"}));
        o = ClientiImport::importFile(data, csv, m, 2, false);
        // Without emptying no copy is made: backupPath is empty, the 2 + 2 entries remain, and the
        // copy still holds Uno and Due.
        QVERIFY(o.backupPath.isEmpty());
        QCOMPARE(data.clienti().recordCount(), 4);
        QCOMPARE(entriesIn(backup), QStringList({"Uno", "Due"}));
    }

    // No copy, no emptying: the book and its file stay as they were, and the message says why.
    void failedCopyEmptiesNothing()
    {
        AddressBook &data = book(5);
        const QByteArray before = readAll(data.clientiPath());
        const QString backup = ClientiImport::backupPath(data);
        QFile::remove(backup);
        QVERIFY(QDir().mkdir(backup)); // a folder where the copy should go
        const QString csv = writeCsv(QStringLiteral("uno.csv"), "Nome\nUno\n");
        const auto o =
            ClientiImport::importFile(data, csv, {col(QStringLiteral("Descrizione"), QStringLiteral("A"))}, 2, true);
        // The folder is removed before the checks, so a failing check cannot leave it in the
        // shared folder for later tests.
        QVERIFY(QDir().rmdir(backup));
        // The message names the copy's file and says the book was not emptied; no row is added and
        // the file's bytes stay the same.
        QVERIFY2(o.failure.contains(QStringLiteral("Clienti.d.bak")), qPrintable(o.failure));
        QVERIFY2(o.failure.contains(QStringLiteral("non è stata azzerata")), qPrintable(o.failure));
        QCOMPARE(o.result.added, 0);
        QCOMPARE(data.clienti().recordCount(), 5);
        QCOMPARE(readAll(data.clientiPath()), before);
    }

    void question_data()
    {
        QTest::addColumn<bool>("emptyFirst");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("text");
        const QString plain = QStringLiteral("Sei sicuro di importare le anagrafiche da file excel?");
        QTest::newRow("not ticked") << false << 10 << plain;
        // With Azzera ticked but an empty book there is nothing to delete, so only the plain
        // question is asked.
        QTest::newRow("ticked, empty book") << true << 0 << plain;
        // With a single entry the added sentence uses the singular.
        QTest::newRow("ticked, one entry") << true << 1
                                           << plain
                + "\n\n\"Azzera anagrafiche\" è selezionato: l'anagrafica ora presente nella rubrica sarà "
                  "cancellata (una copia resta in Clienti.d.bak).";
        // The count uses a dot for thousands, so 29996 reads 29.996, and the sentence uses the
        // plural.
        QTest::newRow("ticked, 29996 entries") << true << 29996
                                               << plain
                + "\n\n\"Azzera anagrafiche\" è selezionato: le 29.996 anagrafiche ora presenti nella rubrica "
                  "saranno cancellate (una copia resta in Clienti.d.bak).";
    }
    void question()
    {
        QFETCH(bool, emptyFirst);
        QFETCH(int, entries);
        QFETCH(QString, text);
        QCOMPARE(ClientiImport::question(emptyFirst, entries), text);
    }

    void byHeading()
    {
        AddressBook &data = book(0);
        // Headings are matched to fields ignoring case and surrounding spaces: DESCRIZIONE and
        // citta match, and Altro names no field.
        const auto sheet = sheetOf({{QStringLiteral("DESCRIZIONE"), QStringLiteral("Altro"), QStringLiteral(" citta "),
                                     QStringLiteral("codice")},
                                    {QStringLiteral("Bianchi"), QStringLiteral("x"), QStringLiteral("Roma"), 99.0}});
        const auto mapping = ClientiImport::columnsByHeading(sheet, data.clienti());
        // Only two columns are mapped; codice is not, because the entry's code is 1 from the
        // counter, not the 99 in the sheet.
        QCOMPARE(mapping.size(), 2);
        const auto r = ClientiImport::run(data.clienti(), sheet, mapping, 2);
        QCOMPARE(r.added, 1);
        table::Table &t = data.clienti();
        t.first();
        QCOMPARE(t.text(t.fieldIndex(QStringLiteral("Descrizione"))), QStringLiteral("Bianchi"));
        QCOMPARE(t.text(t.fieldIndex(QStringLiteral("Citta"))), QStringLiteral("Roma"));
        QCOMPARE(t.value(QStringLiteral("Codice")).toInt(), 1);
    }

    void noHeadingNamesAField()
    {
        AddressBook &data = book(3);
        const QByteArray before = readAll(data.clientiPath());
        const QString path = writeCsv(QStringLiteral("intestazioni.csv"), "Nome;Via\nUno;Via A\n");
        // An empty mapping with Azzera ticked, where neither Nome nor Via names a field: the
        // import is refused before anything is emptied, so 3 entries and the same file bytes
        // remain.
        const auto o = ClientiImport::importFile(data, path, {}, 2, true);
        QVERIFY(o.failure.startsWith(QStringLiteral("Nessuna colonna indicata")));
        QCOMPARE(data.clienti().recordCount(), 3);
        QCOMPARE(readAll(data.clientiPath()), before);
    }

    void firstRowIsRespected()
    {
        AddressBook &data = book(0);
        const auto sheet = sheetOf({{QStringLiteral("Nome")}, {QStringLiteral("Uno")}, {QStringLiteral("Due")}});
        const QList<ImportColumn> m{col(QStringLiteral("Descrizione"), QStringLiteral("A"))};
        // First row 1 reads the heading as data too and adds 3; first row 3 skips both the heading
        // and Uno and adds 1. Both runs add to the same book.
        QCOMPARE(ClientiImport::run(data.clienti(), sheet, m, 1).added, 3);
        QCOMPARE(ClientiImport::run(data.clienti(), sheet, m, 3).added, 1);
    }

    void cancelKeepsWhatWasAdded()
    {
        AddressBook &data = book(0);
        // One blank heading row followed by the ten rows R0 to R9.
        QList<QVariantList> rows{{}};
        for (int i = 0; i < 10; ++i)
            rows.append({QStringLiteral("R%1").arg(i)});
        const auto r =
            ClientiImport::run(data.clienti(), sheetOf(rows), {col(QStringLiteral("Descrizione"), QStringLiteral("A"))},
                               2, [](const ImportProgress &p) { return p.added < 4; });
        QVERIFY(r.cancelled);
        QCOMPARE(r.added, 4);
        QCOMPARE(data.clienti().recordCount(), 4);
    }

    void badColumnsAreRefused_data()
    {
        QTest::addColumn<QString>("letters");
        QTest::addColumn<QString>("message");
        // B1 mixes a digit into the letters; d, read as D, is past the two columns of the sheet,
        // and the message names the last column, B.
        QTest::newRow("not letters") << "B1"
                                     << "non è una lettera di colonna valida";
        QTest::newRow("past the last") << "d"
                                       << "è oltre l'ultima colonna del foglio (B)";
    }
    void badColumnsAreRefused()
    {
        QFETCH(QString, letters);
        QFETCH(QString, message);
        AddressBook &data = book(2);
        const QByteArray before = readAll(data.clientiPath());
        const QString path = writeCsv(QStringLiteral("due.csv"), "a;b\nx;y\n");
        // Azzera is ticked, so the unchanged count and bytes below also show that a refused column
        // stops the run before the book is emptied.
        const auto o = ClientiImport::importFile(
            data, path, {{QStringLiteral("Indirizzo"), letters, QStringLiteral("Indirizzo")}}, 2, true);
        QVERIFY2(o.failure.contains(message), qPrintable(o.failure));
        QVERIFY(o.failure.contains(QStringLiteral("\"Indirizzo\"")));
        QCOMPARE(data.clienti().recordCount(), 2);
        QCOMPARE(readAll(data.clientiPath()), before);
    }

    // A missing or damaged file with Azzera ticked leaves the book and its file exactly as they were.
    void unreadableFileChangesNothing_data()
    {
        QTest::addColumn<QString>("path");
        // damaged.xls is a fixture the import cannot read; nonesiste.xls is a path with no file.
        QTest::newRow("damaged") << fixture(QStringLiteral("damaged.xls"));
        QTest::newRow("missing") << fixture(QStringLiteral("nonesiste.xls"));
    }
    void unreadableFileChangesNothing()
    {
        QFETCH(QString, path);
        AddressBook &data = book(5);
        const QByteArray before = readAll(data.clientiPath());
        const auto o =
            ClientiImport::importFile(data, path, {col(QStringLiteral("Descrizione"), QStringLiteral("A"))}, 2, true);
        // Both cases give the same start of message, and even with Azzera ticked the book keeps
        // its 5 entries and its file bytes.
        QVERIFY(o.failure.startsWith(QStringLiteral("Impossibile leggere il file")));
        QCOMPARE(o.result.added, 0);
        QCOMPARE(data.clienti().recordCount(), 5);
        QCOMPARE(readAll(data.clientiPath()), before);
    }

    void sameSheetInEveryFormat()
    {
        QStringList reference;
        for (const QString &ext :
             {QStringLiteral("xls"), QStringLiteral("xlsx"), QStringLiteral("ods"), QStringLiteral("csv")}) {
            // book(0) inside the loop gives each format its own empty book.
            AddressBook &data = book(0);
            const auto o = ClientiImport::importFile(data, fixture(QStringLiteral("same.") + ext),
                                                     {col(QStringLiteral("Descrizione"), QStringLiteral("A")),
                                                      col(QStringLiteral("Citta"), QStringLiteral("B")),
                                                      col(QStringLiteral("Cap"), QStringLiteral("C")),
                                                      col(QStringLiteral("ImportoEsecutore"), QStringLiteral("D"))},
                                                     2, false);
            QVERIFY2(o.failure.isEmpty(), qPrintable(o.failure));
            QStringList entries;
            table::Table &t = data.clienti();
            for (int i = 0; i < t.recordCount(); ++i) {
                t.moveTo(i);
                QStringList values;
                // The text of every field, Codice included, is joined per entry, so a difference
                // between formats in any field shows up.
                for (int f = 0; f < t.fieldCount(); ++f)
                    values << t.text(f);
                entries << values.join(QLatin1Char('|'));
            }
            QCOMPARE(entries.size(), 3);
            // The first format read, xls, becomes the reference that the others must match.
            if (reference.isEmpty())
                reference = entries;
            QCOMPARE(entries, reference);
        }
        // The reference must hold real values, with Cap padded to 04100, so four results that
        // match but are all empty or wrong cannot pass.
        QVERIFY(reference.first().contains(QStringLiteral("|Mario Rossi|")));
        QVERIFY(reference.first().contains(QStringLiteral("|04100|")));
    }
};

// Runs the tests without a GUI application, since none of them opens a window.
QTEST_GUILESS_MAIN(ClientiImportTest)
#include "ClientiImportTest.moc"
