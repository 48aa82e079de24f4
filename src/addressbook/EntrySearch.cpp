#include "addressbook/EntrySearch.h"

namespace velmora::addressbook {

using table::Table;

EntrySearch::EntrySearch(Table *table, const QStringList &fields, QObject *parent)
    : QObject(parent)
    , m_table(table)
{
    for (const QString &f : fields) {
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

QString EntrySearch::fold(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool plain = true;
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            plain = false;
            break;
        }
    }
    if (plain)
        return text.toLower();
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    for (QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_SpacingCombining
            || c.category() == QChar::Mark_Enclosing)
            continue;
        out.append(c.toLower());
    }
    return out;
}

void EntrySearch::build()
{
    const int count = m_table ? m_table->recordCount() : 0;
    m_keys.resize(count);
    for (int row = 0; row < count; ++row) {
        QString key;
        for (int f : m_fields) {
            key += m_table->rowValue(row, f).toString();
            key += QChar(0x1F);
        }
        m_keys[row] = fold(key);
    }
    m_valid = true;
}

QVector<int> EntrySearch::matches(const QString &text)
{
    if (!m_table)
        return {};
    if (!m_valid)
        build();
    const QString needle = fold(text.trimmed());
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
    m_lastText = needle;
    m_lastMatches = found;
    return found;
}

} // namespace velmora::addressbook
