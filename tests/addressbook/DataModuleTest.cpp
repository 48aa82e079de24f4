/*
 * Tests the address book's data module against real Clienti.d files in temporary folders. It
 * covers the field layout, the fill-in done before each store, Codice numbering, reading in the
 * background, conflicts between two desks, the build tool, and how typed text is converted for
 * each field type. Most tests build the folder with makeBook, construct an AddressBook on it and
 * call DataModuleCreate before using clienti(). Both DataModuleCreate and writeAndCommit return a
 * TableError that tests false when nothing went wrong. Rows stored by post or by moving stay in
 * memory until writeAndCommit writes them, so reopening the folder is how each test checks what
 * reached the file.
 */
#include "addressbook/AddressBook.h"
#include "table/FieldText.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using addressbook::AddressBook;
using table::FieldType;

namespace {

// A file that cannot be opened reads as the marker text rather than as empty bytes, so it is never
// mistaken for an empty file.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A program folder holding an address book with entries numbered as given.
void makeBook(const QString &folder, const QList<int> &codes)
{
    // Only field 0 (Codice) and field 2 (Descrizione) are filled; every other field stays a null
    // QVariant. Rows are written in the order given, so {3, 57, 12} lands unsorted in the file.
    table::Table t(QStringLiteral("Clienti"), AddressBook::clientiFields());
    QVector<QByteArray> rows;
    for (int c : codes) {
        QVector<QVariant> v(t.fieldCount());
        v[0] = c;
        v[2] = QStringLiteral("Voce %1").arg(c);
        rows.append(t.encodeRow(v));
    }
    t.setRows(rows);
    // QVERIFY in a void helper returns only from the helper, so a failed write shows up later as a
    // failure in the calling test.
    QVERIFY(!table::SqliteTableFile(QDir(folder).filePath(QStringLiteral("Clienti.d"))).writeAll(t));
}

} // namespace

class DataModuleTest : public QObject {
    Q_OBJECT
private slots:
    void fields_data();
    void fields();
    void beforePost_data();
    void beforePost();
    void numberingAcrossRuns();
    void unwrittenChangesAreGoneAfterRestart();
    void missingFile();
    void readWhileTheWindowComesUp();
    void conflictIsPutToTheClerk_data();
    void conflictIsPutToTheClerk();
    void buildToolNeverTouchesABook();
    void typedTextByFieldType_data();
    void typedTextByFieldType();
};

// Row tags are 1-based field positions, while the index column is 0-based; several labels differ
// from the names, such as Citta shown as "Città" and Attenzione shown as "Contatto".
void DataModuleTest::fields_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("label");
    QTest::newRow("1") << 0 << "Codice" << int(FieldType::AutoInc) << 0 << "Codice";
    QTest::newRow("3") << 2 << "Descrizione" << int(FieldType::String) << 120 << "Descrizione";
    QTest::newRow("5") << 4 << "Citta" << int(FieldType::String) << 25 << "Città";
    QTest::newRow("13") << 12 << "Note" << int(FieldType::Memo) << 0 << "Note";
    QTest::newRow("14") << 13 << "DataInserimento" << int(FieldType::Date) << 0 << "Data Inserimento";
    QTest::newRow("18") << 17 << "Attenzione" << int(FieldType::String) << 40 << "Contatto";
    QTest::newRow("19") << 18 << "DescriSuCC" << int(FieldType::String) << 60 << "Descrizione su C/C";
    QTest::newRow("25") << 24 << "CodSuCC5" << int(FieldType::String) << 3 << "Codice C/C5";
    QTest::newRow("35") << 34 << "NumFabbricati" << int(FieldType::Integer) << 0 << "NumFabbricati";
    QTest::newRow("80") << 79 << "Seleziona" << int(FieldType::Boolean) << 0 << "Seleziona";
    QTest::newRow("81") << 80 << "ImportoEsecutore" << int(FieldType::Float) << 0 << "Importo";
    QTest::newRow("91") << 90 << "Mit_Nazione" << int(FieldType::String) << 50 << "Mit_Nazione";
}

