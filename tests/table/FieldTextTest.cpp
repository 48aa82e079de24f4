/*
 * Tests FieldText, which turns field values into text and back in a given locale. read() parses
 * typed or loaded text into a FieldValue that holds the value or an exact error message. write()
 * renders a value in Display, Editing or File form, either returned or appended to a string.
 * readTypedNumber() and isNumberCharacter() handle the number typed into an amount box. The
 * round-trip and amount tests tie these together, and the last test checks that the system
 * conversion follows the default locale each time it is used.
 */
#include "table/FieldText.h"
#include "table/Table.h"

#include <QDate>
#include <QTest>

using namespace velmora::table;

namespace {

// Italian reads a comma as the decimal mark and a point as the grouping mark, and American does
// the reverse; most rows pit one against the other.
const QLocale italian(QLocale::Italian, QLocale::Italy);
const QLocale american(QLocale::English, QLocale::UnitedStates);

// The label, "Importo" in the read tests, is the name error messages quote; the name "Campo" never
// appears in them.
FieldDef fieldOf(FieldType type, int size = 0, const QString &label = {})
{
    return {QStringLiteral("Campo"), type, size, label, {}};
}

} // namespace

class FieldTextTest : public QObject {
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void write_data();
    void write();
    void writtenTextReadsBack_data();
    void writtenTextReadsBack();
    void typedAmounts_data();
    void typedAmounts();
    void systemFollowsTheDefaultLocale();
};

// Needed so FieldType can be a QTest column and be fetched with QFETCH.
Q_DECLARE_METATYPE(FieldType)

void FieldTextTest::read_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("value");
    // An empty error means the read must succeed.
    QTest::addColumn<QString>("error");

    QTest::newRow("text kept as typed") << italian << FieldType::String << 10 << " Roma " << QVariant(" Roma ") << "";
    QTest::newRow("text cut to its size") << italian << FieldType::String << 5 << "Castello" << QVariant("Caste") << "";
    // "a" plus the emoji takes three UTF-16 units, and cutting at two would split the surrogate
    // pair, so only "a" is kept.
    QTest::newRow("cut never splits a pair")
        << italian << FieldType::String << 2 << "a\U0001F600" << QVariant("a") << "";
    QTest::newRow("memo whole") << italian << FieldType::Memo << 0 << QString(300, u'x') << QVariant(QString(300, u'x'))
                                << "";
    // Empty or blank text gives an invalid QVariant and no error, rather than a zero or a refusal.
    QTest::newRow("empty text is no value") << italian << FieldType::String << 5 << "" << QVariant() << "";
    QTest::newRow("blank amount is no value") << italian << FieldType::Currency << 0 << "  " << QVariant() << "";
    QTest::newRow("amount, comma") << italian << FieldType::Currency << 0 << "12,50" << QVariant(12.5) << "";
    QTest::newRow("amount, signs") << italian << FieldType::Currency << 0 << "-3,25" << QVariant(-3.25) << "";
    QTest::newRow("amount, blanks around") << italian << FieldType::Float << 0 << " 7 " << QVariant(7.0) << "";
    QTest::newRow("amount, thousands point in Italy") // typed numbers may group by thousands
        << italian << FieldType::Currency << 0 << "1.234,50" << QVariant(1234.5) << "";
    // In Italy a lone point that is not followed by exactly three digits is read as a decimal
    // point; see typedAmounts_data.
    QTest::newRow("amount, decimal point in Italy")
        << italian << FieldType::Currency << 0 << "12.50" << QVariant(12.5) << "";
    QTest::newRow("amount, stray point in Italy") << italian << FieldType::Float << 0 << "1.25.0" << QVariant()
                                                  << "'1.25.0' is not a valid floating point value for field 'Importo'";
    QTest::newRow("amount, two separators") << italian << FieldType::Float << 0 << "1,2,3" << QVariant()
                                            << "'1,2,3' is not a valid floating point value for field 'Importo'";
    QTest::newRow("amount, point in America") << american << FieldType::Float << 0 << "0.125" << QVariant(0.125) << "";
    QTest::newRow("amount, comma in America") << american << FieldType::Float << 0 << "1,5" << QVariant()
                                              << "'1,5' is not a valid floating point value for field 'Importo'";
    // A leading plus sign is accepted.
    QTest::newRow("integer") << italian << FieldType::Integer << 0 << "+42" << QVariant(42) << "";
    QTest::newRow("integer, decimals") << italian << FieldType::Integer << 0 << "4,2" << QVariant()
                                       << "'4,2' is not a valid integer value for field 'Importo'";
    QTest::newRow("flag F") << italian << FieldType::Boolean << 0 << "F" << QVariant(false) << "";
    QTest::newRow("flag TRUE") << italian << FieldType::Boolean << 0 << "TRUE" << QVariant(true) << "";
    QTest::newRow("flag t") << italian << FieldType::Boolean << 0 << "t" << QVariant(true) << "";
    // Only the listed true and false forms are accepted, and they are not localised: "sì" is
    // refused.
    QTest::newRow("flag falsey") << italian << FieldType::Boolean << 0 << "falsey" << QVariant()
                                 << "'falsey' is not a valid boolean value for field 'Importo'";
    QTest::newRow("flag sì") << italian << FieldType::Boolean << 0 << "sì" << QVariant()
                             << "'sì' is not a valid boolean value for field 'Importo'";
    QTest::newRow("date, four-digit year")
        << italian << FieldType::Date << 0 << "05/03/2024" << QVariant(QDate(2024, 3, 5)) << "";
    // The two-digit year 24 is read as 2024.
    QTest::newRow("date, two-digit year")
        << italian << FieldType::Date << 0 << "5/3/24" << QVariant(QDate(2024, 3, 5)) << "";
    QTest::newRow("date, American order")
        << american << FieldType::Date << 0 << "3/5/2024" << QVariant(QDate(2024, 3, 5)) << "";
    // Date errors do not name the field, unlike the number and flag errors.
    QTest::newRow("date, 31 February") << italian << FieldType::Date << 0 << "31/02/2024" << QVariant()
                                       << "'31/02/2024' is not a valid date";
    QTest::newRow("date, words") << italian << FieldType::Date << 0 << "domani" << QVariant()
                                 << "'domani' is not a valid date";
}

