/*
 * Checks that bracketed expressions in memo text are parsed, evaluated against a context and
 * replaced by their text, using expandText, CompiledText and Expression. initTestCase fills one
 * shared MapContext with dataset fields keyed as dataset plus field name, and with report
 * variables, under the Italian locale. expand rows expect no errors. errors rows check the text
 * that is left and Italian error messages in order. memoFormat adds a memo-wide DisplayFormat and
 * zero hiding. The remaining slots cover which variables a memo uses, re-evaluation with fresh
 * values, and limits on nesting, length and numeric overflow.
 */
#include "MapContext.h"

#include "DisplayFormatKind.h"
#include "report/expr/CompiledText.h"
#include "report/expr/DisplayFormat.h"
#include "report/expr/Expression.h"
#include "report/expr/TextExpander.h"

#include <QDateTime>
#include <QLocale>
#include <QTest>

using namespace velmora::report;

class TestExpression : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void expand_data();
    void expand();
    void errors_data();
    void errors();
    void memoFormat_data();
    void memoFormat();
    void variablesUsed();
    void cacheKeepsNoValues();
    void hostileInput();

private:
    // Filled once in initTestCase and only read by later slots. cacheKeepsNoValues uses its own
    // context, so its writes stay out of here.
    MapContext m_ctx;
};

void TestExpression::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    // Keys are stored as dataset, dot, bare field name. Memos write the field name in double
    // quotes, for example ds."Destinatario", so lookup matches without the quotes.
    const QString ds = QStringLiteral("frxDBDataset1.");
    m_ctx.fields.insert(ds + "Destinatario", QStringLiteral("Mario Rossi"));
    // Kept as text so that leading zeros survive concatenation and comparison.
    m_ctx.fields.insert(ds + "Des_Cap", QStringLiteral("00184"));
    m_ctx.fields.insert(ds + "AssegnoEuro", 1234.5);
    m_ctx.fields.insert(ds + "Zero", 0.0);
    m_ctx.fields.insert(ds + "ViaAerea", true);
    m_ctx.fields.insert(ds + "AR", false);
    // A null value, used to show that missing data expands to nothing, counts as length 0 and adds
    // like empty text.
    m_ctx.fields.insert(ds + "Vuoto", QVariant());
    // The padding is there for the Trim row.
    m_ctx.fields.insert(ds + "Nome", QStringLiteral("  Anna  "));
    m_ctx.fields.insert(ds + "Data", QDate(2024, 3, 5));
    m_ctx.fields.insert(ds + "Quantita", 3);
    // A second dataset whose field name contains spaces.
    m_ctx.fields.insert(QStringLiteral("Altro.Campo con spazi"), QStringLiteral("ok"));
    m_ctx.variables.insert(QStringLiteral("Page"), 2);
    // Both "Page" and "Page#" exist, so "#" is part of a variable name rather than always the
    // start of a format.
    m_ctx.variables.insert(QStringLiteral("Page#"), 2);
    m_ctx.variables.insert(QStringLiteral("TotalPages#"), 5);
    m_ctx.variables.insert(QStringLiteral("Line#"), 3);
    // Date and Time are plain variables that memos use without brackets, for example in the date
    // compare row.
    m_ctx.variables.insert(QStringLiteral("Date"), QDate(2024, 3, 5));
    m_ctx.variables.insert(QStringLiteral("Time"), QTime(14, 7, 9));
    m_ctx.variables.insert(QStringLiteral("Ufficio"), QStringLiteral("Roma 12"));
}