void DataModuleTest::fields()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(int, size);
    QFETCH(QString, label);
    const table::FieldList &f = AddressBook::clientiFields();
    // Every row also checks the total field count of 91.
    QCOMPARE(f.size(), 91);
    QCOMPARE(f.at(index).name, name);
    QCOMPARE(int(f.at(index).type), type);
    QCOMPARE(f.at(index).size, size);
    QCOMPARE(f.at(index).displayLabel(), label);
}

void DataModuleTest::beforePost_data()
{
    QTest::addColumn<QString>("descrizione");
    QTest::addColumn<QVariant>("descriSuCC");
    QTest::addColumn<QString>("expected");
    // Fifty 'a' followed by twenty 'b'. When DescriSuCC is empty it gets the first 60 characters,
    // which are the fifty 'a' and ten 'b'; a value of only spaces counts as filled and is kept.
    const QString seventy = QString(50, u'a') + QString(20, u'b');
    QTest::newRow("empty takes 60 of Descrizione") << seventy << QVariant() << QString(50, u'a') + QString(10, u'b');
    QTest::newRow("filled is kept") << seventy << QVariant(QStringLiteral("Rossi srl")) << "Rossi srl";
    QTest::newRow("spaces are kept") << seventy << QVariant(QStringLiteral("   ")) << "   ";
    QTest::newRow("nothing to take") << "" << QVariant() << "";
}

void DataModuleTest::beforePost()
{
    QFETCH(QString, descrizione);
    QFETCH(QVariant, descriSuCC);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    makeBook(dir.path(), {1});
    AddressBook dm(dir.path());
    QVERIFY(!dm.DataModuleCreate());
    table::Table &c = dm.clienti();

    // "Conferma" on a new entry.
    c.append();
    c.setValue(QStringLiteral("Descrizione"), descrizione);
    c.setValue(QStringLiteral("DescriSuCC"), descriSuCC);
    // post returns true when the row is stored, and the fill-in of DescriSuCC happens during that
    // store.
    QVERIFY(c.post());
    QCOMPARE(c.text(c.fieldIndex(QStringLiteral("DescriSuCC"))), expected);

    // The store made by moving to another entry runs it too.
    c.first();
    c.edit();
    c.setValue(QStringLiteral("Descrizione"), descrizione);
    c.setValue(QStringLiteral("DescriSuCC"), descriSuCC);
    // Moving away from an edited row stores it, and that implicit store must apply the same
    // fill-in as post.
    c.last();
    QCOMPARE(c.rowValue(0, c.fieldIndex(QStringLiteral("DescriSuCC"))).toString(), expected);
}

void DataModuleTest::numberingAcrossRuns()
{
    QTemporaryDir dir;
    makeBook(dir.path(), {3, 57, 12});
    {
        AddressBook dm(dir.path());
        QVERIFY(!dm.DataModuleCreate());
        table::Table &c = dm.clienti();
        // Ascending by Codice after opening.
        QCOMPARE(c.rowValue(2, 0).toInt(), 57);
        c.append();
        c.setValue(QStringLiteral("Descrizione"), QStringLiteral("nuova"));
        QVERIFY(!dm.writeAndCommit());
        // The new number is the highest code plus one: 57 + 1 = 58.
        QCOMPARE(c.value(0).toInt(), 58);
        // duplicate copies the current entry as a new one, and the next write gives it 59.
        QVERIFY(!c.duplicate());
        QVERIFY(!dm.writeAndCommit());
        QCOMPARE(c.value(0).toInt(), 59);
        // The last number, deleted and written, is given again after a restart.
        c.remove();
        QVERIFY(!dm.writeAndCommit());
    }
    AddressBook again(dir.path());
    QVERIFY(!again.DataModuleCreate());
    again.clienti().append();
    QVERIFY(again.clienti().post());
    // The file holds 3, 12, 57 and 58, so after reopening the next number is 58 + 1 = 59, the same
    // number that was deleted.
    QCOMPARE(again.clienti().value(0).toInt(), 59);
}

