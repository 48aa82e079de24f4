#pragma once

#include "table/Table.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVector>

namespace velmora::addressbook {

// The search box of the address-book list: the entries whose name, city or fiscal
// code contains the typed text, without regard to case or accents ("citta" finds
// "CITTÀ"; see table::SearchText). The folded text of every entry is kept until the table changes, and a
// text that extends the previous one is looked for only among the previous matches,
// so that each keystroke costs one pass over at most the entries already found.
class EntrySearch : public QObject {
    Q_OBJECT
public:
    EntrySearch(table::Table *table, const QStringList &fields, QObject *parent = nullptr);

    // Entries (in the table's current order) whose fields contain the text; every
    // entry for an empty text.
    QVector<int> matches(const QString &text);

    // Works out the folded text of every entry now (when the search box takes the focus),
    // so that the first keystroke finds it ready.
    void prepare();

private:
    void invalidate();
    void build();

    QPointer<table::Table> m_table;
    QVector<int> m_fields;
    QVector<QString> m_keys; // folded fields of each entry, joined by a separator
    bool m_valid = false;
    QString m_lastText;
    QVector<int> m_lastMatches;
};

} // namespace velmora::addressbook