void TestExpression::expand_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no brackets") << "Raccomandata A/R"
                                 << "Raccomandata A/R";
    // The field name may be quoted inside the brackets, with or without angle brackets around the
    // whole name.
    QTest::newRow("field") << R"([frxDBDataset1."Destinatario"])"
                           << "Mario Rossi";
    QTest::newRow("field in text") << R"(Sig. [<frxDBDataset1."Destinatario">] - [frxDBDataset1."Des_Cap"] Roma)"
                                   << "Sig. Mario Rossi - 00184 Roma";
    QTest::newRow("field with spaces") << R"([Altro."Campo con spazi"])"
                                       << "ok";
    // A null field expands to nothing, leaving only the text around it.
    QTest::newRow("empty field") << R"(<[frxDBDataset1."Vuoto"]>)"
                                 << "<>";
    QTest::newRow("pages") << "Pagina [Page#] di [TotalPages#]"
                           << "Pagina 2 di 5";
    // Line# is 3, so adding 1 gives 4.
    QTest::newRow("angle variable") << "[<Line#> + 1]"
                                    << "4";
    QTest::newRow("report variable") << "[Ufficio]"
                                     << "Roma 12";
    // Variable lookup ignores case.
    QTest::newRow("names ignore case") << "[page#]/[totalpages#]"
                                       << "2/5";
    QTest::newRow("date") << "[Date]"
                          << "05/03/2024";
    QTest::newRow("time") << "[Time]"
                          << "14:07:09";
    // After '#', the letter d selects a date format and the rest is its pattern: "#ddd/mm/yyyy"
    // means "dd/mm/yyyy", and "#ddddd d mmmm" in the next row means "dddd d mmmm".
    QTest::newRow("date format") << "[Date #ddd/mm/yyyy]"
                                 << "05/03/2024";
    QTest::newRow("date format names") << "[Date #ddddd d mmmm]"
                                       << "martedì 5 marzo";
    // "#n" selects a numeric format, here "%2,2f", with a comma before the precision.
    QTest::newRow("number format comma") << R"([<frxDBDataset1."AssegnoEuro"> #n%2,2f])"
                                         << "1234,50";
    QTest::newRow("number format n") << R"([<frxDBDataset1."AssegnoEuro"> #n%2.2n])"
                                     << "1.234,50";
    // "#n#000" gives the mask "#000", so 3 prints as "003".
    QTest::newRow("number mask") << R"([frxDBDataset1."Quantita" #n#000])"
                                 << "003";
    // The "#" inside Page# belongs to the name. Only the "#" after the space starts the format,
    // and %.3d pads 2 to "002".
    QTest::newRow("format after Page#") << "[Page# #n%.3d]"
                                        << "002";
    // No space is needed between the closing angle bracket and the format.
    QTest::newRow("format no space") << R"([<frxDBDataset1."AssegnoEuro">#n%.1f])"
                                     << "1234,5";
    // "#b" selects a boolean format, so ",X" gives X for true and "no,sì" gives "no" for false.
    QTest::newRow("bool format") << R"([frxDBDataset1."ViaAerea" #b,X])"
                                 << "X";
    QTest::newRow("bool format false") << R"([frxDBDataset1."AR" #bno,sì])"
                                       << "no";
    // A doubled apostrophe inside a string stands for one apostrophe.
    QTest::newRow("string") << "['L''ufficio']"
                            << "L'ufficio";
    // Square brackets inside a quoted string do not end the expression.
    QTest::newRow("brackets in string") << "[ '[non] è ]un' + ' test' ]"
                                        << "[non] è ]un test";
    // "#65" between strings inserts the character with that code, giving "aAb".
    QTest::newRow("char codes") << "['a'#65'b']"
                                << "aAb";
    // An apostrophe outside brackets is plain memo text and opens no string.
    QTest::newRow("apostrophe outside") << R"(L'ufficio di [frxDBDataset1."Destinatario"]: ok)"
                                        << "L'ufficio di Mario Rossi: ok";
    // An opening bracket with no close is left as literal text and reports no error.
    QTest::newRow("unclosed bracket") << "Testo [non chiuso"
                                      << "Testo [non chiuso";
    QTest::newRow("precedence") << "[1 + 2 * 3]"
                                << "7";
    QTest::newRow("parentheses") << "[(1 + 2) * 3]"
                                 << "9";
    // "/" always gives a real, so 7/2 prints "3,5" with the locale comma, while div and mod in the
    // next row stay integral.
    QTest::newRow("division") << "[7 / 2]"
                              << "3,5";
    QTest::newRow("div mod") << "[7 div 2]-[7 mod 2]"
                             << "3-1";
    QTest::newRow("unary minus") << "[-3 + 1]"
                                 << "-2";
    // Number literals use a dot in expressions whatever the locale.
    QTest::newRow("real literal") << "[0.5 * 3]"
                                  << "1,5";
    QTest::newRow("concat") << "['a' + 'b']"
                            << "ab";
    QTest::newRow("text and number") << "['Pagina ' + IntToStr(<Page#>)]"
                                     << "Pagina 2";
    // Text plus a number joins them, unless the text itself reads as a number: "'1' + 2" in the
    // second row below gives 3.
    QTest::newRow("text joins number") << "['Pagina ' + <Page#>]"
                                       << "Pagina 2";
    QTest::newRow("numeric text adds") << "['1' + 2]"
                                       << "3";
    // Text plus text keeps the leading zeros of "00184".
    QTest::newRow("field text concat") << R"([<frxDBDataset1."Des_Cap"> + ' ' + 'Roma'])"
                                       << "00184 Roma";
    // 1234.5 times 2 is 2469.0, which prints without a decimal part.
    QTest::newRow("field arithmetic") << R"([<frxDBDataset1."AssegnoEuro"> * 2])"
                                      << "2469";
    // A null field added to text behaves like empty text.
    QTest::newRow("empty field adds") << R"([<frxDBDataset1."Vuoto"> + 'x'])"
                                      << "x";
    // Logical results print as "True" and "False".
    QTest::newRow("less") << "[1 < 2]"
                          << "True";
    QTest::newRow("and") << "[(1 = 1) and (2 <> 2)]"
                         << "False";
    QTest::newRow("or") << "[(1 = 2) or ('a' < 'b')]"
                        << "True";
    QTest::newRow("not") << "[not (1 > 2)]"
                         << "True";
    QTest::newRow("ge le") << "[(2 >= 2) and (2 <= 1)]"
                           << "False";
    // Line# is 3, and 3 mod 2 is 1, so the row counts as odd.
    QTest::newRow("zebra") << "[(<Line#> mod 2) = 1]"
                           << "True";
    QTest::newRow("bool field compare") << R"([<frxDBDataset1."ViaAerea"> = True])"
                                        << "True";
    QTest::newRow("date compare") << R"([<frxDBDataset1."Data"> = Date])"
                                  << "True";
    // Adding 30 to a date moves it by 30 days, and "#d" then formats the result.
    QTest::newRow("date plus days") << R"([<frxDBDataset1."Data"> + 30 #ddd/mm/yyyy])"
                                    << "04/04/2024";
    QTest::newRow("IIF") << R"([IIF(<frxDBDataset1."AR">, 'Sì', 'No')])"
                         << "No";
    QTest::newRow("IIF compare") << R"([IIF(<frxDBDataset1."Des_Cap"> <> '0', <frxDBDataset1."Des_Cap">, '')])"
                                 << "00184";
    // The branch that is not taken is never evaluated, so the unknown name raises no error.
    QTest::newRow("IIF lazy") << "[IIF(1 = 1, 'sì', Sconosciuto)]"
                              << "sì";
    // Function names and the literal false are matched without regard to case.
    QTest::newRow("iif lower case") << "[iif(false, 1, 2)]"
                                    << "2";
    // Case mapping also covers accented letters.
    QTest::newRow("UpperCase") << "[UpperCase('àbc')]"
                               << "ÀBC";
    QTest::newRow("LowerCase") << "[lowercase('ABC')]"
                               << "abc";
    QTest::newRow("Trim") << R"(([Trim(<frxDBDataset1."Nome">)]))"
                          << "(Anna)";
    // Copy counts from 1. A count past the end truncates, start 0 acts like 1, a start past the
    // end gives empty text, and a negative count gives empty text.
    QTest::newRow("Copy") << "[Copy('Raccomandata', 1, 5)]"
                          << "Racco";
    QTest::newRow("Copy middle") << "[Copy('Raccomandata', 6, 100)]"
                                 << "mandata";
    QTest::newRow("Copy from 0") << "[Copy('abc', 0, 2)]"
                                 << "ab";
    QTest::newRow("Copy past end") << "[Copy('abc', 5, 2)]"
                                   << "";
    QTest::newRow("Copy negative count") << "[Copy('abc', 1, -1)]"
                                         << "";
    QTest::newRow("Length") << "[Length('abc')]"
                            << "3";
    // Length of a null field is 0.
    QTest::newRow("Length empty") << R"([Length(<frxDBDataset1."Vuoto">)])"
                                  << "0";
    // Pos is 1-based and returns 0 when the text is absent.
    QTest::newRow("Pos") << "[Pos('c', 'abc')]"
                         << "3";
    QTest::newRow("Pos absent") << "[Pos('z', 'abc')]"
                                << "0";
    QTest::newRow("IntToStr") << "[IntToStr(42)]"
                              << "42";
    // IntToStr rounds half to even: 2.5 gives 2 and 3.5 gives 4.
    QTest::newRow("IntToStr half even") << "[IntToStr(2.5)]-[IntToStr(3.5)]"
                                        << "2-4";
    QTest::newRow("FloatToStr") << "[FloatToStr(1234.5)]"
                                << "1234,5";
    // FloatToStr prints up to 15 significant digits: one third gives "0,333333333333333".
    QTest::newRow("FloatToStr third") << "[FloatToStr(1 / 3)]"
                                      << "0,333333333333333";
    QTest::newRow("FormatFloat") << "[FormatFloat('#,##0.00', 1234.5)]"
                                 << "1.234,50";
    QTest::newRow("FormatFloat field") << R"([FormatFloat('0.00', <frxDBDataset1."AssegnoEuro">)])"
                                       << "1234,50";
    QTest::newRow("FormatDateTime") << R"([FormatDateTime('dd/mm/yyyy', <frxDBDataset1."Data">)])"
                                    << "05/03/2024";
    QTest::newRow("FormatDateTime time") << "[FormatDateTime('hh:nn', Time)]"
                                         << "14:07";
    QTest::newRow("DateToStr") << R"([DateToStr(<frxDBDataset1."Data">)])"
                               << "05/03/2024";
    // Inside an expression, "[2.5]" is an argument list for Format, not a memo bracket.
    QTest::newRow("Format list") << "[Format('%.2f', [2.5])]"
                                 << "2,50";
    // The mask ends in ";0; ", so the input holds only the seven digits and the mask inserts "."
    // and "-". A short input, as in the next row, is padded with the blank character "_".
    QTest::newRow("FormatMaskText") << "[FormatMaskText('99.999-99;0; ', '0018412')]"
                                    << "00.184-12";
    QTest::newRow("FormatMaskText short") << "[FormatMaskText('99.999-99;0;_', '0018')]"
                                          << "00.18_-__";
    // ">" upper-cases the following letters. ";1;" means the literal space is already present in
    // the input "rm 12".
    QTest::newRow("FormatMaskText literals") << "[FormatMaskText('>LL 99;1; ', 'rm 12')]"
                                             << "RM 12";
    QTest::newRow("nested calls") << R"([UpperCase(Copy(Trim(<frxDBDataset1."Nome">), 1, 2))])"
                                  << "AN";
    QTest::newRow("two expressions") << "[1][2]"
                                     << "12";
    // CR/LF line breaks outside brackets are copied unchanged.
    QTest::newRow("line breaks kept") << "A\r\n[1]\r\nB"
                                      << "A\r\n1\r\nB";
}

