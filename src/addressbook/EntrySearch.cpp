/*
 * Keeps one folded search key per table row, built lazily from the chosen fields and discarded on
 * any change the table signals, and answers substring queries from those keys. Each query
 * remembers its folded text and its result, so that the next, longer text is tested against the
 * earlier matches only.
 */
#include "addressbook/EntrySearch.h"

#include "table/RowCodec.h"
#include "table/SearchText.h"

namespace velmora::addressbook {

using table::Table;

EntrySearch::EntrySearch(Table *table, const QStringList &fields, QObject *parent)
    : QObject(parent)
    , m_table(table)
{
    for (const QString &f : fields) {
        // Field names the table does not know are dropped without notice.
        const int i = table->fieldIndex(f);
        if (i >= 0)
            m_fields.append(i);
    }
    // Connected before any grid, so a grid asking again after a change sees fresh keys.
    connect(table, &Table::rowsReset, this, &EntrySearch::invalidate);
    connect(table, &Table::rowInserted, this, &EntrySearch::invalidate);
    connect(table, &Table::rowRemoved, this, &EntrySearch::invalidate);
    connect(table, &Table::rowChanged, this, &EntrySearch::invalidate);
}

void EntrySearch::invalidate()
{
    m_valid = false;
    m_keys.clear();
    m_lastText.clear();
    m_lastMatches.clear();
}

void EntrySearch::build()
{
    const int count = m_table ? m_table->recordCount() : 0;
    m_keys.resize(count);
    const QVector<QByteArray> &rows = m_table->rows();
    for (int row = 0; row < count; ++row) {
        QString key;
        key.reserve(64);
        for (int f : std::as_const(m_fields)) {
            // Each field's folded text is followed by the separator, so a needle without that
            // character cannot match across two fields.
            table::SearchText::appendFolded(key, table::RowCodec::slice(rows.at(row), f));
            key += QChar(0x1F);
        }
        m_keys[row] = std::move(key);
    }
    m_valid = true;
}

void EntrySearch::prepare()
{
    if (m_table && !m_valid)
        build();
}

QVector<int> EntrySearch::matches(const QString &text)
{
    if (!m_table)
        return {};
    if (!m_valid)
        build();
    const QString needle = table::SearchText::fold(text.trimmed());
    QVector<int> found;
    if (needle.isEmpty()) {
        found.resize(m_keys.size());
        for (int i = 0; i < found.size(); ++i)
            found[i] = i;
    } else if (!m_lastText.isEmpty() && needle.startsWith(m_lastText)) {
        for (int row : std::as_const(m_lastMatches)) {
            if (m_keys.at(row).contains(needle))
                found.append(row);
        }
    } else {
        for (int row = 0; row < m_keys.size(); ++row) {
            if (m_keys.at(row).contains(needle))
                found.append(row);
        }
    }
    // Saved even for an empty needle; the empty text then never serves as the previous text.
    m_lastText = needle;
    m_lastMatches = found;
    return found;
}

} // namespace velmora::addressbook