void DataModuleTest::unwrittenChangesAreGoneAfterRestart()
{
    QTemporaryDir dir;
    makeBook(dir.path(), {1, 2});
    {
        AddressBook dm(dir.path());
        QVERIFY(!dm.DataModuleCreate());
        dm.clienti().edit();
        dm.clienti().setValue(QStringLiteral("Descrizione"), QStringLiteral("cambiata"));
        dm.clienti().next(); // stored in memory only
        // The stored change is visible in memory at row 0, field 2 (Descrizione), even though it
        // was never written.
        QCOMPARE(dm.clienti().rowValue(0, 2).toString(), QStringLiteral("cambiata"));
    }
    AddressBook again(dir.path());
    QVERIFY(!again.DataModuleCreate());
    // No writeAndCommit ran, so the reopened book still has the text makeBook wrote.
    QCOMPARE(again.clienti().rowValue(0, 2).toString(), QStringLiteral("Voce 1"));
}

void DataModuleTest::missingFile()
{
    QTemporaryDir dir;
    AddressBook dm(dir.path());
    const table::TableError e = dm.DataModuleCreate();
    QVERIFY(e.isError());
    // The error message must name the file by its native path, for example with backslashes on
    // Windows.
    QVERIFY2(e.message.contains(QDir::toNativeSeparators(dir.filePath(QStringLiteral("Clienti.d")))),
             qPrintable(e.message));
    // A failed open must not create the file.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Clienti.d"))));
}

void DataModuleTest::readWhileTheWindowComesUp()
{
    QTemporaryDir dir;
    makeBook(dir.path(), {4, 9, 2});
    AddressBook dm(dir.path());
    // The spy is attached before the read starts, so an early readFinished signal cannot be
    // missed.
    QSignalSpy finished(&dm, &AddressBook::readFinished);
    dm.startReading();
    QVERIFY(dm.isReading());
    // The first use waits for the read.
    QCOMPARE(dm.clienti().recordCount(), 3);
    QVERIFY(!dm.isReading());
    // Codes 4, 9, 2 are sorted to 2, 4, 9, so row 2 holds 9.
    QCOMPARE(dm.clienti().rowValue(2, 0).toInt(), 9);
    QCOMPARE(finished.size(), 1);
    // An empty message in readFinished means the read succeeded.
    QCOMPARE(finished.first().first().toString(), QString());
    QTest::qWait(50); // the thread's own end comes later, and changes nothing
    QCOMPARE(finished.size(), 1);

    // A book that cannot be read says so at the end of the read.
    QTemporaryDir empty;
    AddressBook none(empty.path());
    QSignalSpy failed(&none, &AddressBook::readFinished);
    none.startReading();
    QVERIFY(failed.wait(5000));
    QVERIFY(failed.first().first().toString().contains(QStringLiteral("il file non esiste")));
    // After a failed read the table is left closed.
    QVERIFY(!none.clienti().isOpen());
}

void DataModuleTest::conflictIsPutToTheClerk_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("inFile");
    QTest::addColumn<bool>("written");
    // KeepMine writes this desk's text. KeepTheirs leaves the other desk's text but still counts
    // as written. Stop writes nothing and returns an error.
    QTest::newRow("mine stays") << int(AddressBook::ConflictChoice::KeepMine) << "ROSSI MARIO SRL" << true;
    QTest::newRow("theirs stays") << int(AddressBook::ConflictChoice::KeepTheirs) << "ROSSI MARIO SPA" << true;
    QTest::newRow("stopped") << int(AddressBook::ConflictChoice::Stop) << "ROSSI MARIO SPA" << false;
}

