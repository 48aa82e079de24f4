/*
 * Tests batch letter creation on plain tables, with no window involved. A SelectionCopy is built
 * from an address-book table, ticks and grid filters are set on the copy, and batch::createLetters
 * turns the ticked rows into letters in a WorkingSet. init makes a fresh book, working set and
 * copy for each case, and cleanup deletes them in reverse order. The helper create passes the
 * three members to createLetters, and tick changes one entry's tick in the copy only. The filter
 * cases check the expression built from grid filter cells and that TableFilter::parse accepts it.
 */
#include "batch/BatchFixture.h"

#include "batch/BatchCreation.h"
#include "batch/GridFilter.h"
#include "batch/SelectionCopy.h"
#include "letters/WorkingSet.h"

#include <QSignalSpy>
#include <QTest>

using namespace velmora;
using batch::SelectionCopy;
using batchfixture::person;

// The selection copy and the creation pass, without a window.
class BatchCreationTest : public QObject {
    Q_OBJECT

    table::Table *m_book = nullptr;
    letters::WorkingSet *m_letters = nullptr;
    SelectionCopy *m_copy = nullptr;

    // Collects the Destinatario of each letter in row order, giving the order in which the letters
    // were made.
    QStringList recipients() const
    {
        QStringList out;
        for (int r = 0; r < m_letters->recordCount(); ++r)
            out.append(m_letters->rowValue(r, m_letters->fieldIndex(QStringLiteral("Destinatario"))).toString());
        return out;
    }
    // A default-constructed BatchOptions stands for the options left untouched.
    int create(const batch::BatchOptions &options = {})
    {
        return batch::createLetters(*m_book, *m_copy, *m_letters, options);
    }
    // QVERIFY inside this void helper returns only from the helper, so the calling case goes on
    // after a failed locate; the edit touches the copy, never the book.
    void tick(const QString &name, bool on)
    {
        table::Table &t = m_copy->table();
        QVERIFY(t.locate(QStringLiteral("Descrizione"), name));
        t.edit();
        t.setValue(SelectionCopy::tickField(), on);
        QVERIFY(t.post());
    }

private slots:
    void init()
    {
        // The book uses the address book's real field list, so the copy and the letter mapping see
        // the real columns.
        m_book = new table::Table(QStringLiteral("Clienti"), addressbook::AddressBook::clientiFields());
        m_letters = new letters::WorkingSet;
        m_letters->open();
        m_copy = new SelectionCopy;
    }
    void cleanup()
    {
        delete m_copy;
        delete m_letters;
        delete m_book;
    }

