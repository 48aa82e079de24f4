/*
 * Checks the table filter language against a small fixed table. Each expression in matches_data is
 * set on a fresh table from makeTable, filtering is turned on, and the Codice values met while
 * walking are compared with the expected list. Each expression in errors_data is parsed straight
 * against fields() and must give an error with a column and a message, plus an empty filter.
 * anyTextIsSafe runs random texts built from the language's own pieces through both parse and
 * matches.
 */
#include "table/TableFilter.h"
#include "table/Table.h"

#include <QDate>
#include <QRandomGenerator>
#include <QTest>

using namespace velmora::table;

namespace {

// Codice is field 0, so makeTable fills values from field 1 onward, and errors() parses against
// this list with no table at all.
FieldList fields()
{
    return {
        {QStringLiteral("Codice"), FieldType::AutoInc, 0, {}},
        {QStringLiteral("Descrizione"), FieldType::String, 60, {}},
        {QStringLiteral("Citta"), FieldType::String, 25, {}},
        {QStringLiteral("Importo"), FieldType::Float, 0, {}},
        {QStringLiteral("Selezione"), FieldType::Boolean, 0, {}},
        {QStringLiteral("Data Nascita"), FieldType::Date, 0, {}},
    };
}

// 1 Rossi Mario, Roma, 10, ticked, 01/02/1970
// 2 rossini, Milano, no amount, never ticked
// 3 O'Brien, Roma, 0.5, unticked
// 4 (no description), Napoli, 1234.5, ticked
Table *makeTable(QObject *parent)
{
    // The parent owns the table, so it is freed when each test's local owner goes out of scope.
    auto *t = new Table(QStringLiteral("Copia"), fields(), parent);
    t->open();
    const QList<QVariantList> rows = {
        {"Rossi Mario", "Roma", 10.0, true, QDate(1970, 2, 1)},
        {"rossini", "Milano", QVariant(), QVariant(), QVariant()},
        {"O'Brien", "Roma", 0.5, false, QVariant()},
        {QVariant(), "Napoli", 1234.5, true, QVariant()},
    };
    // Codice is left to the table's numbering, so the entries get 1 to 4 in this order; every
    // expected list in matches_data relies on that.
    for (const QVariantList &r : rows) {
        t->append();
        for (int i = 0; i < r.size(); ++i)
            t->setValue(i + 1, r.at(i));
        t->post();
    }
    return t;
}

} // namespace

class TableFilterTest : public QObject {
    Q_OBJECT
private slots:
    void matches_data();
    void matches();
    void errors_data();
    void errors();
    void anyTextIsSafe();
};

void TableFilterTest::matches_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QList<int>>("codes");
    QTest::newRow("ticked") << "Selezione = true" << QList<int>{1, 4};
    QTest::newRow("keywords and names in any case") << "SELEZIONE = TRUE" << QList<int>{1, 4};
    QTest::newRow("never ticked reads false") << "selezione = false" << QList<int>{2, 3};
    QTest::newRow("text ignores case") << "Citta = 'ROMA'" << QList<int>{1, 3};
    QTest::newRow("like prefix") << "Descrizione LIKE 'ross%'" << QList<int>{1, 2};
    QTest::newRow("like inside") << "[Descrizione] like '%RI%'" << QList<int>{1, 3};
    QTest::newRow("like one character") << "Citta LIKE 'R_ma'" << QList<int>{1, 3};
    QTest::newRow("not like") << "Descrizione NOT LIKE 'ross%'" << QList<int>{3, 4};
    QTest::newRow("quote doubled") << "Descrizione = 'o''brien'" << QList<int>{3};
    // Entry 4 was given no description. Both IS NULL and = '' find it, so an empty text and a
    // missing one are treated alike.
    QTest::newRow("empty text is null") << "Descrizione IS NULL" << QList<int>{4};
    QTest::newRow("is not null") << "Importo IS NOT NULL" << QList<int>{1, 3, 4};
    QTest::newRow("equals empty text") << "Descrizione = ''" << QList<int>{4};
    QTest::newRow("number compare") << "Importo >= 10" << QList<int>{1, 4};
    // The decimal comma reads '0,6' as 0.6. Only 0.5 is below it, and entry 2 with no amount is
    // left out.
    QTest::newRow("decimal comma") << "Importo < '0,6'" << QList<int>{3};
    // Entry 2 has no amount yet passes <> 10, so a missing value counts as unequal rather than as
    // zero.
    QTest::newRow("no amount is not zero") << "Importo <> 10" << QList<int>{2, 3, 4};
    // AND binds tighter than OR: (Roma AND Importo > 1) keeps entry 1, and OR Napoli adds entry 4.
    QTest::newRow("and or precedence") << "Citta = 'Roma' AND Importo > 1 OR Citta = 'Napoli'" << QList<int>{1, 4};
    QTest::newRow("parentheses") << "Citta = 'Roma' AND (Importo > 1 OR Selezione = false)" << QList<int>{1, 3};
    QTest::newRow("not") << "NOT (Citta = 'Roma')" << QList<int>{2, 4};
    // The day comes first here: 01/02/1970 is 1 February, the date stored for entry 1.
    QTest::newRow("bracketed name with space") << "[data nascita] = '01/02/1970'" << QList<int>{1};
    QTest::newRow("iso date") << "[Data Nascita] < '1971-01-01'" << QList<int>{1};
    QTest::newRow("number field by code") << "Codice <> 2" << QList<int>{1, 3, 4};
    QTest::newRow("blank lets all through") << "   " << QList<int>{1, 2, 3, 4};
    // The comparison ignores case, so 'Rossi Mario' and 'rossini' come after 'p' while "O'Brien"
    // comes before it. Entry 4, with no description, is not matched.
    QTest::newRow("text compare order") << "Descrizione > 'p'" << QList<int>{1, 2};
}

