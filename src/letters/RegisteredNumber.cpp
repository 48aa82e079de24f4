#include "letters/RegisteredNumber.h"

namespace velmora::letters {

namespace {

bool allDigits(QStringView s)
{
    for (QChar c : s) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return !s.isEmpty();
}

bool allLetters(QStringView s)
{
    for (QChar c : s) {
        if (c < u'A' || c > u'Z')
            return false;
    }
    return !s.isEmpty();
}

const QString kForms = QStringLiteral("12 cifre, oppure 2 lettere, 9 cifre e 2 lettere (es. RA473124829GB)");

} // namespace

QString RegisteredNumber::normalised(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (!c.isSpace())
            out.append(c.toUpper());
    }
    return out;
}

int RegisteredNumber::s10CheckDigit(QStringView eightDigits)
{
    if (eightDigits.size() != 8 || !allDigits(eightDigits))
        return -1;
    static const int weights[8] = {8, 6, 4, 2, 3, 5, 9, 7};
    int sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += (eightDigits.at(i).unicode() - u'0') * weights[i];
    const int c = 11 - sum % 11;
    return c == 10 ? 0 : c == 11 ? 5 : c;
}

RegisteredNumber::Check RegisteredNumber::check(const QString &text)
{
    const QString n = normalised(text);
    if (n.isEmpty())
        return {Verdict::Empty, {}};
    if (allDigits(n)) {
        if (n.size() == 12)
            return {Verdict::Domestic, {}};
        return {Verdict::WrongLength,
                QStringLiteral("Il numero di raccomandata ha %1 cifre invece di 12").arg(n.size())};
    }
    // Letters at both ends: the international form, with its length and its check digit.
    const bool lettersAround =
        n.size() >= 4 && allLetters(QStringView(n).left(2)) && allLetters(QStringView(n).right(2));
    if (lettersAround && allDigits(QStringView(n).mid(2, n.size() - 4))) {
        const qsizetype digits = n.size() - 4;
        if (digits != 9) {
            return {Verdict::WrongLength,
                    QStringLiteral("Il numero internazionale ha %1 cifre invece di 9 (2 lettere, 9 cifre, 2 lettere)")
                        .arg(digits)};
        }
        const int expected = s10CheckDigit(QStringView(n).mid(2, 8));
        if (n.at(10).unicode() - u'0' != expected) {
            return {Verdict::WrongCheckDigit,
                    QStringLiteral("Cifra di controllo errata: l'ultima cifra dovrebbe essere %1 (%2)")
                        .arg(QString::number(expected), n.left(10) + QString::number(expected) + n.right(2))};
        }
        return {Verdict::International, {}};
    }
    return {Verdict::Unrecognised, QStringLiteral("Numero non riconosciuto: ") + kForms};
}

// --- uses in the set ----------------------------------------------------------

NumberUses::NumberUses(WorkingSet *letters, QObject *parent)
    : QObject(parent)
    , m_letters(letters)
    , m_numberField(letters->fieldIndex(QStringLiteral("NumRaccomandata")))
{
    auto invalidate = [this] { m_valid = false; };
    connect(letters, &table::Table::rowsReset, this, invalidate);
    connect(letters, &table::Table::rowInserted, this, invalidate);
    connect(letters, &table::Table::rowRemoved, this, invalidate);
    connect(letters, &table::Table::rowChanged, this, invalidate);
    connect(letters, &table::Table::stateChanged, this, invalidate); // a store ends an edit
}

QString NumberUses::storedNumber(int row) const
{
    return RegisteredNumber::normalised(m_letters->rowValue(row, m_numberField).toString());
}

void NumberUses::build() const
{
    if (m_valid || !m_letters)
        return;
    m_rowsByNumber.clear();
    const int count = m_letters->recordCount();
    for (int row = 0; row < count; ++row) {
        const QString n = storedNumber(row);
        if (!n.isEmpty())
            m_rowsByNumber[n].append(row);
    }
    m_valid = true;
}

int NumberUses::usedElsewhere(const QString &number, int exceptRow) const
{
    const QString n = RegisteredNumber::normalised(number);
    if (n.isEmpty())
        return 0;
    build();
    const auto it = m_rowsByNumber.constFind(n);
    if (it == m_rowsByNumber.cend())
        return 0;
    return int(it->size() - (it->contains(exceptRow) ? 1 : 0));
}

QString NumberUses::duplicateHint(const QString &number, int exceptRow) const
{
    const QString n = RegisteredNumber::normalised(number);
    if (n.isEmpty())
        return {};
    build();
    const auto it = m_rowsByNumber.constFind(n);
    if (it == m_rowsByNumber.cend())
        return {};
    QStringList others;
    for (int row : *it) {
        if (row != exceptRow)
            others << QString::number(m_letters->rowValue(row, m_letters->autoIncField()).toInt());
    }
    if (others.isEmpty())
        return {};
    const int shown = 5;
    QString list = QStringList(others.mid(0, shown)).join(QStringLiteral(", "));
    if (others.size() > shown)
        list += QStringLiteral(" e altre %1").arg(others.size() - shown);
    return others.size() == 1 ? QStringLiteral("Numero già usato dalla raccomandata n° %1").arg(list)
                              : QStringLiteral("Numero già usato dalle raccomandate n° %1").arg(list);
}

QList<MarkedLetter> NumberUses::markedLetters() const
{
    QList<MarkedLetter> marked;
    if (!m_letters)
        return marked;
    build();
    const int count = m_letters->recordCount();
    for (int row = 0; row < count; ++row) {
        const QString shown = m_letters->rowValue(row, m_numberField).toString();
        QString reason = RegisteredNumber::check(shown).hint;
        if (reason.isEmpty())
            reason = duplicateHint(shown, row);
        if (!reason.isEmpty())
            marked.append({row, m_letters->rowValue(row, m_letters->autoIncField()).toInt(), shown, reason});
    }
    return marked;
}

QString NumberUses::printQuestion(const QList<MarkedLetter> &marked)
{
    if (marked.isEmpty())
        return {};
    QStringList lines;
    lines << (marked.size() == 1 ? QStringLiteral("Una raccomandata ha il numero segnalato:")
                                 : QStringLiteral("%1 raccomandate hanno il numero segnalato:").arg(marked.size()));
    const int shown = 10;
    for (int i = 0; i < marked.size() && i < shown; ++i) {
        const MarkedLetter &m = marked.at(i);
        lines << QStringLiteral("n° %1: %2 - %3").arg(m.recordId).arg(m.number, m.reason);
    }
    if (marked.size() > shown)
        lines << QStringLiteral("... e altre %1.").arg(marked.size() - shown);
    lines << QString() << QStringLiteral("Stampare comunque?");
    return lines.join(QLatin1Char('\n'));
}

} // namespace velmora::letters
