#pragma once

#include <QString>

namespace velmora::addressbook {

// The check of an Italian fiscal code as typed in the address book: a person's code
// (16 characters ending in its check letter, digits replaced by letters allowed for
// codes given twice) or a company's number (11 digits with the check digit of a VAT
// number). A wrong code is only pointed out: the office may have to store what it got.
class FiscalCode {
public:
    enum class Verdict { Empty, Valid, Invalid };

    struct Result {
        Verdict verdict = Verdict::Empty;
        QString problem; // Italian, for the hint; empty unless Invalid
    };

    static Result check(const QString &code);

    // The check letter of the first 15 characters of a person's code (capitals).
    static QChar personCheckLetter(const QString &first15);
    // The check digit of the first 10 digits of a company's number.
    static int companyCheckDigit(const QString &first10);
};

} // namespace velmora::addressbook
