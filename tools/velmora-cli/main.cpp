#include "CliCommand.h"

#include "table/ProgramLocale.h"

#include <QGuiApplication>

#include <cstdio>

using namespace velmora::cli;

int main(int argc, char *argv[])
{
    // Painting text needs fonts, so a GUI application without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("velmora-cli"));
    // Dates and numbers as the main window prints them.
    velmora::table::ProgramLocale::install();

    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = QGuiApplication::arguments().mid(1);

    auto printUsage = [&]() {
        err << "Uso: velmora-cli COMANDO [argomenti]\n";
        for (const CliCommand &c : commands())
            err << "  velmora-cli " << c.usage << "\n";
        err.flush();
    };

    if (args.isEmpty()) {
        printUsage();
        return WrongUsage;
    }
    const QString name = args.takeFirst();
    for (const CliCommand &c : commands()) {
        if (c.name == name) {
            const int rc = c.run(args, out, err);
            out.flush();
            err.flush();
            return rc;
        }
    }
    err << "Comando sconosciuto: " << name << "\n";
    printUsage();
    return WrongUsage;
}