// Two desks on one book: an entry both changed is put to the clerk with both versions.
void DataModuleTest::conflictIsPutToTheClerk()
{
    QFETCH(int, choice);
    QFETCH(QString, inFile);
    QFETCH(bool, written);
    QTemporaryDir dir;
    makeBook(dir.path(), {1, 2, 3});
    AddressBook here(dir.path());
    AddressBook there(dir.path());
    QVERIFY(!here.DataModuleCreate());
    QVERIFY(!there.DataModuleCreate());
    const int descrizione = here.clienti().fieldIndex(QStringLiteral("Descrizione"));
    // QVERIFY inside the lambda returns only from the lambda, so a failed locate does not stop the
    // test at this point.
    const auto change = [descrizione](AddressBook &dm, const QString &text) {
        QVERIFY(dm.clienti().locate(QStringLiteral("Codice"), 2));
        dm.clienti().edit();
        dm.clienti().setValue(descrizione, text);
    };
    // The other desk writes first, so this desk's later write finds the entry already changed in
    // the file.
    change(there, QStringLiteral("ROSSI MARIO SPA"));
    QVERIFY(!there.writeAndCommit());

    QStringList asked;
    // The chooser receives the question text, which the test records, and answers with the choice
    // from this data row.
    here.setConflictChooser([&](const QString &question) {
        asked.append(question);
        return AddressBook::ConflictChoice(choice);
    });
    change(here, QStringLiteral("ROSSI MARIO SRL"));
    const table::TableError e = here.writeAndCommit();
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.first().contains(QStringLiteral("L'anagrafica n. 2")), qPrintable(asked.first()));
    // The question lists each differing field with this desk's value first and the other desk's
    // value second.
    QVERIFY2(asked.first().contains(QStringLiteral("Descrizione: «ROSSI MARIO SRL» / «ROSSI MARIO SPA»")),
             qPrintable(asked.first()));
    // !e is true exactly when no error came back, which must match whether the entry was written.
    QCOMPARE(!e, written);
    if (!written)
        QVERIFY2(e.message.contains(QStringLiteral("anche da un'altra postazione (n. 2)")), qPrintable(e.message));
    // When the clerk chooses Stop, the edit stays pending so it can still be written later.
    QCOMPARE(here.hasUnwrittenChanges(), !written);

    // A fresh instance reads the file, showing what was actually stored.
    AddressBook reader(dir.path());
    QVERIFY(!reader.DataModuleCreate());
    QVERIFY(reader.clienti().locate(QStringLiteral("Codice"), 2));
    QCOMPARE(reader.clienti().value(descrizione).toString(), inFile);
    // The other desk sees what was chosen within its next look.
    there.refresh();
    QVERIFY(there.clienti().locate(QStringLiteral("Codice"), 2));
    QCOMPARE(there.clienti().value(descrizione).toString(), inFile);
}

void DataModuleTest::buildToolNeverTouchesABook()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Clienti.d"));
    // VELMORA_MKDB holds the tool's path, and an exit code of 0 means it succeeded; here it
    // creates an empty book.
    QCOMPARE(QProcess::execute(QStringLiteral(VELMORA_MKDB), {path}), 0);
    AddressBook dm(dir.path());
    QVERIFY(!dm.DataModuleCreate());
    QCOMPARE(dm.clienti().recordCount(), 0);
    // A freshly built book has no entries and no number handed out yet.
    QCOMPARE(dm.clienti().lastAutoInc(), 0);
    dm.clienti().append();
    dm.clienti().setValue(QStringLiteral("Descrizione"), QStringLiteral("da tenere"));
    QVERIFY(!dm.writeAndCommit());
    const QByteArray before = readAll(path);
    QCOMPARE(QProcess::execute(QStringLiteral(VELMORA_MKDB), {path}), 0);
    // A second run on the existing file must leave every byte as it was.
    QCOMPARE(readAll(path), before);
}

