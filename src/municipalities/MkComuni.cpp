// velmora-mkcomuni <Comuni.tsv> <Comuni.d>: makes the municipalities table from the
// tab-separated list kept with the sources (COMUNE, PROVINCIA, CODAVVPOST, a title line
// first). The build runs it for the program folder; an existing file is never touched.
#include "municipalities/Comuni.h"
#include "table/SqliteTableFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

using namespace velmora;

// Exit codes are 2 for wrong arguments and 1 for an unreadable source, a bad line or a failed
// write. It returns 0 when the file is written or already exists.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "uso: velmora-mkcomuni <Comuni.tsv> <file Comuni.d>\n");
        return 2;
    }
    const QFileInfo target(args.at(2));
    // A dangling symlink gives exists() false but isSymLink() true, so it too counts as present
    // and is left alone.
    if (target.exists() || target.isSymLink())
        return 0;
    QFile source(args.at(1));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "Impossibile leggere %s\n", qPrintable(args.at(1)));
        return 1;
    }
    table::Table comuni(municipalities::Comuni::tableName(), municipalities::Comuni::fields());
    comuni.open();
    QVector<QByteArray> rows;
    int line = 0;
    while (!source.atEnd()) {
        // Both LF and CRLF endings are stripped.
        const QString text = QString::fromUtf8(source.readLine()).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        if (++line == 1 || text.isEmpty())
            continue;
        const QStringList cells = text.split(QLatin1Char('\t'));
        if (cells.size() != 3) {
            std::fprintf(stderr, "%s, riga %d: servono 3 colonne\n", qPrintable(args.at(1)), line);
            return 1;
        }
        // Progressivo is numbered 1, 2, 3… in file order, so the row count passed to
        // setLastAutoInc equals the last number given.
        rows.append(comuni.encodeRow({int(rows.size()) + 1, cells.at(0), cells.at(1), cells.at(2)}));
    }
    const int count = int(rows.size());
    comuni.setRows(std::move(rows));
    comuni.setLastAutoInc(count);
    if (const table::TableError e = table::SqliteTableFile(args.at(2)).writeAll(comuni)) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message));
        return 1;
    }
    std::printf("Creato l'elenco dei comuni %s (%d righe)\n", qPrintable(args.at(2)), count);
    return 0;
}
