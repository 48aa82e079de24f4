#pragma once

#include "common/ModalBox.h"

#include "addressbook/AddressBook.h"
#include "municipalities/Comuni.h"
#include "table/SqliteTableFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

// A program folder with a small address book and a small municipalities list.
namespace fixture {

struct Person {
    QString descrizione;
    QString citta;
    QString telefono;
    QString cellulare;
};

inline void writeBook(const QString &folder, const QList<Person> &people)
{
    using velmora::addressbook::AddressBook;
    velmora::table::Table t(QStringLiteral("Clienti"), AddressBook::clientiFields());
    QVector<QByteArray> rows;
    int code = 0;
    for (const Person &p : people) {
        QVector<QVariant> v(t.fieldCount());
        v[t.fieldIndex(QStringLiteral("Codice"))] = ++code;
        v[t.fieldIndex(QStringLiteral("Descrizione"))] = p.descrizione;
        v[t.fieldIndex(QStringLiteral("Citta"))] = p.citta;
        v[t.fieldIndex(QStringLiteral("Telefono"))] = p.telefono;
        v[t.fieldIndex(QStringLiteral("Cellulare"))] = p.cellulare;
        rows.append(t.encodeRow(v));
    }
    t.setRows(rows);
    QVERIFY(!velmora::table::SqliteTableFile(QDir(folder).filePath(QStringLiteral("Clienti.d"))).writeAll(t));
}

// Rows: name, province, postcode.
inline void writeComuni(const QString &folder, const QList<QStringList> &rows)
{
    using velmora::municipalities::Comuni;
    velmora::table::Table t(Comuni::tableName(), Comuni::fields());
    QVector<QByteArray> encoded;
    for (const QStringList &r : rows)
        encoded.append(t.encodeRow({int(encoded.size()) + 1, r.at(0), r.at(1), r.at(2)}));
    t.setRows(encoded);
    QVERIFY(!velmora::table::SqliteTableFile(QDir(folder).filePath(Comuni::fileName())).writeAll(t));
}

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Runs `trigger`, which shows a modal window of type W; while it is open `inspect` works on
// it (and should close it; it is rejected otherwise). Returns whether the window was seen.
template <typename W>
bool whileOpen(const std::function<void()> &trigger, const std::function<void(W *)> &inspect)
{
    NextModal<W> window([&](W *w) {
        inspect(w);
        if (w->isVisible())
            w->reject();
    });
    trigger();
    return window.seen();
}

} // namespace fixture