// Every kind of field of an entry takes typed text through the table's one
// conversion: stored as its type, shown as the address book shows it (floats
// "0.######"), or refused with the table's message naming the field's label.
void DataModuleTest::typedTextByFieldType_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("error");

    // Citta has size 25, so the 30 typed characters are cut to the first 25.
    QTest::newRow("string cut to 25") << "Citta"
                                      << "San Giovanni in Persiceto (BO)" << QVariant("San Giovanni in Persiceto")
                                      << "San Giovanni in Persiceto"
                                      << "";
    QTest::newRow("memo whole") << "Note" << QString(300, u'n') << QVariant(QString(300, u'n')) << QString(300, u'n')
                                << "";
    QTest::newRow("float") << "ImportoEsecutore"
                           << "1234,5" << QVariant(1234.5) << "1234,5"
                           << "";
    // Seven decimals are stored in full but shown rounded to six: 0,1234567 is shown as 0,123457.
    QTest::newRow("float, seven decimals") << "TotaleICI"
                                           << "0,1234567" << QVariant(0.1234567) << "0,123457"
                                           << "";
    QTest::newRow("float, whole") << "ImportoEsecutore"
                                  << "-12" << QVariant(-12.0) << "-12"
                                  << "";
    // The refusal names the label "Importo", not the field name ImportoEsecutore.
    QTest::newRow("float refused") << "ImportoEsecutore"
                                   << "12,3,4" << QVariant() << ""
                                   << "'12,3,4' is not a valid floating point value for field 'Importo'";
    QTest::newRow("integer") << "NumFabbricati"
                             << "7" << QVariant(7) << "7"
                             << "";
    QTest::newRow("integer refused") << "NumFabbricati"
                                     << "7,5" << QVariant() << ""
                                     << "'7,5' is not a valid integer value for field 'NumFabbricati'";
    // "t" is read as true and shown as "True".
    QTest::newRow("boolean") << "VersaAcconto"
                             << "t" << QVariant(true) << "True"
                             << "";
    QTest::newRow("boolean refused") << "Seleziona"
                                     << "sì" << QVariant() << ""
                                     << "'sì' is not a valid boolean value for field 'Seleziona'";
    // A day and month without leading zeros are accepted and shown zero-padded as dd/MM/yyyy.
    QTest::newRow("date") << "DataInserimento"
                          << "3/4/2025" << QVariant(QDate(2025, 4, 3)) << "03/04/2025"
                          << "";
    // 30 February does not exist, so the date is refused.
    QTest::newRow("date refused") << "DataInserimento"
                                  << "30/02/2025" << QVariant() << ""
                                  << "'30/02/2025' is not a valid date";
}

void DataModuleTest::typedTextByFieldType()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);
    QFETCH(QString, error);

    // Saves the default locale so it can be restored afterwards.
    const QLocale before;
    // The Italian locale makes the comma the decimal separator, which the float rows rely on.
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    table::Table book(QStringLiteral("Clienti"), AddressBook::clientiFields());
    book.open();
    const int f = book.fieldIndex(field);
    QVERIFY(f >= 0);

    // The conversion returns either the typed value or an error text; on success the error is the
    // empty string, which matches the rows that expect no error.
    const table::FieldValue read = table::FieldText::system().read(book.field(f), typed);
    QCOMPARE(read.error, error);
    book.append();
    // A refused value is never set, so the new row keeps a null field, which compares equal to the
    // empty QVariant and shows as "".
    if (read.ok())
        book.setValue(f, read.value);
    QVERIFY(book.post());
    QCOMPARE(book.value(f), stored);
    QCOMPARE(book.text(f), shown);
    QLocale::setDefault(before);
}

QTEST_GUILESS_MAIN(DataModuleTest)
#include "DataModuleTest.moc"
