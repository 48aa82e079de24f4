/*
 * Checks EntrySearch::matches on a three-row client table: which row positions a typed text
 * selects, how accents, letter case and apostrophes are folded, which fields are searched, and how
 * a narrowed search and a changed table behave. The table is filled once in initTestCase and
 * shared by every test function. Qt runs the slots in the order they appear here, so matches sees
 * the original rows before narrowingAndChanges renames row 1 and re-sorts the table.
 */
#include "addressbook/EntrySearch.h"
#include "addressbook/AddressBook.h"

#include <QTest>

using namespace velmora;
using addressbook::EntrySearch;

class EntrySearchTest : public QObject {
    Q_OBJECT

    table::Table m_book{QStringLiteral("Clienti"), addressbook::AddressBook::clientiFields()};

    void add(const QString &name, const QString &city, const QString &code)
    {
        m_book.append();
        m_book.setValue(QStringLiteral("Descrizione"), name);
        m_book.setValue(QStringLiteral("Citta"), city);
        m_book.setValue(QStringLiteral("CodiceFiscale"), code);
        // Every row gets the same address, so any hit on "via roma" would show that the address is
        // searched.
        m_book.setValue(QStringLiteral("Indirizzo"), QStringLiteral("Via Roma"));
        QVERIFY(m_book.post());
    }

private slots:
    void initTestCase()
    {
        m_book.open();
        add(QStringLiteral("Caffè Rossi"), QStringLiteral("FORLÌ"), QStringLiteral("RSSMRA80A01H501U"));
        // No fiscal code, so row 1 can only match on its name or city.
        add(QStringLiteral("Bar Bianchi"), QStringLiteral("PARMA"), {});
        add(QStringLiteral("Forno Verdi"), QStringLiteral("CANTÙ"), QStringLiteral("01234567897"));
    }

    void matches_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("rows");
        QTest::newRow("empty: every entry") << "" << QList<int>{0, 1, 2};
        QTest::newRow("accent typed without") << "forli" << QList<int>{0};
        QTest::newRow("accent typed with, other case") << "CAFFÈ" << QList<int>{0};
        QTest::newRow("accent typed as an apostrophe") << "cantu'" << QList<int>{2};
        QTest::newRow("fiscal code part") << "a01h5" << QList<int>{0};
        // Each row appears once even where several of its fields contain r, as row 0 does in name,
        // city and code.
        QTest::newRow("two fields match") << "r" << QList<int>{0, 1, 2};
        QTest::newRow("middle of a word") << "anch" << QList<int>{1};
        // Fields that are not searched: the address.
        QTest::newRow("address is not searched") << "via roma" << QList<int>{};
        // Text does not run on from one field into the next.
        QTest::newRow("across fields") << "verdicantu" << QList<int>{};
    }
    void matches()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, rows);
        // A new search for each data row, so nothing from an earlier text is reused.
        EntrySearch search(&m_book,
                           {QStringLiteral("Descrizione"), QStringLiteral("Citta"), QStringLiteral("CodiceFiscale")});
        QCOMPARE(search.matches(text), rows);
    }

    // Narrowing a search reuses the previous matches; a change of the table starts afresh.
    void narrowingAndChanges()
    {
        EntrySearch search(&m_book, {QStringLiteral("Descrizione")});
        QCOMPARE(search.matches(QStringLiteral("r")), QList<int>({0, 1, 2}));
        // "ro" narrows "r": of the three names only Caffè Rossi contains it, since Forno has "or"
        // and not "ro".
        QCOMPARE(search.matches(QStringLiteral("ro")), QList<int>({0}));
        m_book.moveTo(1);
        m_book.edit();
        m_book.setValue(QStringLiteral("Descrizione"), QStringLiteral("Bar Rosa"));
        QVERIFY(m_book.post());
        // Reusing the earlier result {0} would miss the renamed row; the change to the table makes
        // row 1, now Bar Rosa, match.
        QCOMPARE(search.matches(QStringLiteral("ro")), QList<int>({0, 1}));
        QVERIFY(m_book.setOrder(QStringLiteral("Descrizione")));
        // Rows are positions in the current order: sorted by name, Bar Rosa is 0, Caffè Rossi 1,
        // and Forno Verdi at 2 has no "ro".
        QCOMPARE(search.matches(QStringLiteral("ro")), QList<int>({0, 1})); // Bar Rosa, Caffè Rossi
        QCOMPARE(m_book.rowValue(0, m_book.fieldIndex(QStringLiteral("Descrizione"))).toString(),
                 QStringLiteral("Bar Rosa"));
    }
};

QTEST_GUILESS_MAIN(EntrySearchTest)
#include "EntrySearchTest.moc"
