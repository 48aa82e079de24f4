#pragma once

#include "letters/WorkingSet.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace velmora::letters {

// What the forms carry as a registered number: the domestic number (twelve digits) or the
// international UPU S10 form (two letters, eight digits, a check digit, two letters).
// A number that fits neither is never refused (the clerk stores what the form shows);
// it is only marked, with a hint that says why.
class RegisteredNumber {
public:
    enum class Verdict { Empty, Domestic, International, WrongCheckDigit, WrongLength, Unrecognised };

    struct Check {
        Verdict verdict = Verdict::Empty;
        // Italian, ready to show beside the box; empty for a good number or an empty box.
        QString hint;
        bool isMarked() const { return !hint.isEmpty(); }
    };

    static Check check(const QString &text);
    // The S10 check digit of eight digits (weights 8 6 4 2 3 5 9 7; 10 gives 0, 11 gives 5);
    // -1 when the text is not eight digits.
    static int s10CheckDigit(QStringView eightDigits);
    // The form two numbers are compared in: spaces dropped, letters in capitals.
    static QString normalised(const QString &text);
};

// A letter of the set whose number is marked (wrong form or used by another letter).
struct MarkedLetter {
    int row = -1; // position in the set
    int recordId = 0; // RecId, as shown beside "Raccomanda n°"
    QString number;
    QString reason; // Italian
};

// The registered numbers of the stored letters, counted once and kept until the set changes,
// so that the duplicate mark of the current letter costs a look-up, not a walk.
class NumberUses : public QObject {
    Q_OBJECT
public:
    explicit NumberUses(WorkingSet *letters, QObject *parent = nullptr);

    // How many stored letters other than `exceptRow` carry the number (compared normalised).
    int usedElsewhere(const QString &number, int exceptRow) const;
    // The hint for a number used by another letter, empty when it is not.
    QString duplicateHint(const QString &number, int exceptRow) const;
    // Every stored letter with a marked number, in the set's order.
    QList<MarkedLetter> markedLetters() const;
    // The question asked before printing when some numbers are marked (empty when none).
    static QString printQuestion(const QList<MarkedLetter> &marked);

private:
    void build() const;
    QString storedNumber(int row) const;

    QPointer<WorkingSet> m_letters;
    int m_numberField = -1;
    mutable QHash<QString, QList<int>> m_rowsByNumber;
    mutable bool m_valid = false;
};

} // namespace velmora::letters