void FieldTextTest::read()
{
    QFETCH(QLocale, locale);
    QFETCH(FieldType, type);
    QFETCH(int, size);
    QFETCH(QString, text);
    QFETCH(QVariant, value);
    QFETCH(QString, error);

    const FieldValue got = FieldText(locale).read(fieldOf(type, size, QStringLiteral("Importo")), text);
    QCOMPARE(got.error, error);
    // ok() must agree with whether an error message was set.
    QCOMPARE(got.ok(), error.isEmpty());
    QCOMPARE(got.value, value);
}

void FieldTextTest::write_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("editing");
    QTest::addColumn<QString>("file");

    // The address book's float format "0.######".
    QTest::newRow("float, whole") << italian << FieldType::Float << QVariant(1234.0) << "1234"
                                  << "1234"
                                  << "1234";
    QTest::newRow("float, decimals") << italian << FieldType::Float << QVariant(1234.5) << "1234,5"
                                     << "1234,5"
                                     << "1234,5";
    QTest::newRow("float, six decimals at most") << italian << FieldType::Float << QVariant(0.12345678) << "0,123457"
                                                 << "0,123457"
                                                 << "0,123457";
    QTest::newRow("float, rounds to zero") << italian << FieldType::Float << QVariant(-0.0000001) << "0"
                                           << "0"
                                           << "0";
    QTest::newRow("float, negative") << american << FieldType::Float << QVariant(-2.25) << "-2.25"
                                     << "-2.25"
                                     << "-2.25";
    QTest::newRow("float, negative whole") << italian << FieldType::Float << QVariant(-40.0) << "-40"
                                           << "-40"
                                           << "-40";
    QTest::newRow("float, negative zero") << italian << FieldType::Float << QVariant(-0.0) << "0"
                                          << "0"
                                          << "0";
    // Large whole values are written in full, with no exponent.
    QTest::newRow("float, beyond whole digits") << american << FieldType::Float << QVariant(1e16) << "10000000000000000"
                                                << "10000000000000000"
                                                << "10000000000000000";
    // Amounts: the currency format while shown, a plain number while typed into and in files.
    QTest::newRow("currency") << italian << FieldType::Currency << QVariant(1234.5) << italian.toCurrencyString(1234.5)
                              << "1234,50"
                              << "1234,50";
    QTest::newRow("currency, America") << american << FieldType::Currency << QVariant(0.5)
                                       << american.toCurrencyString(0.5) << "0.50"
                                       << "0.50";
    QTest::newRow("integer, no grouping") << italian << FieldType::Integer << QVariant(123456) << "123456"
                                          << "123456"
                                          << "123456";
    QTest::newRow("flag") << italian << FieldType::Boolean << QVariant(false) << "False"
                          << "False"
                          << "False";
    QTest::newRow("date, Italy") << italian << FieldType::Date << QVariant(QDate(2024, 3, 5)) << "05/03/2024"
                                 << "05/03/2024"
                                 << "05/03/2024";
    QTest::newRow("date, America") << american << FieldType::Date << QVariant(QDate(2024, 3, 5)) << "3/5/2024"
                                   << "3/5/2024"
                                   << "3/5/2024";
    // An invalid value writes as empty text in every form.
    QTest::newRow("no value") << italian << FieldType::Currency << QVariant() << ""
                              << ""
                              << "";
}