void TestExpression::expand()
{
    QFETCH(QString, memo);
    QFETCH(QString, expected);
    const ExpandResult r = expandText(memo, m_ctx);
    // Errors are checked first, and the joined messages are printed, so a failing row shows why it
    // failed.
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(u'\n')));
    QCOMPARE(r.text, expected);
}

void TestExpression::errors_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("messages"); // one fragment per expected error

    // A failed expression adds nothing, and the text on both sides is kept.
    QTest::newRow("unknown name") << "A[Sconosciuto]B"
                                  << "AB" << QStringList{"nome sconosciuto \"Sconosciuto\""};
    QTest::newRow("unknown field") << R"(x[frxDBDataset1."Manca"]y)"
                                   << "xy" << QStringList{"campo sconosciuto frxDBDataset1.\"Manca\""};
    // An unknown dataset is reported as an unknown field.
    QTest::newRow("unknown dataset") << R"([<Altro."Destinatario">])"
                                     << "" << QStringList{"campo sconosciuto"};
    QTest::newRow("unknown function") << "[Foo(1)]"
                                      << "" << QStringList{"funzione sconosciuta \"Foo\""};
    QTest::newRow("incomplete") << "[1 +]"
                                << "" << QStringList{"espressione incompleta"};
    QTest::newRow("missing paren") << "[(1 + 2]"
                                   << "" << QStringList{"atteso ')'"};
    // The position is 1-based within the expression text: in "1 2" the second token starts at 3.
    QTest::newRow("extra token") << "[1 2]"
                                 << "" << QStringList{"simbolo inatteso \"2\" alla posizione 3"};
    QTest::newRow("division by zero") << "[1 / 0]"
                                      << "" << QStringList{"divisione per zero"};
    // mod by zero gives the same message as division by zero.
    QTest::newRow("mod by zero") << "[1 mod 0]"
                                 << "" << QStringList{"divisione per zero"};
    QTest::newRow("argument count") << "[Copy('a')]"
                                    << "" << QStringList{"Copy richiede 2 o 3 argomenti"};
    QTest::newRow("empty") << "a[]b"
                           << "ab" << QStringList{"espressione vuota"};
    QTest::newRow("blank") << "[  ]"
                           << "" << QStringList{"espressione vuota"};
    // The string runs past "]", yet the expression still ends at that bracket, so "y" survives.
    QTest::newRow("unclosed string") << "x[ 'abc ]y"
                                     << "xy" << QStringList{"stringa non chiusa"};
    // Comparisons do not chain: a second "=" is an error.
    QTest::newRow("chained compare") << "[1 = 1 = 1]"
                                     << "" << QStringList{"confronto inatteso"};
    QTest::newRow("bad character") << "[1 @ 2]"
                                   << "" << QStringList{"carattere inatteso '@'"};
    // Unlike "+", "-" between text and a number is a type error.
    QTest::newRow("text minus number") << "['a' - 1]"
                                       << "" << QStringList{"tipi incompatibili"};
    QTest::newRow("IIF not logical") << "[IIF('x', 1, 2)]"
                                     << "" << QStringList{"IIF"};
    QTest::newRow("bad number arg") << "[IntToStr('tre')]"
                                    << "" << QStringList{"IntToStr"};
    QTest::newRow("bad date arg") << "[DateToStr('ieri')]"
                                  << "" << QStringList{"non è una data"};
    QTest::newRow("misplaced operator") << "[and 1]"
                                        << "" << QStringList{"operatore \"and\" fuori posto"};
    // Each failing expression gives its own message, quoting its bracketed text, in memo order.
    // The good "[1]" still expands, and the spaces between the failures remain.
    QTest::newRow("two failures, text kept") << "[A] e [B] [1]"
                                             << " e  1" << QStringList{"\"[A]\"", "\"[B]\""};
}

