/*
 * Checks formatValue against a table of rows, each giving a format kind, a format string, optional
 * decimal and thousand marks, an input value and the exact text expected. format_data fills the
 * table, and format builds one DisplayFormat per row and compares the result. initTestCase makes
 * Italian the default locale before any row runs. Rows that leave the marks empty therefore expect
 * a decimal comma, dot grouping and Italian day and month names. englishLocale switches the locale
 * for its own checks and puts Italian back afterwards.
 */
#include "report/expr/DisplayFormat.h"
#include "DisplayFormatKind.h"

#include <QDateTime>
#include <QLocale>
#include <QTest>

using velmora::report::DisplayFormat;
using velmora::report::formatValue;

class TestDisplayFormat : public QObject {
    Q_OBJECT

private slots:
    // Set once for the whole run. Every row with empty separator columns, and every date row with
    // names, relies on this locale.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy)); }

    void format_data();
    void format();
    void englishLocale();
};

void TestDisplayFormat::format_data()
{
    // Column names and types must match the QFETCH calls in format(), and every newRow must stream
    // its values in this column order.
    QTest::addColumn<DisplayFormat::Kind>("kind");
    QTest::addColumn<QString>("formatStr");
    // An empty decimal or thousand column means the locale picks the mark.
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<QString>("thousand");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");

    using K = DisplayFormat::Kind;
    // All three values share one day. afternoon covers 24-hour output and the pm marker, and
    // morning at 00:05 covers hour 0 in 12-hour form.
    const QDate day(2024, 3, 5); // a Tuesday
    const QDateTime afternoon(day, QTime(14, 7, 9));
    const QDateTime morning(day, QTime(0, 5, 0));

    // Flags: the text before the comma for false, after it for true.
    QTest::newRow("bool true") << K::Boolean << " ,X"
                               << ""
                               << "" << QVariant(true) << "X";
    // For false the text before the comma is used, so " ,X" gives a single space.
    QTest::newRow("bool false") << K::Boolean << " ,X"
                                << ""
                                << "" << QVariant(false) << " ";
    // A missing value counts as false under a Boolean format, unlike a Numeric format, where a
    // missing value gives empty text.
    QTest::newRow("bool missing") << K::Boolean << " ,X"
                                  << ""
                                  << "" << QVariant() << " ";
    // An empty string is also treated as false.
    QTest::newRow("bool empty text") << K::Boolean << " ,X"
                                     << ""
                                     << "" << QVariant(QString()) << " ";
    // The integer 1 reads as true, and the text "False" in the next row reads as false.
    QTest::newRow("bool as number") << K::Boolean << "No,Sì"
                                    << ""
                                    << "" << QVariant(1) << "Sì";
    QTest::newRow("bool as text") << K::Boolean << "No,Sì"
                                  << ""
                                  << "" << QVariant("False") << "No";
    // With no comma in the format, a false value comes out as empty text.
    QTest::newRow("bool no comma") << K::Boolean << "X"
                                   << ""
                                   << "" << QVariant(false) << "";
    // With no format texts the flag prints as "True", not in a localized form.
    QTest::newRow("bool no texts") << K::Boolean << ""
                                   << ""
                                   << "" << QVariant(true) << "True";
    // Text that cannot be read as a flag comes back unchanged.
    QTest::newRow("bool not a flag") << K::Boolean << " ,X"
                                     << ""
                                     << "" << QVariant("forse") << "forse";

    // Format strings.
    QTest::newRow("n amount") << K::Numeric << "%2.2n"
                              << ","
                              << "" << QVariant(1234.5) << "1.234,50";
    // Same result as the row above, where "," is named as the decimal mark. With no marks named,
    // the Italian locale supplies the comma and the grouping dot.
    QTest::newRow("n locale") << K::Numeric << "%2.2n"
                              << ""
                              << "" << QVariant(1234.5) << "1.234,50";
    // Grouping repeats every three digits, and .891 rounds to two decimals: 1234567.891 gives
    // "1.234.567,89".
    QTest::newRow("n millions") << K::Numeric << "%2.2n"
                                << ","
                                << "" << QVariant(1234567.891) << "1.234.567,89";
    QTest::newRow("n negative") << K::Numeric << "%2.2n"
                                << ","
                                << "" << QVariant(-1234.5) << "-1.234,50";
    QTest::newRow("n zero") << K::Numeric << "%2.2n"
                            << ","
                            << "" << QVariant(0.0) << "0,00";
    // Grouping is applied after rounding: 999.999 becomes 1000,00 and then gains a dot.
    QTest::newRow("n small") << K::Numeric << "%2.2n"
                             << ","
                             << "" << QVariant(999.999) << "1.000,00";
    // A missing value under a numeric format gives empty text, not "0,00".
    QTest::newRow("n missing") << K::Numeric << "%2.2n"
                               << ","
                               << "" << QVariant() << "";
    // Naming "." as the decimal mark and "," as the thousand mark swaps the Italian marks.
    QTest::newRow("n named separators") << K::Numeric << "%2.2n"
                                        << "."
                                        << "," << QVariant(1234.5) << "1,234.50";
    // Numeric text is parsed first and accepts either a comma or a dot as the decimal mark, as the
    // next row shows.
    QTest::newRow("n from text") << K::Numeric << "%2.2n"
                                 << ""
                                 << "" << QVariant("1234,5") << "1.234,50";
    QTest::newRow("n from dotted text") << K::Numeric << "%2.2n"
                                        << ""
                                        << "" << QVariant("1234.5") << "1.234,50";
    // An integer input still gets the three decimals that "%2.3n" asks for.
    QTest::newRow("n int") << K::Numeric << "%2.3n"
                           << ""
                           << "" << QVariant(12) << "12,000";
    // Unlike n, the f type does not group thousands.
    QTest::newRow("f") << K::Numeric << "%2.2f"
                       << ""
                       << "" << QVariant(1234.5) << "1234,50";
    // With no precision, f prints two decimals: 3 gives "3,00".
    QTest::newRow("f default precision") << K::Numeric << "%f"
                                         << ""
                                         << "" << QVariant(3) << "3,00";
    QTest::newRow("f comma precision") << K::Numeric << "%2,2f"
                                       << "."
                                       << "" << QVariant(1234.5) << "1234,50";
    // Width 8 right-aligns "3,1" by padding it with five spaces.
    QTest::newRow("f width") << K::Numeric << "%8.1f"
                             << ""
                             << "" << QVariant(3.14159) << "     3,1";
    // The minus flag left-aligns within width 6, and the literal "|" makes the three trailing
    // spaces visible.
    QTest::newRow("f left") << K::Numeric << "%-6.1f|"
                            << ""
                            << "" << QVariant(3.14159) << "3,1   |";
    // The double nearest 1.005 lies just below it, yet "1,01" is expected. This pins rounding that
    // follows the decimal digits as written.
    QTest::newRow("f half up") << K::Numeric << "%.2f"
                               << ""
                               << "" << QVariant(1.005) << "1,01";
    QTest::newRow("f half up 2") << K::Numeric << "%.2f"
                                 << ""
                                 << "" << QVariant(2.675) << "2,68";
    // A half at zero decimals rounds away from zero, so -2.5 gives "-3".
    QTest::newRow("f half negative") << K::Numeric << "%.0f"
                                     << ""
                                     << "" << QVariant(-2.5) << "-3";
    // -0.01 rounds to zero at one decimal, and the sign is dropped rather than printed as "-0,0".
    QTest::newRow("f no minus zero") << K::Numeric << "%.1f"
                                     << ""
                                     << "" << QVariant(-0.01) << "0,0";
    // Literal text around the spec is copied as is, and "%%" prints a single "%".
    QTest::newRow("f literal text") << K::Numeric << "Euro %.2f %%"
                                    << ""
                                    << "" << QVariant(5) << "Euro 5,00 %";
    // g drops trailing zeros, and 100.0 in the next row prints without any decimal part.
    QTest::newRow("g") << K::Numeric << "%g"
                       << ""
                       << "" << QVariant(1234.5) << "1234,5";
    QTest::newRow("g integer") << K::Numeric << "%g"
                               << ""
                               << "" << QVariant(100.0) << "100";
    // Small values switch to exponent form with a signed three-digit exponent.
    QTest::newRow("g tiny") << K::Numeric << "%g"
                            << ""
                            << "" << QVariant(0.000001234) << "1,234E-006";
    // Under g the precision counts significant digits: 3.14159 at 3 gives "3,14".
    QTest::newRow("g precision") << K::Numeric << "%.3g"
                                 << ""
                                 << "" << QVariant(3.14159) << "3,14";
    QTest::newRow("d") << K::Numeric << "%d"
                       << ""
                       << "" << QVariant(42) << "42";
    // Precision under d sets a minimum digit count filled with zeros. The sign stays outside that
    // padding, so -7 gives "-007".
    QTest::newRow("d zero pad") << K::Numeric << "%.3d"
                                << ""
                                << "" << QVariant(7) << "007";
    QTest::newRow("d negative pad") << K::Numeric << "%.3d"
                                    << ""
                                    << "" << QVariant(-7) << "-007";
    // A real number under d rounds half to even: 2.5 gives 2, and 3.5 in the next row gives 4.
    QTest::newRow("d real to even") << K::Numeric << "%d"
                                    << ""
                                    << "" << QVariant(2.5) << "2";
    QTest::newRow("d real") << K::Numeric << "%d"
                            << ""
                            << "" << QVariant(3.5) << "4";
    // With no precision, e prints fourteen decimals in the mantissa and a signed three-digit
    // exponent.
    QTest::newRow("e") << K::Numeric << "%e"
                       << ""
                       << "" << QVariant(1234.5) << "1,23450000000000E+003";
    QTest::newRow("e precision") << K::Numeric << "%.3e"
                                 << ""
                                 << "" << QVariant(-0.0012345) << "-1,23E-003";
    // m adds the locale currency symbol after a grouped amount, separated by a space.
    QTest::newRow("m") << K::Numeric << "%2.2m"
                       << ""
                       << "" << QVariant(1234.5) << "1.234,50 €";
    // x prints hexadecimal in upper case.
    QTest::newRow("x") << K::Numeric << "%x"
                       << ""
                       << "" << QVariant(255) << "FF";
    // An unknown type letter, text under a numeric type, and a spec with no type letter all fall
    // back to the plain value.
    QTest::newRow("bad type prints value") << K::Numeric << "%q"
                                           << ""
                                           << "" << QVariant(12) << "12";
    QTest::newRow("text under %d") << K::Numeric << "%d"
                                   << ""
                                   << "" << QVariant("abc") << "abc";
    QTest::newRow("no type letter") << K::Numeric << "%2.2"
                                    << ""
                                    << "" << QVariant(1.5) << "1,5";

    // FormatFloat masks.
    QTest::newRow("mask grouped") << K::Numeric << "#,##0.00"
                                  << ""
                                  << "" << QVariant(1234.5) << "1.234,50";
    // A leading comma turns grouping on. In "0.00##" two decimals are required and two more are
    // optional, so 1.23456 in the next row rounds at the fourth decimal to "1,2346".
    QTest::newRow("mask leading comma") << K::Numeric << ",0.00##"
                                        << ""
                                        << "" << QVariant(1234.5) << "1.234,50";
    QTest::newRow("mask optional decimals") << K::Numeric << ",0.00##"
                                            << ""
                                            << "" << QVariant(1.23456) << "1,2346";
    // Each 0 forces a digit, so 1234 is padded to nine digits.
    QTest::newRow("mask zeros") << K::Numeric << "000000000"
                                << ""
                                << "" << QVariant(1234) << "000001234";
    // "#" forces no digit, so zero prints as empty text.
    QTest::newRow("mask # of zero") << K::Numeric << "#"
                                    << ""
                                    << "" << QVariant(0) << "";
    // No integer digit is forced, and the unused optional decimal is dropped: 0.5 gives ",5".
    QTest::newRow("mask #.## of half") << K::Numeric << "#.##"
                                       << ""
                                       << "" << QVariant(0.5) << ",5";
    // After a ';' the second section is used for negatives, and it supplies its own signs instead
    // of a minus: -5 gives "(5,00)".
    QTest::newRow("mask negative section") << K::Numeric << "0.00;(0.00)"
                                           << ""
                                           << "" << QVariant(-5) << "(5,00)";
    // 0.001 still picks the third section, the one meant for zero, and that section prints only
    // its quoted literal.
    QTest::newRow("mask zero section") << K::Numeric << "0.00;-0.00;'zero'"
                                       << ""
                                       << "" << QVariant(0.001) << "zero";
    // With a single section, a negative value gets a leading minus.
    QTest::newRow("mask negative plain") << K::Numeric << "#,##0.00"
                                         << ""
                                         << "" << QVariant(-1234.5) << "-1.234,50";
    // "E+" always prints the exponent sign, with at least two exponent digits: 12345 gives
    // "1,23E+04". The "E-" form in the next row prints the sign only for negative exponents.
    QTest::newRow("mask scientific") << K::Numeric << "0.00E+00"
                                     << ""
                                     << "" << QVariant(12345) << "1,23E+04";
    QTest::newRow("mask scientific small") << K::Numeric << "0.0E-00"
                                           << ""
                                           << "" << QVariant(0.00123) << "1,2E-03";
    // Quoted text in a mask is copied as a literal before the digits.
    QTest::newRow("mask literal") << K::Numeric << "'€ '#,##0.00"
                                  << ""
                                  << "" << QVariant(5) << "€ 5,00";
    // An unquoted dash between digit placeholders is also kept, splitting 1234 into "12-34".
    QTest::newRow("mask inner literal") << K::Numeric << "00-00"
                                        << ""
                                        << "" << QVariant(1234) << "12-34";
    // Named marks replace both locale marks in a mask, here "." for decimals and an apostrophe for
    // grouping.
    QTest::newRow("mask separators named") << K::Numeric << "#,##0.00"
                                           << "."
                                           << "'" << QVariant(1234.5) << "1'234.50";

    // Dates and times in Delphi notation, Italian names.
    QTest::newRow("dd/mm/yyyy") << K::DateTime << "dd/mm/yyyy"
                                << ""
                                << "" << QVariant(day) << "05/03/2024";
    // yy gives the last two digits of the year.
    QTest::newRow("dd.mm.yy") << K::DateTime << "dd.mm.yy"
                              << ""
                              << "" << QVariant(day) << "05.03.24";
    // Single d and m print without zero padding.
    QTest::newRow("d/m/yy") << K::DateTime << "d/m/yy"
                            << ""
                            << "" << QVariant(day) << "5/3/24";
    QTest::newRow("hh:nn") << K::DateTime << "hh:nn"
                           << ""
                           << "" << QVariant(afternoon) << "14:07";
    // mm right after hh is read as minutes, not as the month.
    QTest::newRow("hh:mm minutes") << K::DateTime << "hh:mm"
                                   << ""
                                   << "" << QVariant(afternoon) << "14:07";
    QTest::newRow("hh:nn:ss") << K::DateTime << "dd/mm/yyyy hh:nn:ss"
                              << ""
                              << "" << QVariant(afternoon) << "05/03/2024 14:07:09";
    // ddd and dddd give short and full day names in the Italian default locale.
    QTest::newRow("ddd") << K::DateTime << "ddd"
                         << ""
                         << "" << QVariant(day) << "mar";
    QTest::newRow("dddd d mmmm yyyy") << K::DateTime << "dddd d mmmm yyyy"
                                      << ""
                                      << "" << QVariant(day) << "martedì 5 marzo 2024";
    QTest::newRow("dd mmm yyyy") << K::DateTime << "dd mmm yyyy"
                                 << ""
                                 << "" << QVariant(day) << "05 mar 2024";
    QTest::newRow("yyyy") << K::DateTime << "yyyy"
                          << ""
                          << "" << QVariant(day) << "2024";
    // An am/pm marker switches to 12-hour form, so 14 becomes 2. The marker keeps the case it has
    // in the format, as the upper-case row shows.
    QTest::newRow("am/pm") << K::DateTime << "h:nn am/pm"
                           << ""
                           << "" << QVariant(afternoon) << "2:07 pm";
    QTest::newRow("AM/PM upper") << K::DateTime << "HH:MM AM/PM"
                                 << ""
                                 << "" << QVariant(afternoon) << "02:07 PM";
    // Hour 0 shows as 12 in 12-hour form, and "a/p" prints a single letter.
    QTest::newRow("midnight 12h") << K::DateTime << "h:nn a/p"
                                  << ""
                                  << "" << QVariant(morning) << "12:05 a";
    // Quoted text is copied literally into the output.
    QTest::newRow("quoted") << K::DateTime << "'giorno' d"
                            << ""
                            << "" << QVariant(day) << "giorno 5";
    // Text is parsed as a date in either ISO order or Italian day/month/year order.
    QTest::newRow("date from text") << K::DateTime << "dd/mm/yyyy"
                                    << ""
                                    << "" << QVariant("2024-03-05") << "05/03/2024";
    QTest::newRow("date from Italian text") << K::DateTime << "yyyy-mm-dd"
                                            << ""
                                            << "" << QVariant("05/03/2024") << "2024-03-05";
    // A time value alone is accepted by a date format.
    QTest::newRow("time only") << K::DateTime << "hh:nn"
                               << ""
                               << "" << QVariant(QTime(9, 30)) << "09:30";
    // Text that does not parse as a date comes back unchanged, and a missing value gives empty
    // text.
    QTest::newRow("date not a date") << K::DateTime << "dd/mm/yyyy"
                                     << ""
                                     << "" << QVariant("domani") << "domani";
    QTest::newRow("date missing") << K::DateTime << "dd/mm/yyyy"
                                  << ""
                                  << "" << QVariant() << "";

    // No format.
    QTest::newRow("plain real") << K::None << ""
                                << ""
                                << "" << QVariant(1234.5) << "1234,5";
    // With kind None, integers print bare, booleans print "True", and dates and date-times use a
    // day/month/year default.
    QTest::newRow("plain int") << K::None << ""
                               << ""
                               << "" << QVariant(42) << "42";
    QTest::newRow("plain bool") << K::None << ""
                                << ""
                                << "" << QVariant(true) << "True";
    QTest::newRow("plain date") << K::None << ""
                                << ""
                                << "" << QVariant(day) << "05/03/2024";
    QTest::newRow("plain date time") << K::None << ""
                                     << ""
                                     << "" << QVariant(afternoon) << "05/03/2024 14:07:09";
    // Text kind ignores the format string and returns the text as is.
    QTest::newRow("plain text") << K::Text << "%2.2n"
                                << ""
                                << "" << QVariant("Via Roma") << "Via Roma";
    QTest::newRow("plain empty") << K::None << ""
                                 << ""
                                 << "" << QVariant(QString()) << "";
}

