#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>

namespace velmora::letters {
class WorkingSet;
}

namespace velmora::cli {

// Exit codes shared by every sub-command.
enum ExitCode { Ok = 0, Failed = 1, WrongUsage = 2 };

struct CliCommand {
    QString name; // the word after velmora-cli, e.g. "foglio"
    QString usage; // one line, Italian, shown by the help text
    std::function<int(const QStringList &args, QTextStream &out, QTextStream &err)> run;
};

// A sub-command's arguments, parsed as every command parses them: its options
// (with their values after them, or as --name=value) and up to maxFiles file
// names in any place. "-h"/"--help" prints the command's usage and options.
class Arguments {
public:
    Arguments(const QString &command, const QList<QCommandLineOption> &options, int maxFiles = 1);

    // False when the command ends here, with exitCode(): Ok after --help,
    // WrongUsage after a wrong argument (said on err).
    bool parse(const QStringList &args, QTextStream &out, QTextStream &err);
    int exitCode() const { return m_exitCode; }

    bool isSet(const QString &name) const { return m_parser.isSet(name); }
    QString value(const QString &name) const { return m_parser.value(name); }
    // The file name at index, empty when not given.
    QString file(int index = 0) const { return m_parser.positionalArguments().value(index); }

private:
    QString m_command;
    QList<QCommandLineOption> m_options;
    int m_maxFiles;
    QCommandLineParser m_parser;
    int m_exitCode = Ok;
};

// Usage and options, one per line, as the help shows them.
QString helpText(const QString &usage, const QList<QCommandLineOption> &options);

// Sub-commands register themselves from their own source file:
//   static const bool registered = velmora::cli::registerCommand({"foglio", "...", &runFoglio});
bool registerCommand(const CliCommand &command);

// Why a PDF must not be written at `pdfPath` (a folder, a device, one of the command's
// own input files); empty when it may.
QString pdfTargetProblem(const QString &pdfPath, const QStringList &inputs);
const QList<CliCommand> &commands();

// Loads a letter file as the window does, with Italian regional settings; says why
// not on `err`.
bool loadLetters(letters::WorkingSet &letters, const QString &path, QTextStream &err);

} // namespace velmora::cli
