#include "addressbook/EntrySearch.h"

#include "table/RowCodec.h"

#include <array>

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

namespace {

QString foldSlow(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_SpacingCombining
            || c.category() == QChar::Mark_Enclosing)
            continue;
        out.append(c.toLower());
    }
    return out;
}

// The folded form of every character up to U+00FF (the text the address book holds),
// worked out once; other characters take the slow road.
const std::array<QChar, 256> &latinFold()
{
    static const std::array<QChar, 256> table = [] {
        std::array<QChar, 256> t{};
        for (int c = 0; c < 256; ++c) {
            const QString folded = foldSlow(QString(QChar(c)));
            t[size_t(c)] = folded.size() == 1 ? folded.at(0) : QChar(c).toLower();
        }
        return t;
    }();
    return table;
}

// Appends the folded text of a stored UTF-8 value.
void appendFolded(QString &out, QByteArrayView utf8)
{
    const std::array<QChar, 256> &fold = latinFold();
    bool ascii = true;
    for (char c : utf8) {
        if (uchar(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        for (char c : utf8)
            out.append(fold[uchar(c)]);
        return;
    }
    const QString text = QString::fromUtf8(utf8);
    for (QChar c : text) {
        if (c.unicode() < 256)
            out.append(fold[c.unicode()]);
        else
            out.append(foldSlow(QString(c)));
    }
}

} // namespace

QString EntrySearch::fold(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() < 256)
            out.append(latinFold()[c.unicode()]);
        else
            out.append(foldSlow(QString(c)));
    }
    return out;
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
            appendFolded(key, table::RowCodec::slice(rows.at(row), f));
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