// Messages are matched by index, so their order matters. Each must start with the fixed prefix and
// contain its fragment.
void TestExpression::errors()
{
    QFETCH(QString, memo);
    QFETCH(QString, expected);
    QFETCH(QStringList, messages);
    const ExpandResult r = expandText(memo, m_ctx);
    QCOMPARE(r.text, expected);
    QCOMPARE(r.errors.size(), messages.size());
    for (int i = 0; i < messages.size(); ++i) {
        QVERIFY2(r.errors.at(i).startsWith(QStringLiteral("Errore nell'espressione \"[")), qPrintable(r.errors.at(i)));
        QVERIFY2(r.errors.at(i).contains(messages.at(i)), qPrintable(r.errors.at(i)));
    }
}

// The memo-wide format and hideZeros apply to expressions that carry no inline "#" format.
void TestExpression::memoFormat_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<DisplayFormat::Kind>("kind");
    QTest::addColumn<QString>("formatStr");
    QTest::addColumn<bool>("hideZeros");
    QTest::addColumn<QString>("expected");

    using K = DisplayFormat::Kind;
    const QString amount = QStringLiteral(R"([frxDBDataset1."AssegnoEuro"])");
    const QString zero = QStringLiteral(R"([frxDBDataset1."Zero"])");
    const QString empty = QStringLiteral(R"([frxDBDataset1."Vuoto"])");
    QTest::newRow("amount") << amount << K::Numeric << "%2.2n" << true << "1.234,50";
    // hideZeros blanks a numeric zero. A missing value is blank with or without it.
    QTest::newRow("zero hidden") << zero << K::Numeric << "%2.2n" << true << "";
    QTest::newRow("zero shown") << zero << K::Numeric << "%2.2n" << false << "0,00";
    QTest::newRow("missing amount") << empty << K::Numeric << "%2.2n" << true << "";
    QTest::newRow("missing amount shown") << empty << K::Numeric << "%2.2n" << false << "";
    // A zero is hidden even when no format is set.
    QTest::newRow("zero without format") << zero << K::None << "" << true << "";
    // Only numeric zeros are hidden: the text '0' still prints.
    QTest::newRow("text not hidden") << "[ '0' ]" << K::None << "" << true << "0";
    // Hiding the zero keeps the literal text around it.
    QTest::newRow("literal kept") << "€ " + zero << K::Numeric << "%2.2n" << true << "€ ";
    QTest::newRow("flag true") << R"([frxDBDataset1."ViaAerea"])" << K::Boolean << " ,X" << false << "X";
    QTest::newRow("flag false") << R"([frxDBDataset1."AR"])" << K::Boolean << " ,X" << false << " ";
    // A missing value under a Boolean format gives the false text, a space.
    QTest::newRow("flag missing") << empty << K::Boolean << " ,X" << false << " ";
    // The inline "#n%.2f" overrides the memo's "%2.2n", so Page# 2 prints "2,00".
    QTest::newRow("inline wins") << "[Page# #n%.2f]" << K::Numeric << "%2.2n" << false << "2,00";
    QTest::newRow("date memo") << "[Date]" << K::DateTime << "dd.mm.yy" << false << "05.03.24";
}

