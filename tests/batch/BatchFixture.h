#pragma once

#include "addressbook/AddressBook.h"
#include "table/Table.h"

#include <QHash>
#include <QList>
#include <QVariant>

// Address books filled in memory: one map of field -> value per entry, numbered from 1.
namespace batchfixture {

using Entry = QHash<QString, QVariant>;

inline void fillBook(velmora::table::Table &book, const QList<Entry> &entries)
{
    QVector<QByteArray> rows;
    int code = 0;
    for (const Entry &e : entries) {
        QVector<QVariant> v(book.fieldCount());
        v[book.fieldIndex(QStringLiteral("Codice"))] = ++code;
        for (auto it = e.begin(); it != e.end(); ++it)
            v[book.fieldIndex(it.key())] = it.value();
        rows.append(book.encodeRow(v));
    }
    book.setRows(rows);
    book.setLastAutoInc(code);
    book.open();
    book.first();
}

// An entry with a name, a city and, when given, its stored tick.
inline Entry person(const QString &name, const QString &city = {}, QVariant ticked = {})
{
    Entry e{{QStringLiteral("Descrizione"), name}, {QStringLiteral("Citta"), city}};
    if (ticked.isValid())
        e.insert(QStringLiteral("Seleziona"), ticked);
    return e;
}

} // namespace batchfixture