    void copyHasEveryEntryWithTheTickRenamedAndNeverWritesBack()
    {
        batchfixture::fillBook(*m_book,
                               {person(QStringLiteral("Bianchi"), {}, true), person(QStringLiteral("Verdi")),
                                person(QStringLiteral("Neri"), {}, false)});
        m_book->setOrder(QStringLiteral("Descrizione"));
        // Under the Descrizione order (Bianchi, Neri, Verdi), row 1 is Neri; it is made current to
        // show that building the copy leaves it in place.
        m_book->moveTo(1); // Neri
        QList<int> reports;
        m_copy->build(*m_book, [&](int p) { reports.append(p); });
        // With three entries, progress is reported after each one: 1/3 gives 33, 2/3 gives 67 and
        // 3/3 gives 100, rounded.
        QCOMPARE(reports, (QList<int>{33, 67, 100})); // after every entry when there are fewer than 100

        const table::Table &c = m_copy->table();
        QVERIFY(c.isOpen());
        QCOMPARE(c.fieldCount(), m_book->fieldCount());
        // The tick column is renamed in the copy: Seleziona disappears and tickField takes its
        // index.
        QCOMPARE(c.fieldIndex(QStringLiteral("Seleziona")), -1);
        QCOMPARE(c.fieldIndex(SelectionCopy::tickField()), m_book->fieldIndex(QStringLiteral("Seleziona")));
        QVERIFY(!c.isFiltered());
        // The copy carries the start filter text but is not yet filtered.
        QCOMPARE(c.filter(), SelectionCopy::startFilter());
        // The book's current order, each entry's Codice, the stored ticks (never set reads as false).
        QCOMPARE(c.rowValue(0, c.fieldIndex(QStringLiteral("Descrizione"))).toString(), QStringLiteral("Bianchi"));
        QCOMPARE(c.rowValue(2, c.fieldIndex(QStringLiteral("Codice"))).toInt(), 2);
        // Bianchi was stored as ticked, Neri as unticked and Verdi never set, so only row 0 reads
        // true.
        QCOMPARE(QList<bool>({m_copy->isTicked(0), m_copy->isTicked(1), m_copy->isTicked(2)}),
                 (QList<bool>{true, false, false}));
        QCOMPARE(m_book->value(QStringLiteral("Descrizione")).toString(), QStringLiteral("Neri"));

        const QVector<QByteArray> before = m_book->rows();
        // Ticking every shown row changes only the copy, as the next two checks show.
        m_copy->setTickOnShown(true);
        QCOMPARE(m_book->rows(), before); // the book is only read
        QVERIFY(!m_book->hasUncommittedChanges());
        m_copy->close();
        m_copy->build(*m_book);
        // After close and rebuild, the tick that setTickOnShown put on row 2 is gone, because
        // build reads the ticks from the book.
        QVERIFY(!m_copy->isTicked(2)); // a new copy starts from the stored values
        QVERIFY(m_copy->isTicked(0));
    }

    void progressStepsOverManyEntries()
    {
        QList<batchfixture::Entry> entries;
        for (int i = 0; i < 250; ++i)
            entries.append(person(QString::number(i)));
        batchfixture::fillBook(*m_book, entries);
        // Reports fall after entries 1, 4, ..., 250, that is (250 - 1) / 3 + 1 = 84 reports.
        QList<int> reports;
        m_copy->build(*m_book, [&](int p) { reports.append(p); });
        // step 250 / 100 + 1 = 3: after entries 1, 4, 7 ... 250
        QCOMPARE(reports.size(), 84);
        QCOMPARE(reports.first(), 0); // 1 of 250 rounds to 0
        QCOMPARE(reports.last(), 100);
    }

    void nothingTickedMakesNoLetter()
    {
        batchfixture::fillBook(*m_book, {person(QStringLiteral("A")), person(QStringLiteral("B"))});
        m_copy->build(*m_book);
        // createLetters returns the number of letters it made.
        QCOMPARE(create(), 0);
        QCOMPARE(m_letters->recordCount(), 0);
        // createdMessage formats the count even when it is zero.
        QCOMPARE(batch::createdMessage(0), QStringLiteral("Sono stati creati n° 0 raccomandate"));
        // An empty book gives an empty copy and no letter either.
        table::Table empty(QStringLiteral("Clienti"), addressbook::AddressBook::clientiFields());
        empty.open();
        m_copy->build(empty);
        // createLetters is called directly because create() always uses m_book, not the empty
        // table.
        QCOMPARE(batch::createLetters(empty, *m_copy, *m_letters, {}), 0);
    }

