#include "letters/LetterListIndex.h"

#include "table/RowCodec.h"
#include "table/SearchText.h"

#include <algorithm>

namespace velmora::letters {

namespace {

const char kSeparator = 0x1F; // never typed, so a word cannot match across two fields

} // namespace

QString LetterListIndex::columnField(Column column)
{
    switch (column) {
    case RecordId:
        return QStringLiteral("RecId");
    case Number:
        return QStringLiteral("NumRaccomandata");
    case Recipient:
        return QStringLiteral("Destinatario");
    case City:
        return QStringLiteral("Des_Comune");
    case Province:
        return QStringLiteral("Des_Provincia");
    case Services:
    case Amount:
    case ColumnCount:
        break;
    }
    return {};
}

QString LetterListIndex::servicesText(bool returnReceipt, bool insured, bool cashOnDelivery)
{
    QStringList parts;
    if (returnReceipt)
        parts << QStringLiteral("A.R.");
    if (insured)
        parts << QStringLiteral("Assicurata");
    if (cashOnDelivery)
        parts << QStringLiteral("Assegno");
    return parts.join(QLatin1Char(' '));
}

QVariant LetterListIndex::amount(bool cashOnDelivery, const QVariant &cashAmount, bool insured,
                                 const QVariant &insuredAmount)
{
    if (cashOnDelivery)
        return cashAmount;
    if (insured)
        return insuredAmount;
    return {};
}

LetterListIndex::LetterListIndex(WorkingSet *letters, QObject *parent)
    : QObject(parent)
    , m_letters(letters)
{
    for (int c = 0; c < ColumnCount; ++c)
        m_fields[c] = letters->fieldIndex(columnField(Column(c)));
    m_returnReceipt = letters->fieldIndex(QStringLiteral("AR"));
    m_cash = letters->fieldIndex(QStringLiteral("Assegno"));
    m_cashAmount = letters->fieldIndex(QStringLiteral("AssegnoEuro"));
    m_insured = letters->fieldIndex(QStringLiteral("Assicurata"));
    m_insuredAmount = letters->fieldIndex(QStringLiteral("AssicurataEuro"));

    connect(letters, &table::Table::rowsReset, this, [this] {
        m_keysValid = false;
        m_sortedValid = false;
    });
    connect(letters, &table::Table::fieldsChanged, this, [this] {
        m_keysValid = false;
        m_sortedValid = false;
    });
    connect(letters, &table::Table::rowInserted, this, [this](int row) {
        if (m_keysValid && row >= 0 && row <= m_keys.size())
            m_keys.insert(row, searchKey(row));
        else
            m_keysValid = false;
        m_sortedValid = false;
    });
    connect(letters, &table::Table::rowRemoved, this, [this](int row) {
        if (m_keysValid && row >= 0 && row < m_keys.size())
            m_keys.remove(row);
        else
            m_keysValid = false;
        m_sortedValid = false;
    });
    connect(letters, &table::Table::rowChanged, this, [this](int row) {
        if (m_keysValid && row >= 0 && row < m_keys.size())
            m_keys[row] = searchKey(row);
        else
            m_keysValid = false;
        m_sortedValid = false;
    });
}

QByteArray LetterListIndex::searchKey(int row) const
{
    QByteArray key;
    key.reserve(64);
    const QByteArray &raw = m_letters->rawRow(row);
    for (Column c : {Number, Recipient, City, Province}) {
        key += table::SearchText::foldUtf8(table::RowCodec::slice(raw, m_fields[c]));
        key += kSeparator;
    }
    return key;
}

void LetterListIndex::ensureKeys() const
{
    if (m_keysValid && m_keys.size() == m_letters->recordCount())
        return;
    const int count = m_letters->recordCount();
    m_keys.resize(count);
    for (int row = 0; row < count; ++row)
        m_keys[row] = searchKey(row);
    m_keysValid = true;
}

void LetterListIndex::ensureSorted() const
{
    const int count = m_letters->recordCount();
    if (m_sortedValid && m_sorted.size() == count)
        return;
    m_sorted.resize(count);
    for (int row = 0; row < count; ++row)
        m_sorted[row] = row;
    const int field = m_fields[m_sortColumn];
    const bool numeric = m_sortColumn == Amount || (field >= 0 && !m_letters->field(field).isText());
    if (numeric) {
        // Numbers by value, empty first.
        QVector<double> keys(count);
        QVector<bool> present(count);
        for (int row = 0; row < count; ++row) {
            const QVariant v = m_sortColumn == Amount
                ? amount(m_letters->rowValue(row, m_cash).toBool(), m_letters->rowValue(row, m_cashAmount),
                         m_letters->rowValue(row, m_insured).toBool(), m_letters->rowValue(row, m_insuredAmount))
                : m_letters->rowValue(row, field);
            present[row] = v.isValid() && !v.isNull();
            keys[row] = present[row] ? v.toDouble() : 0;
        }
        std::stable_sort(m_sorted.begin(), m_sorted.end(), [&](int a, int b) {
            if (present[a] != present[b])
                return !present[a];
            return keys[a] < keys[b];
        });
    } else {
        // Text as the clerk reads it: case and accents do not split the list.
        QVector<QByteArray> keys;
        keys.reserve(count);
        for (int row = 0; row < count; ++row) {
            if (field >= 0) {
                keys.append(table::SearchText::foldUtf8(table::RowCodec::slice(m_letters->rawRow(row), field)));
            } else {
                keys.append(servicesText(m_letters->rowValue(row, m_returnReceipt).toBool(),
                                         m_letters->rowValue(row, m_insured).toBool(),
                                         m_letters->rowValue(row, m_cash).toBool())
                                .toUtf8());
            }
        }
        std::stable_sort(m_sorted.begin(), m_sorted.end(), [&](int a, int b) { return keys.at(a) < keys.at(b); });
    }
    if (m_sortOrder == Qt::DescendingOrder)
        std::reverse(m_sorted.begin(), m_sorted.end());
    m_sortedValid = true;
}

void LetterListIndex::setSearch(const QString &text)
{
    m_search = text;
    m_words.clear();
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        m_words.append(table::SearchText::foldUtf8(word.toUtf8()));
}

void LetterListIndex::setSort(int column, Qt::SortOrder order)
{
    if (column >= ColumnCount)
        column = -1;
    if (column == m_sortColumn && order == m_sortOrder)
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    m_sortedValid = false;
}

QVector<int> LetterListIndex::rows() const
{
    QVector<int> out;
    if (!m_letters)
        return out;
    const int count = m_letters->recordCount();
    const bool sorted = m_sortColumn >= 0;
    if (sorted)
        ensureSorted();
    if (m_words.isEmpty()) {
        if (sorted)
            return m_sorted;
        out.resize(count);
        for (int row = 0; row < count; ++row)
            out[row] = row;
        return out;
    }
    ensureKeys();
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int row = sorted ? m_sorted.at(i) : i;
        const QByteArray &key = m_keys.at(row);
        bool all = true;
        for (const QByteArray &word : m_words) {
            if (!key.contains(word)) {
                all = false;
                break;
            }
        }
        if (all)
            out.append(row);
    }
    return out;
}

} // namespace velmora::letters
