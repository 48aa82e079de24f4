/*
 * Checks a typed Italian fiscal code after trimming and upper-casing it. A code made only of
 * digits is taken as an 11-digit number checked by companyCheckDigit. Anything else is taken as a
 * 16-character person code whose layout, month letter and final letter from personCheckLetter are
 * checked. Each failure returns Invalid with an Italian message naming the first problem found.
 */
#include "addressbook/FiscalCode.h"

namespace velmora::addressbook {

namespace {

// Values of the characters in odd places (1st, 3rd, ...), for 0-9 and A-Z alike.
constexpr int kOddValue[26] = {1,  0,  5, 7, 9, 13, 15, 17, 19, 21, 2,  4,  18,
                               20, 11, 3, 6, 8, 12, 14, 16, 10, 22, 25, 24, 23};

// Digits and letters both map to 0-based positions, so '7' and 'H' both give 7.
int placeIndex(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'A' && c <= u'Z')
        return c.unicode() - u'A';
    return -1;
}

bool isDigitOrStandIn(QChar c)
{
    // Codes given twice replace digits by these letters.
    return (c >= u'0' && c <= u'9') || QStringLiteral("LMNPQRSTUV").contains(c);
}

bool isLetter(QChar c)
{
    return c >= u'A' && c <= u'Z';
}

} // namespace

QChar FiscalCode::personCheckLetter(const QString &first15)
{
    int sum = 0;
    // Even indexes (the 1st, 3rd, ... characters) take the table value and odd indexes the plain
    // position. A character outside 0-9 and A-Z gives a null QChar. A sum of 53 gives 53 % 26 = 1,
    // the letter B.
    for (int i = 0; i < 15 && i < first15.size(); ++i) {
        const int v = placeIndex(first15.at(i));
        if (v < 0)
            return {};
        sum += (i % 2 == 0) ? kOddValue[v] : v;
    }
    return QChar(u'A' + sum % 26);
}

int FiscalCode::companyCheckDigit(const QString &first10)
{
    int sum = 0;
    for (int i = 0; i < 10 && i < first10.size(); ++i) {
        // For the digits 1234567890 the doubled places give 4, 8, 3, 7, 0 and the others 1, 3, 5,
        // 7, 9. That is a sum of 47, so the check digit is (10 - 7) % 10 = 3.
        int d = first10.at(i).unicode() - u'0';
        if (i % 2 == 1) {
            d *= 2;
            if (d > 9)
                d -= 9;
        }
        sum += d;
    }
    return (10 - sum % 10) % 10;
}

FiscalCode::Result FiscalCode::check(const QString &typed)
{
    const QString code = typed.trimmed().toUpper();
    if (code.isEmpty())
        return {};
    bool allDigits = true;
    for (QChar c : code)
        allDigits = allDigits && c >= u'0' && c <= u'9';

    if (allDigits) {
        if (code.size() != 11)
            return {Verdict::Invalid,
                    QStringLiteral("Un codice numerico deve avere 11 cifre (ne ha %1).").arg(code.size())};
        if (companyCheckDigit(code) != code.at(10).unicode() - u'0')
            return {Verdict::Invalid,
                    QStringLiteral("L'ultima cifra di controllo non corrisponde: il codice è errato.")};
        return {Verdict::Valid, {}};
    }

    // A mix of digits and letters of any length ends up here, so an 11-character code with a
    // letter is reported as not having 16 characters.
    if (code.size() != 16)
        return {Verdict::Invalid,
                QStringLiteral("Il codice fiscale deve avere 16 caratteri (ne ha %1).").arg(code.size())};
    for (int i = 0; i < 16; ++i) {
        const QChar c = code.at(i);
        const bool letterPlace = i < 6 || i == 8 || i == 11 || i == 15;
        if (letterPlace ? !isLetter(c) : !isDigitOrStandIn(c))
            return {Verdict::Invalid,
                    QStringLiteral("Il carattere %1 (\"%2\") non è ammesso in quella posizione.").arg(i + 1).arg(c)};
    }
    if (!QStringLiteral("ABCDEHLMPRST").contains(code.at(8)))
        return {Verdict::Invalid, QStringLiteral("La lettera del mese (\"%1\") non esiste.").arg(code.at(8))};
    const QChar expected = personCheckLetter(code.left(15));
    if (expected != code.at(15))
        return {Verdict::Invalid,
                QStringLiteral("La lettera di controllo dovrebbe essere \"%1\": il codice è errato.").arg(expected)};
    return {Verdict::Valid, {}};
}

} // namespace velmora::addressbook