    void selectAllUnderAFilterTicksOnlyShownRowsAndHiddenTicksMakeNoLetter()
    {
        batchfixture::fillBook(*m_book,
                               {person(QStringLiteral("Rossi"), QStringLiteral("PARMA")),
                                person(QStringLiteral("Verdi"), QStringLiteral("ROMA"), true),
                                person(QStringLiteral("Gialli"), QStringLiteral("Parma")),
                                person(QStringLiteral("Neri"), QStringLiteral("MILANO"))});
        m_copy->build(*m_book);
        // A false result means the filter was accepted.
        QVERIFY(!m_copy->setGridFilter(QStringLiteral("Citta LIKE '%parma%'"))); // case ignored
        // Rossi (PARMA) and Gialli (Parma) match; Verdi and Neri are hidden.
        QCOMPARE(m_copy->table().visibleCount(), 2);
        m_copy->setTickOnShown(true);
        // Row 2 is Gialli, the last of the shown rows.
        QCOMPARE(m_copy->table().recNo(), 2); // the last row shown is current
        QVERIFY(!m_copy->isTicked(3)); // hidden, untouched
        QVERIFY(m_copy->isTicked(1)); // hidden, keeps its own tick
        // Only Rossi and Gialli become letters; Verdi's stored tick is hidden by the filter and
        // makes none.
        QCOMPARE(create(), 2);
        QCOMPARE(recipients(), (QStringList{QStringLiteral("Rossi"), QStringLiteral("Gialli")}));
        // Creating the letters removes the grid filter from the copy.
        QVERIFY(!m_copy->table().isFiltered());

        // Deselecting under a filter on the tick column itself clears every row it showed.
        QVERIFY(!m_copy->setGridFilter(QStringLiteral("Selezione = true")));
        // After creation, rows 0 to 2 are ticked and Neri is not, so the filter shows rows 0 to 2
        // and unticking them leaves all three false.
        m_copy->setTickOnShown(false);
        QVERIFY(!m_copy->setGridFilter(QString()));
        QCOMPARE(QList<bool>({m_copy->isTicked(0), m_copy->isTicked(1), m_copy->isTicked(2)}),
                 (QList<bool>{false, false, false}));
    }