void TableFilterTest::matches()
{
    QFETCH(QString, expression);
    QFETCH(QList<int>, codes);
    QObject owner;
    Table *t = makeTable(&owner);
    const TableError e = t->setFilter(expression);
    QVERIFY2(!e, qPrintable(e.message));
    // An empty TableError means success, so the negation asserts that filtering turned on.
    QVERIFY(!t->setFiltered(true));
    QList<int> got;
    // The walk visits only the entries the filter lets through, in table order.
    for (t->first(); !t->eof(); t->next())
        got.append(t->value(0).toInt());
    QCOMPARE(got, codes);
}

void TableFilterTest::errors_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("words");
    QTest::newRow("unknown field") << "Nome = 'x'" << 1 << "il campo «Nome» non esiste";
    // Columns count from 1. "Citta =" is 7 characters long, so a missing value is reported at 8,
    // one past the end.
    QTest::newRow("missing value") << "Citta =" << 8 << "manca il valore";
    QTest::newRow("unclosed quote") << "Citta = 'Roma" << 9 << "non chiuso";
    // "(Citta = 'Roma'" is 15 characters long, so the missing ')' is placed at 16.
    QTest::newRow("unclosed parenthesis") << "(Citta = 'Roma'" << 16 << "parentesi chiusa";
    QTest::newRow("text for a number") << "Importo > 'molto'" << 11 << "non è un numero";
    QTest::newRow("bad boolean") << "Selezione = 'forse'" << 13 << "vero/falso";
    QTest::newRow("bad date") << "[Data Nascita] = '31/02/2000'" << 18 << "non è una data";
    QTest::newRow("trailing text") << "Citta = 'Roma' Importo" << 16 << "testo in più";
    QTest::newRow("no comparison") << "Citta 'Roma'" << 7 << "atteso un confronto";
    QTest::newRow("sql is not passed through") << "Citta = 'a'; DROP TABLE Clienti" << 12 << "carattere non previsto";
    QTest::newRow("dangling and") << "Citta = 'a' AND" << 16 << "incompleta";
}

void TableFilterTest::errors()
{
    QFETCH(QString, expression);
    QFETCH(int, column);
    QFETCH(QString, words);
    TableError e;
    const TableFilter f = TableFilter::parse(expression, fields(), &e);
    QVERIFY(e.isError());
    // A failed parse yields an empty filter, never a partial one.
    QVERIFY(f.isEmpty());
    QCOMPARE(e.column, column);
    QVERIFY2(e.message.contains(words), qPrintable(e.message));
    QVERIFY(e.message.startsWith(QStringLiteral("Filtro non valido alla colonna")));
}

// Whatever is typed in a grid's filter box reaches the parser: random text made of the
// language's own pieces must give a filter or an error with a place, never a crash.
void TableFilterTest::anyTextIsSafe()
{
    const QStringList pieces = {"Citta",
                                "[Descrizione]",
                                "Importo",
                                "Selezione",
                                "[Data Nascita]",
                                "=",
                                "<>",
                                "<=",
                                ">",
                                "LIKE",
                                "NOT",
                                "IS",
                                "NULL",
                                "AND",
                                "OR",
                                "(",
                                ")",
                                "'Roma'",
                                "'%a_'",
                                "'",
                                "''",
                                "12",
                                "-3.5",
                                "TRUE",
                                "false",
                                "[",
                                "]",
                                "!",
                                "!=",
                                " ",
                                "é",
                                "\"",
                                ";"};
    QObject owner;
    Table *t = makeTable(&owner);
    // The fixed seed makes every run draw the same 3000 texts.
    QRandomGenerator random(15052009);
    int read = 0;
    for (int i = 0; i < 3000; ++i) {
        QString text;
        // Each text has 1 to 9 pieces, and each piece is followed by zero or one space.
        const int n = 1 + random.bounded(9);
        for (int k = 0; k < n; ++k)
            text += pieces.at(random.bounded(int(pieces.size()))) + QStringLiteral(" ").repeated(random.bounded(2));
        TableError e;
        const TableFilter f = TableFilter::parse(text, t->fields(), &e);
        if (e) {
            // An error at the end of the text points one past its last character, which is why the
            // upper bound is size + 1.
            QVERIFY2(e.column >= 1 && e.column <= text.size() + 1, qPrintable(text));
            continue;
        }
        ++read;
        // The result of matches is discarded on purpose: each parsed filter only has to run over
        // every row without failing.
        for (const QByteArray &row : t->rows())
            f.matches(t->fields(), row);
    }
    // At least one random text must parse, so the matching step is actually exercised.
    QVERIFY(read > 0);
}

QTEST_GUILESS_MAIN(TableFilterTest)
#include "TableFilterTest.moc"
