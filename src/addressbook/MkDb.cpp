// velmora-mkdb <file>: creates an empty address book when none is there.
// The build runs it for the program folder; an existing file is never touched.
#include "addressbook/AddressBook.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "uso: velmora-mkdb <file Clienti.d>\n");
        return 2;
    }
    const QString path = args.at(1);
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink())
        return 0;
    if (const velmora::table::TableError e = velmora::addressbook::AddressBook::createEmptyFile(path)) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message));
        return 1;
    }
    std::printf("Creato l'archivio vuoto %s\n", qPrintable(path));
    return 0;
}