void TestExpression::memoFormat()
{
    QFETCH(QString, memo);
    QFETCH(DisplayFormat::Kind, kind);
    QFETCH(QString, formatStr);
    QFETCH(bool, hideZeros);
    QFETCH(QString, expected);
    DisplayFormat fmt;
    fmt.kind = kind;
    fmt.formatStr = formatStr;
    // Every row uses a comma as the decimal mark. It matches the Italian locale, so the expected
    // texts are the same.
    fmt.decimalSeparator = QStringLiteral(",");
    const ExpandResult r = expandText(memo, m_ctx, fmt, hideZeros);
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(u'\n')));
    QCOMPARE(r.text, expected);
    // The compiled form gives the same as the cached helper.
    QCOMPARE(CompiledText(memo).expand(m_ctx, fmt, hideZeros).text, expected);
}

// The layout needs to know which memos call for a second pass.
void TestExpression::variablesUsed()
{
    // usesVariable ignores case and also finds names inside function arguments.
    QVERIFY(
        CompiledText(QStringLiteral("Pagina [Page#] di [totalpages#]")).usesVariable(QStringLiteral("TotalPages#")));
    QVERIFY(
        CompiledText(QStringLiteral("[IIF(<TotalPages#> > 1, 'a', 'b')]")).usesVariable(QStringLiteral("TotalPages#")));
    // The name inside a string literal, or in plain text outside brackets, does not count as a
    // use.
    QVERIFY(!CompiledText(QStringLiteral("[Page#] ['TotalPages#']")).usesVariable(QStringLiteral("TotalPages#")));
    QVERIFY(!CompiledText(QStringLiteral("TotalPages#")).usesVariable(QStringLiteral("TotalPages#")));

    // variables() lists variable names in order of appearance, without angle brackets, and leaves
    // out the dataset field.
    const Expression e = Expression::parse(QStringLiteral("<Page#> + Line# + <ds.\"x\">"));
    QVERIFY(e.isValid());
    QCOMPARE(e.variables(), (QStringList{QStringLiteral("Page#"), QStringLiteral("Line#")}));

    // Parts alternate text and expression: "a ", "[1]", " b ", "[2 #n%d]". The last one, at index
    // 3, carries the inline format.
    const CompiledText t(QStringLiteral("a [1] b [2 #n%d]"));
    QCOMPARE(t.parts().size(), 4);
    QVERIFY(t.parts().at(3).hasInlineFormat);
    QCOMPARE(t.parts().at(3).inlineFormat.formatStr, QStringLiteral("%d"));
}

