#pragma once

#include <QString>
#include <QStringList>

namespace velmora::app {

// Where the program keeps its address book, templates and municipalities.
//
// A program folder that can be written (a build folder, a portable copy) keeps
// everything, as it always has. An installed program (its data files in
// <prefix>/share/velmora beside <prefix>/bin) or a program folder that cannot be
// written works in the user's own data folder instead, which is filled from the
// shipped files: missing templates, the municipalities and, on the first start, an
// empty address book. Nothing the user has made or changed is ever overwritten; a
// template that a newer version of the program ships differently is offered.
class DataFolder {
public:
    struct Choice {
        QString data; // the folder every data file and template is found in
        QString shipped; // the folder of the files the program comes with
        bool userFolder = false; // data is the user's folder, filled from shipped
    };
    // installedData: the shipped files of an installed program, relative to the
    // program folder ("../share/velmora").
    // Whether a file can be made in the folder: tried, since permission bits do not tell
    // everything (a read-only file system, access lists on Windows).
    static bool writable(const QString &folder);
    static Choice choose(const QString &programFolder, bool programFolderWritable, const QString &installedData,
                         const QString &userFolder);

    struct Outcome {
        QStringList copied; // names (relative to the data folder) put there now
        QStringList newer; // templates shipped anew that differ from the user's copy
        QStringList errors; // Italian messages, one per file that could not be prepared
    };
    // Fills the data folder from the shipped folder (see above). The help page is the
    // program's own and always follows the shipped one; the municipalities follow the
    // shipped ones while the user has not changed them.
    static Outcome prepare(const QString &shipped, const QString &data);

    // The user's answer about the templates prepare() found newer. With take, each
    // template of the user is kept beside the new one as "<name>.bak" (or .bak2, ...)
    // and the shipped one takes its place; either way the question is not asked again
    // for these versions. Returns the errors.
    static QStringList answerNewer(const QString &shipped, const QString &data, const QStringList &templates,
                                   bool take);

    // The question for the templates prepare() found newer.
    static QString newerQuestion(const QStringList &templates);

    // The file in the data folder that remembers which shipped version of each file the
    // user was last given or offered.
    static QString recordFileName() { return QStringLiteral(".forniti"); }
};

} // namespace velmora::app
