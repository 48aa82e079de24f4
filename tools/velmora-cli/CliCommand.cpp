/*
 * Keeps the list of sub-commands and the helpers that every sub-command shares. Each command file
 * adds its CliCommand through registerCommand from a static initializer, and commands() returns
 * that list. Arguments wraps QCommandLineParser and adds a help option. parse must run before
 * isSet, value or file, and it sets the exit code that the caller returns when parsing ends the
 * command. pdfTargetProblem checks an output path against the command's inputs before anything is
 * written. loadLetters reads a batch file with Italian settings and reports any failure on err.
 */
#include "CliCommand.h"

#include "letters/LetterFile.h"
#include "letters/WorkingSet.h"
#include "table/ProgramLocale.h"

#include <QFile>

#include <sys/stat.h>

namespace velmora::cli {

// A function-local static is built on first use, so it exists before any command file's static
// initializer appends to it, whatever order those initializers run in.
static QList<CliCommand> &registry()
{
    static QList<CliCommand> list;
    return list;
}

bool registerCommand(const CliCommand &command)
{
    registry().append(command);
    // The return value exists only so that a namespace-scope const bool can hold the registration.
    // A repeated name is appended again, not replaced.
    return true;
}

const QList<CliCommand> &commands()
{
    return registry();
}

// Only a new name or a regular file is written, and never one of the command's
// own inputs: a device, a FIFO or a link to them would be replaced by a
// regular file, and writing over the letters or the template would lose them.
QString pdfTargetProblem(const QString &pdfPath, const QStringList &inputs)
{
    struct stat target { };
    // stat follows links, so a link is judged by what it points to. When stat fails, for example
    // on a name that does not exist yet, the path is left for the writer to try.
    if (::stat(QFile::encodeName(pdfPath).constData(), &target) != 0)
        return {}; // a new name (or a path the writer will report on)
    if (S_ISDIR(target.st_mode))
        return QStringLiteral("il nome indica una cartella, non un file");
    if (!S_ISREG(target.st_mode))
        return QStringLiteral("non è un file ordinario (dispositivo, pipe o socket) e non viene sostituito");
    for (const QString &input : inputs) {
        struct stat in { };
        // Device and inode are compared, not names, so the same file reached by another path or a
        // hard link is still caught. Empty inputs, such as a template that was not given, are
        // skipped.
        if (!input.isEmpty() && ::stat(QFile::encodeName(input).constData(), &in) == 0 && in.st_dev == target.st_dev
            && in.st_ino == target.st_ino)
            return QStringLiteral("è uno dei file da leggere (%1) e non viene sovrascritto").arg(input);
    }
    return {};
}

namespace {

const QCommandLineOption &helpOption()
{
    // The option is static so the object added by every Arguments is the same one that parse looks
    // up with isSet.
    static const QCommandLineOption option({QStringLiteral("h"), QStringLiteral("help")},
                                           QStringLiteral("mostra questo aiuto"));
    return option;
}

QString optionNames(const QCommandLineOption &option)
{
    QStringList names;
    for (const QString &name : option.names())
        names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    QString text = names.join(QStringLiteral(", "));
    if (!option.valueName().isEmpty())
        text += QLatin1Char(' ') + option.valueName();
    return text;
}

} // namespace

QString helpText(const QString &usage, const QList<QCommandLineOption> &options)
{
    QString text = QStringLiteral("Uso: velmora-cli %1\n").arg(usage);
    if (options.isEmpty())
        return text;
    qsizetype width = 0;
    for (const QCommandLineOption &o : options)
        width = qMax(width, optionNames(o).size());
    text += QStringLiteral("\nOpzioni:\n");
    for (const QCommandLineOption &o : options)
        text += QStringLiteral("  %1  %2\n").arg(optionNames(o), -int(width)).arg(o.description());
    return text;
}

Arguments::Arguments(const QString &command, const QList<QCommandLineOption> &options, int maxFiles)
    : m_command(command)
    , m_options(options)
    , m_maxFiles(maxFiles)
{
    // The help option is appended to m_options as well, so it also appears in the list that
    // helpText prints.
    m_options << helpOption();
    m_parser.addOptions(m_options);
}

bool Arguments::parse(const QStringList &args, QTextStream &out, QTextStream &err)
{
    // The exit code starts as WrongUsage, so every false return below except the help one reports
    // a usage error.
    m_exitCode = WrongUsage;
    // The parser takes the first element as the program name, so one is put in front of the real
    // arguments.
    if (!m_parser.parse(QStringList{QStringLiteral("velmora-cli")} + args)) {
        const QStringList unknown = m_parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            const QString &name = unknown.first();
            err << "Opzione sconosciuta: " << (name.size() == 1 ? "-" : "--") << name << "\n";
        } else if (!args.isEmpty() && args.last().startsWith(QLatin1Char('-'))) {
            err << "Manca il valore dopo " << args.last() << "\n";
        } else {
            err << "Argomenti non validi; velmora-cli " << m_command << " --help mostra l'uso\n";
        }
        return false;
    }
    if (m_parser.isSet(helpOption())) {
        QString usage = m_command;
        // The usage line comes from the registry and falls back to the bare command name. If a
        // name was registered twice, the last entry wins.
        for (const CliCommand &c : commands()) {
            if (c.name == m_command)
                usage = c.usage;
        }
        out << helpText(usage, m_options);
        m_exitCode = Ok;
        return false;
    }
    const QStringList files = m_parser.positionalArguments();
    if (files.size() > m_maxFiles) {
        // files.at(m_maxFiles) is the first file name beyond the limit. With maxFiles 0, as in
        // griglia, any file name is refused.
        err << "Argomento non valido: " << files.at(m_maxFiles) << "\n";
        return false;
    }
    m_exitCode = Ok;
    return true;
}

bool loadLetters(letters::WorkingSet &letters, const QString &path, QTextStream &err)
{
    const letters::LetterFileResult loaded = letters::LetterFile::load(letters, path, table::ProgramLocale::italian());
    if (!loaded.ok)
        err << loaded.error << "\n";
    return loaded.ok;
}

} // namespace velmora::cli