// A memo is parsed once but evaluated again for every row.
void TestExpression::cacheKeepsNoValues()
{
    // A local context, so these writes never touch m_ctx.
    MapContext ctx;
    const QString memo = QStringLiteral(R"(N. [ds."n"])");
    for (int i = 0; i < 3; ++i) {
        // Each pass overwrites the same key. The expected text changes with i, so no value from an
        // earlier pass may be reused.
        ctx.fields.insert(QStringLiteral("ds.n"), i);
        QCOMPARE(expandText(memo, ctx).text, QStringLiteral("N. %1").arg(i));
    }
    // Parsed once and evaluated twice: integer times integer yields qint64, and the second call
    // sees the new value.
    const Expression e = Expression::parse(QStringLiteral("ds.\"n\" * 10"));
    ctx.fields.insert(QStringLiteral("ds.n"), 4);
    QCOMPARE(e.evaluate(ctx), QVariant(qint64(40)));
    ctx.fields.insert(QStringLiteral("ds.n"), 5);
    QCOMPARE(e.evaluate(ctx), QVariant(qint64(50)));
}

// Deep nesting and long garbage come back as errors, never as a crash.
void TestExpression::hostileInput()
{
    // 5000 nested parentheses hit the nesting limit. The memo expands to empty text with exactly
    // one error.
    const QString deep = QStringLiteral("[") + QString(5000, u'(') + u'1' + QString(5000, u')') + u']';
    ExpandResult r = expandText(deep, m_ctx);
    QCOMPARE(r.text, QString());
    QCOMPARE(r.errors.size(), 1);
    QVERIFY(r.errors.at(0).contains(QStringLiteral("troppo annidata")));

    // 5000 unary minuses also nest and give a single error.
    const QString minus = QStringLiteral("[") + QString(5000, u'-') + u'1' + u']';
    r = expandText(minus, m_ctx);
    QCOMPARE(r.errors.size(), 1);

    // A long chain would make the evaluator recurse as deep as it is long.
    QString chain = QStringLiteral("[");
    // 100001 operands exceed the length limit, while the 501 operands below still evaluate to
    // "501".
    for (int i = 0; i < 100000; ++i)
        chain += QStringLiteral("1+");
    chain += QStringLiteral("1]");
    r = expandText(chain, m_ctx);
    QCOMPARE(r.errors.size(), 1);
    QVERIFY(r.errors.at(0).contains(QStringLiteral("troppo lunga")));
    QString sum = QStringLiteral("[");
    for (int i = 0; i < 500; ++i)
        sum += QStringLiteral("1+");
    sum += QStringLiteral("1]");
    QCOMPARE(expandText(sum, m_ctx).text, QStringLiteral("501"));

    // Each 20-digit literal is too large for a 64-bit integer. The product is still computed, with
    // no error, and prints in exponent form.
    const QString big = QStringLiteral("[99999999999999999999 * 99999999999999999999]");
    r = expandText(big, m_ctx);
    QVERIFY(r.errors.isEmpty());
    QVERIFY(r.text.contains(u'E'));

    // The maximum qint64 plus 1 overflows into a real. It prints with 15 significant digits and an
    // unpadded "E18".
    r = expandText(QStringLiteral("[9223372036854775807 + 1]"), m_ctx);
    QVERIFY(r.errors.isEmpty());
    QCOMPARE(r.text, QStringLiteral("9,22337203685478E18"));

    // The first expression is the string "]". A stray "]" stays as text, and the unclosed "["
    // openings after it are also kept literally.
    r = expandText(QStringLiteral("[']'] ] [ [ ['"), m_ctx);
    QCOMPARE(r.text, QStringLiteral("] ] [ [ ['"));
}

// Runs the slots in declaration order. initTestCase runs first, so m_ctx is filled before any row.
QTEST_GUILESS_MAIN(TestExpression)
#include "ExpressionTest.moc"