// Builds a fresh DisplayFormat from the row's fields, so no setting carries over from one row to
// the next.
void TestDisplayFormat::format()
{
    QFETCH(DisplayFormat::Kind, kind);
    QFETCH(QString, formatStr);
    QFETCH(QString, decimal);
    QFETCH(QString, thousand);
    QFETCH(QVariant, value);
    QFETCH(QString, expected);

    DisplayFormat fmt;
    fmt.kind = kind;
    fmt.formatStr = formatStr;
    fmt.decimalSeparator = decimal;
    fmt.thousandSeparator = thousand;
    // A mismatch prints both strings and names the failing row.
    QCOMPARE(formatValue(value, fmt), expected);
}

// Separators and names follow the locale when the format names none.
void TestDisplayFormat::englishLocale()
{
    // The three results are taken under English and the Italian default is restored before any
    // compare. A failing QCOMPARE returns at once, and it would otherwise leave English set.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    DisplayFormat amount{DisplayFormat::Kind::Numeric, QStringLiteral("%2.2n"), {}, {}};
    DisplayFormat days{DisplayFormat::Kind::DateTime, QStringLiteral("dddd d mmmm"), {}, {}};
    const QString a = formatValue(1234.5, amount);
    const QString d = formatValue(QDate(2024, 3, 5), days);
    // English groups with ",", which clashes with the named decimal ",". The expected "1.234,50"
    // shows grouping switching to "." in that case.
    DisplayFormat comma = amount;
    comma.decimalSeparator = QStringLiteral(",");
    const QString c = formatValue(1234.5, comma);
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    QCOMPARE(a, QStringLiteral("1,234.50"));
    QCOMPARE(d, QStringLiteral("Tuesday 5 March"));
    QCOMPARE(c, QStringLiteral("1.234,50")); // never the same mark for both
}

// Creates a QCoreApplication-based main with no GUI and runs every private slot in declaration
// order.
QTEST_GUILESS_MAIN(TestDisplayFormat)
#include "DisplayFormatTest.moc"