    void lettersFollowTheMappingWithSenderAndCommonOptions()
    {
        // A 20-digit number, longer than the 14 characters the letter field keeps.
        const QString longNumber = QStringLiteral("12345678901234567890");
        batchfixture::fillBook(
            *m_book,
            {batchfixture::Entry{{QStringLiteral("Descrizione"), QStringLiteral("Comune di Fidenza")},
                                 {QStringLiteral("Indirizzo"), QStringLiteral("Piazza Garibaldi")},
                                 {QStringLiteral("NumeroCivico"), QStringLiteral("1234567890")},
                                 {QStringLiteral("Cap"), QStringLiteral("43036")},
                                 {QStringLiteral("Citta"), QStringLiteral("FIDENZA")},
                                 {QStringLiteral("Provincia"), QStringLiteral("PR")},
                                 {QStringLiteral("Des_Nazione"), QStringLiteral("ITALIA")},
                                 {QStringLiteral("Mit_Nazione"), QStringLiteral("NON USATA")},
                                 {QStringLiteral("Seleziona"), true},
                                 {QStringLiteral("ImportoEsecutore"), 12.5}},
             batchfixture::Entry{{QStringLiteral("Descrizione"), QString(120, QLatin1Char('D'))},
                                 {QStringLiteral("Numero"), longNumber},
                                 {QStringLiteral("Note"), QString(300, QLatin1Char('n'))},
                                 {QStringLiteral("Seleziona"), true}},
             person(QStringLiteral("Vuoto"), {}, true)});
        m_copy->build(*m_book);
        // An amount typed in the grid changes only the copy.
        table::Table &c = m_copy->table();
        // Row 0 of the copy gets an amount of 99 that must not reach the letter.
        c.moveTo(0);
        c.edit();
        c.setValue(QStringLiteral("ImportoEsecutore"), 99.0);
        QVERIFY(c.post());
        // The book's current entry at creation time supplies the Mittente fields: Comune di
        // Fidenza appears as the sender on both letter 0 and letter 1.
        m_book->moveTo(0); // the sender, ticked as a recipient too

        batch::BatchOptions o;
        o.ar = true;
        o.pacco = true;
        o.shippingDate = QDate(2026, 12, 14);
        o.postOffice = QStringLiteral("Fidenza Centro");
        o.amountFromBook = true; // "Assegno" left unticked
        // All three entries are ticked in the book, so three letters are made.
        QCOMPARE(create(o), 3);
        QCOMPARE(m_letters->recNo(), 0); // first letter current

        auto letter = [&](int row, const char *field) {
            return m_letters->rowValue(row, m_letters->fieldIndex(QLatin1String(field)));
        };
        // The sender's letter to itself.
        QCOMPARE(letter(0, "Destinatario").toString(), QStringLiteral("Comune di Fidenza"));
        QCOMPARE(letter(0, "Mittente").toString(), QStringLiteral("Comune di Fidenza"));
        // The civic number "1234567890" arrives cut to its first six characters, in both the
        // recipient and the sender field.
        QCOMPARE(letter(0, "Des_Numero").toString(), QStringLiteral("123456"));
        QCOMPARE(letter(0, "Mit_Numero").toString(), QStringLiteral("123456"));
        QCOMPARE(letter(0, "Des_Cap").toString(), QStringLiteral("43036"));
        QCOMPARE(letter(0, "Mit_Comune").toString(), QStringLiteral("FIDENZA"));
        QCOMPARE(letter(0, "Mit_Provincia").toString(), QStringLiteral("PR"));
        QCOMPARE(letter(0, "Mit_Nazione").toString(), QStringLiteral("ITALIA")); // the entry's own nation
        QCOMPARE(letter(0, "Des_Nazione").toString(), QStringLiteral("ITALIA"));
        QCOMPARE(letter(0, "AssegnoEuro").toDouble(), 12.5); // stored, not the 99 typed in the copy
        QCOMPARE(letter(0, "Assegno").toBool(), false);
        QCOMPARE(letter(0, "AR").toBool(), true);
        QCOMPARE(letter(0, "Pacco").toBool(), true);
        QCOMPARE(letter(0, "ViaAerea").toBool(), false);
        QCOMPARE(letter(0, "DataSpedizione").toDate(), QDate(2026, 12, 14));
        QCOMPARE(letter(0, "UfficioPostale").toString(), QStringLiteral("Fidenza Centro"));
        // Fields the mapping never fills stay invalid, not empty strings.
        QVERIFY(!letter(0, "GentileSig").isValid());
        QVERIFY(!letter(0, "AssicurataEuro").isValid());
        // Cut to the letter's widths.
        QCOMPARE(letter(1, "NumRaccomandata").toString(), longNumber.left(14));
        // The 120-character name is cut to 100 and the 300-character note to 200.
        QCOMPARE(letter(1, "Destinatario").toString().size(), 100);
        QCOMPARE(letter(1, "Note").toString().size(), 200);
        QCOMPARE(letter(1, "AssegnoEuro").toDouble(), 0.0); // no stored amount gives 0
        QCOMPARE(letter(1, "Mittente").toString(), QStringLiteral("Comune di Fidenza"));
        // An entry with empty address fields still makes its letter.
        QCOMPARE(letter(2, "Destinatario").toString(), QStringLiteral("Vuoto"));
        // An empty address field stays invalid in the letter, and the letter is still made.
        QVERIFY(!letter(2, "Des_Indirizzo").isValid());
        // The last recipient is the book's current entry.
        QCOMPARE(m_book->value(QStringLiteral("Descrizione")).toString(), QStringLiteral("Vuoto"));

        // Without the amount box the field stays empty.
        m_copy->close();
        m_copy->build(*m_book);
        // clearAll empties the letters, so row 0 is again the first new letter.
        m_letters->clearAll();
        QCOMPARE(create(), 3);
        // Without amountFromBook, AssegnoEuro stays invalid even for the entry whose stored amount
        // is 12.5.
        QVERIFY(!letter(0, "AssegnoEuro").isValid());
    }

