// One desk working on a shared table file, in a process of its own, for the tests that
// kill it or run two of it at once:
//   velmora_table_desk confirm <file> <first>
//       changes entry (i % 50) + 1 to "conferma <i>" and writes, for i = first, first + 1, ...;
//       prints "done <i>" after each write.
//   velmora_table_desk delete <file>
//       deletes the entries one by one from the first, writing each time; prints
//       "done <number>" after each write.
//   velmora_table_desk import <file> <rows> <marker>
//       adds <rows> entries named <marker>, prints "writing", writes them in one write; "done".
//   velmora_table_desk desk <file> <name> <count>
//       adds <count> entries "<name> <i>", writing after each; "done" at the end.
//   velmora_table_desk edit <file> <number> <value>
//       reads, puts <value> into the entry's Descrizione, prints "ready", waits for a line
//       on its input, then writes: "done", or "conflict <number> <mine> | <theirs>" (exit 3).
#include "table/RowCodec.h"
#include "table/SqliteTableStore.h"
#include "table/Table.h"
#include "table/TableAppender.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

using namespace velmora::table;

static FieldList deskFields()
{
    return {
        {QStringLiteral("Codice"), FieldType::AutoInc, 0, {}},
        {QStringLiteral("Descrizione"), FieldType::String, 120, {}},
        {QStringLiteral("Note"), FieldType::Memo, 0, {}},
        {QStringLiteral("Importo"), FieldType::Float, 0, {}},
    };
}

static void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    const QString mode = args.at(1);
    SqliteTableStore store(args.at(2));
    Table t(QStringLiteral("Clienti"), deskFields());
    if (const TableError e = store.read(t)) {
        say(e.message);
        return 4;
    }
    const auto write = [&]() {
        const SqliteTableStore::Outcome o = store.write(t);
        if (o.error) {
            say(o.error.message);
            return false;
        }
        if (!o.conflicts.isEmpty()) {
            const SqliteTableStore::Conflict &c = o.conflicts.first();
            say(QStringLiteral("conflict %1 %2 | %3")
                    .arg(c.number)
                    .arg(RowCodec::decode(t.fields(), c.mine, 1).toString(),
                         RowCodec::decode(t.fields(), c.theirs, 1).toString()));
            return false;
        }
        t.commit();
        return true;
    };

    if (mode == QLatin1String("confirm")) {
        for (int i = args.value(3).toInt();; ++i) {
            if (!t.locate(QStringLiteral("Codice"), i % 50 + 1))
                return 5;
            t.edit();
            t.setValue(1, QStringLiteral("conferma %1").arg(i));
            if (!t.post() || !write())
                return 1;
            say(QStringLiteral("done %1").arg(i));
        }
    }
    if (mode == QLatin1String("delete")) {
        while (t.recordCount() > 0) {
            t.first();
            const int number = t.value(0).toInt();
            t.remove();
            if (!write())
                return 1;
            say(QStringLiteral("done %1").arg(number));
        }
        return 0;
    }
    if (mode == QLatin1String("import")) {
        const int rows = args.value(3).toInt();
        const QString marker = args.value(4);
        TableAppender add(t);
        for (int i = 0; i < rows; ++i) {
            add.setText(1, marker);
            add.setText(2, QStringLiteral("riga %1").arg(i));
            add.store();
        }
        say(QStringLiteral("writing"));
        if (!write())
            return 1;
        say(QStringLiteral("done"));
        return 0;
    }
    if (mode == QLatin1String("desk")) {
        const QString name = args.value(3);
        const int count = args.value(4).toInt();
        for (int i = 0; i < count; ++i) {
            t.append();
            t.setValue(1, QStringLiteral("%1 %2").arg(name).arg(i));
            if (!t.post() || !write())
                return 1;
        }
        say(QStringLiteral("done"));
        return 0;
    }
    if (mode == QLatin1String("edit")) {
        if (!t.locate(QStringLiteral("Codice"), args.value(3).toInt()))
            return 5;
        t.edit();
        t.setValue(1, args.value(4));
        if (!t.post())
            return 1;
        say(QStringLiteral("ready"));
        std::string line;
        std::getline(std::cin, line);
        if (!write())
            return 3;
        say(QStringLiteral("done"));
        return 0;
    }
    return 2;
}
