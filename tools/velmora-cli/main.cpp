/*
 * Entry point of the command-line tool: it starts a GUI application without a screen, reads only
 * the global -h/-v options and the command name, then hands the remaining arguments and both
 * output streams to the matching entry of commands(). The exit code is that command's result, or
 * WrongUsage for an unknown option or a missing or unknown command. When both -v and -h are given,
 * the version is printed.
 */
#include "CliCommand.h"

#include "table/ProgramLocale.h"

#include <QCommandLineParser>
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

    QGuiApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));

    QTextStream out(stdout);
    QTextStream err(stderr);

    // Only the command is read here; what follows it is the command's own.
    QCommandLineParser parser;
    const QCommandLineOption help(
        {QStringLiteral("h"), QStringLiteral("help")},
        QStringLiteral("mostra questo aiuto; velmora-cli COMANDO --help, l'aiuto del comando"));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("mostra la versione del programma"));
    parser.addOptions({help, version});
    // Without this mode, an option written after the command name, such as its own --help, would
    // be read here; instead everything from the first positional argument on stays in
    // positionalArguments() for the command.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);

    auto usage = [&]() {
        QString text = helpText(QStringLiteral("COMANDO [argomenti]"), {help, version});
        text += QStringLiteral("\nComandi:\n");
        for (const CliCommand &c : commands())
            text += QStringLiteral("  velmora-cli ") + c.usage + QLatin1Char('\n');
        return text;
    };

    if (!parser.parse(QGuiApplication::arguments())) {
        const QStringList unknown = parser.unknownOptionNames();
        const QString name = unknown.isEmpty() ? QString() : unknown.first();
        // Single-letter names get one dash and longer ones two, so an unknown x prints "-x" and
        // foo prints "--foo".
        err << "Opzione sconosciuta: " << (name.size() == 1 ? "-" : "--") << name << "\n" << usage();
        return WrongUsage;
    }
    if (parser.isSet(version)) {
        out << QGuiApplication::applicationName() << ' ' << QGuiApplication::applicationVersion() << '\n';
        return Ok;
    }
    if (parser.isSet(help)) {
        out << usage();
        return Ok;
    }
    QStringList args = parser.positionalArguments();
    if (args.isEmpty()) {
        err << usage();
        return WrongUsage;
    }
    const QString name = args.takeFirst();
    for (const CliCommand &c : commands()) {
        if (c.name == name) {
            const int rc = c.run(args, out, err);
            // Both streams buffer their text, so they are flushed before main returns the
            // command's code.
            out.flush();
            err.flush();
            return rc;
        }
    }
    err << "Comando sconosciuto: " << name << "\n" << usage();
    return WrongUsage;
}
