#pragma once

#include "letters/WorkingSet.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

namespace velmora::letters {

// The rows of the list of letters: which letters a search lets through and in what order,
// without copying the letters. Each letter's searchable text (number, recipient, city,
// province, in small letters, as UTF-8 bytes) is kept once and updated letter by letter as
// the set changes, so a keystroke in the search box is one pass over short byte strings.
class LetterListIndex : public QObject {
    Q_OBJECT
public:
    enum Column { RecordId, Number, Recipient, City, Province, Services, Amount, ColumnCount };

    explicit LetterListIndex(WorkingSet *letters, QObject *parent = nullptr);

    // The services of a letter as the list and the deposit list show them.
    static QString servicesText(bool returnReceipt, bool insured, bool cashOnDelivery);
    // The field shown in a column (empty for Services and Amount, made from several fields).
    static QString columnField(Column column);
    // The amount a letter shows in the list: the cash-on-delivery amount when the letter is
    // cash on delivery, otherwise the insured value when it is insured; no value otherwise.
    static QVariant amount(bool cashOnDelivery, const QVariant &cashAmount, bool insured,
                           const QVariant &insuredAmount);

    // Every word of the search must appear (in any case) in the number, the recipient,
    // the city or the province.
    void setSearch(const QString &text);
    const QString &search() const { return m_search; }
    // Sorts by a column; -1 keeps the set's own order.
    void setSort(int column, Qt::SortOrder order = Qt::AscendingOrder);
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    // True when every letter is shown in the set's own order.
    bool showsAll() const { return m_words.isEmpty() && m_sortColumn < 0; }

    // Reads every letter's search text now (the list calls it when it opens), so that the
    // first keystroke costs no more than the others.
    void prepareSearch() const { ensureKeys(); }

    // The letters shown, as rows of the set, in the order shown.
    QVector<int> rows() const;

private:
    QByteArray searchKey(int row) const;
    void ensureKeys() const;
    void ensureSorted() const;

    QPointer<WorkingSet> m_letters;
    int m_fields[ColumnCount] = {};
    int m_returnReceipt = -1, m_cash = -1, m_cashAmount = -1, m_insured = -1, m_insuredAmount = -1;
    QString m_search;
    QList<QByteArray> m_words;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;

    mutable QVector<QByteArray> m_keys; // per row of the set
    mutable bool m_keysValid = false;
    mutable QVector<int> m_sorted; // every row, in the sort column's order
    mutable bool m_sortedValid = false;
};

} // namespace velmora::letters
