/*
 * Fills a table with count made-up entries that come out the same on every run, because the
 * generator has a fixed seed and each row draws its values in a fixed order. Each row is built as
 * a full-width value vector, with only six named fields and field 0 set, then encoded by the
 * table. All rows are installed together, and the auto-increment counter is set to count.
 */
#pragma once

// A large address book made up for the benchmarks: the same entries every run.
#include "table/Table.h"

#include <QRandomGenerator>
#include <QStringList>

namespace velmora::bench {

inline void fillBook(table::Table &book, int count)
{
    const QStringList surnames = {"Rossi",   "Bianchi",  "Verdi",   "Esposito", "Romano",  "Colombo",
                                  "Ricci",   "Marino",   "Greco",   "Bruno",    "Gallo",   "Conti",
                                  "De Luca", "Mancini",  "Costa",   "Giordano", "Rizzo",   "Lombardi",
                                  "Moretti", "Barbieri", "Fontana", "Santoro",  "Mariani", "Caffè"};
    const QStringList names = {"Mario", "Anna",  "Giuseppe", "Lucia", "Francesco", "Giulia",  "Antonio",
                               "Sara",  "Paolo", "Chiara",   "Marco", "Elena",     "Niccolò", "Ilaria"};
    const QStringList cities = {"ROMA",    "MILANO", "NAPOLI", "TORINO",  "PARMA",  "BUSSETO", "FORLÌ", "CANTÙ",
                                "BOLOGNA", "GENOVA", "BARI",   "PALERMO", "VERONA", "ALBA",    "LECCE"};
    // Changing the seed or the order of the draws below changes every later row.
    QRandomGenerator random(42);
    QVector<QByteArray> rows;
    rows.reserve(count);
    const int descrizione = book.fieldIndex(QStringLiteral("Descrizione"));
    const int citta = book.fieldIndex(QStringLiteral("Citta"));
    const int indirizzo = book.fieldIndex(QStringLiteral("Indirizzo"));
    const int telefono = book.fieldIndex(QStringLiteral("Telefono"));
    const int cap = book.fieldIndex(QStringLiteral("Cap"));
    const int codiceFiscale = book.fieldIndex(QStringLiteral("CodiceFiscale"));
    for (int i = 0; i < count; ++i) {
        QVector<QVariant> v(book.fieldCount());
        // Numbers run from 1 to count, so setLastAutoInc(count) matches the highest one.
        v[0] = i + 1;
        // The trailing i keeps every description distinct even when surname and name repeat.
        v[descrizione] = surnames.at(random.bounded(surnames.size())) + QLatin1Char(' ')
            + names.at(random.bounded(names.size())) + QLatin1Char(' ') + QString::number(i);
        v[citta] = cities.at(random.bounded(cities.size()));
        v[indirizzo] = QStringLiteral("Via Garibaldi %1").arg(random.bounded(300));
        // The upper bound is excluded, so this gives "0" plus nine digits, ten characters in all.
        v[telefono] = QStringLiteral("0%1").arg(random.bounded(100000000, 999999999));
        v[cap] = QStringLiteral("%1").arg(random.bounded(10000, 99999));
        v[codiceFiscale] = QStringLiteral("RSSMRA%1A01H501U").arg(random.bounded(10, 99));
        rows.append(book.encodeRow(v));
    }
    // With count 0, an empty row list is set and the counter becomes 0.
    book.setRows(rows);
    book.setLastAutoInc(count);
}

} // namespace velmora::bench
