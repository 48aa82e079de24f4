#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>

namespace velmora::letters {
class Raccomanda;
}

namespace velmora::cli {

// Exit codes shared by every sub-command.
enum ExitCode { Ok = 0, Failed = 1, WrongUsage = 2 };

struct CliCommand {
    QString name;      // the word after velmora-cli, e.g. "foglio"
    QString usage;     // one line, Italian, shown by the help text
    std::function<int(const QStringList &args, QTextStream &out, QTextStream &err)> run;
};

// Sub-commands register themselves from their own source file:
//   static const bool registered = velmora::cli::registerCommand({"foglio", "...", &runFoglio});
bool registerCommand(const CliCommand &command);

// Why a PDF must not be written at `pdfPath` (a folder, a device, one of the command's
// own input files); empty when it may.
QString pdfTargetProblem(const QString &pdfPath, const QStringList &inputs);
const QList<CliCommand> &commands();

// Loads a letter file as the window does, with Italian regional settings; says why
// not on `err`.
bool loadLetters(letters::Raccomanda &letters, const QString &path, QTextStream &err);

} // namespace velmora::cli