void FieldTextTest::write()
{
    QFETCH(QLocale, locale);
    QFETCH(FieldType, type);
    QFETCH(QVariant, value);
    QFETCH(QString, display);
    QFETCH(QString, editing);
    QFETCH(QString, file);

    const FieldText conversion(locale);
    const FieldDef field = fieldOf(type);
    QCOMPARE(conversion.write(field, value, FieldText::Form::Display), display);
    QCOMPARE(conversion.write(field, value, FieldText::Form::Editing), editing);
    QCOMPARE(conversion.write(field, value, FieldText::Form::File), file);
    // The appending overload must add to the existing text, and the leading ">" shows it did not
    // replace it.
    QString appended = QStringLiteral(">");
    conversion.write(field, value, FieldText::Form::File, appended);
    QCOMPARE(appended, QLatin1Char('>') + file);
}

void FieldTextTest::writtenTextReadsBack_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<QVariant>("value");

    // German is added as a second locale that writes decimals with a comma.
    for (const QLocale &loc : {italian, american, QLocale(QLocale::German, QLocale::Germany)}) {
        const QByteArray name = loc.name().toLatin1();
        QTest::newRow(name + " amount") << loc << FieldType::Currency << QVariant(-98765.43);
        // 0.000125 fits in the six decimals the float format keeps, so it can come back exactly.
        QTest::newRow(name + " float") << loc << FieldType::Float << QVariant(0.000125);
        QTest::newRow(name + " date") << loc << FieldType::Date << QVariant(QDate(1999, 12, 31));
        QTest::newRow(name + " integer") << loc << FieldType::Integer << QVariant(-7);
        QTest::newRow(name + " flag") << loc << FieldType::Boolean << QVariant(true);
    }
}

void FieldTextTest::writtenTextReadsBack()
{
    QFETCH(QLocale, locale);
    QFETCH(FieldType, type);
    QFETCH(QVariant, value);

    const FieldText conversion(locale);
    const FieldDef field = fieldOf(type);
    // Only the Editing and File forms are required to read back to the same value.
    for (FieldText::Form form : {FieldText::Form::Editing, FieldText::Form::File}) {
        const QString text = conversion.write(field, value, form);
        const FieldValue back = conversion.read(field, text);
        QVERIFY2(back.ok(), qPrintable(back.error));
        QCOMPARE(back.value, value);
    }
}

