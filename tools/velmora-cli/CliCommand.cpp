#include "CliCommand.h"

#include "letters/LetterFile.h"
#include "letters/Raccomanda.h"
#include "table/ProgramLocale.h"

#include <QFile>

#include <sys/stat.h>

namespace velmora::cli {

static QList<CliCommand> &registry()
{
    static QList<CliCommand> list;
    return list;
}

bool registerCommand(const CliCommand &command)
{
    registry().append(command);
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
    struct stat target {};
    if (::stat(QFile::encodeName(pdfPath).constData(), &target) != 0)
        return {}; // a new name (or a path the writer will report on)
    if (S_ISDIR(target.st_mode))
        return QStringLiteral("il nome indica una cartella, non un file");
    if (!S_ISREG(target.st_mode))
        return QStringLiteral("non è un file ordinario (dispositivo, pipe o socket) e non viene sostituito");
    for (const QString &input : inputs) {
        struct stat in {};
        if (!input.isEmpty() && ::stat(QFile::encodeName(input).constData(), &in) == 0 && in.st_dev == target.st_dev
            && in.st_ino == target.st_ino)
            return QStringLiteral("è uno dei file da leggere (%1) e non viene sovrascritto").arg(input);
    }
    return {};
}

bool loadLetters(letters::Raccomanda &letters, const QString &path, QTextStream &err)
{
    const letters::LetterFileResult loaded = letters::LetterFile::load(letters, path, table::ProgramLocale::italian());
    if (!loaded.ok)
        err << loaded.error << "\n";
    return loaded.ok;
}

} // namespace velmora::cli