    void lettersComeInTheCopysOrderAfterTheLettersAlreadyThere()
    {
        batchfixture::fillBook(*m_book,
                               {person(QStringLiteral("Zeta"), {}, true), person(QStringLiteral("Alfa"), {}, true),
                                person(QStringLiteral("Emme"))});
        m_copy->build(*m_book);
        // The letter being typed is never confirmed here; createLetters stores it before the
        // batch.
        m_letters->newLetter();
        m_letters->setValue(QStringLiteral("Destinatario"), QStringLiteral("Già presente"));
        // The letter being typed is stored first; the new ones come after it.
        tick(QStringLiteral("Emme"), true);
        // The spy counts rowsReset signals from the working set during creation.
        QSignalSpy resets(m_letters, &table::Table::rowsReset);
        QCOMPARE(create(), 3);
        // The new letters follow the copy's row order, Zeta then Alfa then Emme, with no sorting
        // by name.
        QCOMPARE(recipients(),
                 (QStringList{QStringLiteral("Già presente"), QStringLiteral("Zeta"), QStringLiteral("Alfa"),
                              QStringLiteral("Emme")}));
        QCOMPARE(resets.size(), 1); // the bound controls are refreshed once
    }

    void gridFilterExpressions_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expression");
        QTest::newRow("text contains") << "Citta"
                                       << "parma"
                                       << "[Citta] LIKE '%parma%'";
        QTest::newRow("quote doubled") << "Descrizione"
                                       << "d'Amico"
                                       << "[Descrizione] LIKE '%d''Amico%'";
        QTest::newRow("wildcards are plain") << "Descrizione"
                                             << "50%"
                                             << "[Descrizione] LIKE '%50%'";
        // Input that is only blanks adds nothing; an unreadable tick answer or a half-typed number
        // also gives an empty expression rather than one that fails to parse.
        QTest::newRow("blank adds nothing") << "Citta"
                                            << "   "
                                            << "";
        // For the tick column, "Sì" reads as true and "n" as false.
        QTest::newRow("tick yes") << "Selezione"
                                  << "Sì"
                                  << "[Selezione] = TRUE";
        QTest::newRow("tick no") << "Selezione"
                                 << "n"
                                 << "[Selezione] = FALSE";
        QTest::newRow("tick unreadable") << "Selezione"
                                         << "forse"
                                         << "";
        QTest::newRow("amount") << "ImportoEsecutore"
                                << "12.5"
                                << "[ImportoEsecutore] = 12.5";
        QTest::newRow("amount half typed") << "ImportoEsecutore"
                                           << "12.."
                                           << "";
    }
    void gridFilterExpressions()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, expression);
        table::FieldList fields = addressbook::AddressBook::clientiFields();
        table::Table copy(QStringLiteral("c"), fields);
        // The test renames the tick column the way SelectionCopy does, so the Selezione rows find
        // their field.
        copy.renameField(QStringLiteral("Seleziona"), SelectionCopy::tickField());
        const table::FieldDef def = copy.field(copy.fieldIndex(field));
        QCOMPARE(batch::filterExpression({{def, typed}}), expression);
        // Every non-empty expression must also parse against the copy's fields without an error.
        if (!expression.isEmpty()) {
            table::TableError error;
            table::TableFilter::parse(expression, copy.fields(), &error);
            QVERIFY2(!error, qPrintable(error.message));
        }
    }

    void filterRowCellsCombine()
    {
        const table::FieldList fields = addressbook::AddressBook::clientiFields();
        // Looks a field up by name; a name that is not in the list gives a default FieldDef.
        auto def = [&](const char *name) {
            for (const table::FieldDef &f : fields)
                if (f.name == QLatin1String(name))
                    return f;
            return table::FieldDef();
        };
        // The cells are joined with AND, in the order given.
        QCOMPARE(
            batch::filterExpression({{def("Citta"), QStringLiteral("ma")}, {def("Provincia"), QStringLiteral("pr")}}),
            QStringLiteral("[Citta] LIKE '%ma%' AND [Provincia] LIKE '%pr%'"));
    }
};

QTEST_GUILESS_MAIN(BatchCreationTest)
#include "BatchCreationTest.moc"