// A "." typed into an amount is read as the clerk meant it, or refused; never dropped.
void FieldTextTest::typedAmounts_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");

    // Decimal point: a lone "." with no comma, not followed by exactly three digits.
    QTest::newRow("12.50") << italian << "12.50" << true << 12.5;
    QTest::newRow("12.5") << italian << "12.5" << true << 12.5;
    QTest::newRow("3.25 (keypad on a layout giving a point)") << italian << "3.25" << true << 3.25;
    QTest::newRow(".5") << italian << ".5" << true << 0.5;
    QTest::newRow("-0.75") << italian << "-0.75" << true << -0.75;
    QTest::newRow("12.") << italian << "12." << true << 12.0;
    QTest::newRow("1.2345, as the import reads it") << italian << "1.2345" << true << 1.2345;
    // Thousands separators: groups of three in the whole part.
    QTest::newRow("1.250") << italian << "1.250" << true << 1250.0;
    QTest::newRow("1.250,50") << italian << "1.250,50" << true << 1250.5;
    QTest::newRow("1.250.000") << italian << "1.250.000" << true << 1250000.0;
    QTest::newRow("-12.345.678,9") << italian << "-12.345.678,9" << true << -12345678.9;
    QTest::newRow("plain comma") << italian << "3,25" << true << 3.25;
    QTest::newRow("blanks around") << italian << " 12.50 " << true << 12.5;
    // Neither: refused with the conversion message rather than read as something else.
    QTest::newRow("0.125, no leading zero group") << italian << "0.125" << false << 0.0;
    QTest::newRow("1234.567, first group too long") << italian << "1234.567" << false << 0.0;
    QTest::newRow("1.25.0") << italian << "1.25.0" << false << 0.0;
    QTest::newRow("1.2.3") << italian << "1.2.3" << false << 0.0;
    QTest::newRow("12.345.6") << italian << "12.345.6" << false << 0.0;
    // A point after the comma, or groups after a decimal point, are refused.
    QTest::newRow("1,5.3, point after the comma") << italian << "1,5.3" << false << 0.0;
    QTest::newRow("12.5,3") << italian << "12.5,3" << false << 0.0;
    QTest::newRow("lone point") << italian << "." << false << 0.0;
    QTest::newRow("two commas") << italian << "1,2,3" << false << 0.0;
    // Where "." is the decimal point it stays one.
    QTest::newRow("American 1.250") << american << "1.250" << true << 1.25;
    QTest::newRow("American 1.2.3") << american << "1.2.3" << false << 0.0;
}

void FieldTextTest::typedAmounts()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);

    const FieldText conversion(locale);
    // got starts at -1, so a success that left it untouched would show up.
    double got = -1;
    QCOMPARE(conversion.readTypedNumber(text, got), ok);
    if (ok)
        QCOMPARE(got, value);
    // Every amount box reads through read(); files keep the plain locale number.
    const FieldValue read = conversion.read(fieldOf(FieldType::Currency, 0, QStringLiteral("Importo")), text);
    QCOMPARE(read.ok(), ok);
    if (ok)
        QCOMPARE(read.value.toDouble(), value);
    // The characters of every accepted text can be typed into an amount box.
    if (ok) {
        // Every character of an accepted amount must pass the box's character filter, so the
        // filter never blocks text that would read.
        for (QChar c : text.trimmed())
            QVERIFY2(conversion.isNumberCharacter(c), qPrintable(QString(c)));
    }
}

void FieldTextTest::systemFollowsTheDefaultLocale()
{
    // The default locale is saved here and restored at the end, so later tests are unaffected.
    const QLocale before;
    Table t(QStringLiteral("T"), {fieldOf(FieldType::Float)});
    t.open();
    t.append();
    t.setValue(0, 2.5);
    QLocale::setDefault(italian);
    // The same stored 2.5 is shown as "2,5" and then "2.5", so the text follows the default locale
    // at the moment text() is called, not when the value was set.
    QCOMPARE(t.text(0), QStringLiteral("2,5"));
    QCOMPARE(FieldText::system().locale(), italian);
    QLocale::setDefault(american);
    QCOMPARE(t.text(0), QStringLiteral("2.5"));
    QLocale::setDefault(before);
}

QTEST_GUILESS_MAIN(FieldTextTest)
#include "FieldTextTest.moc"
