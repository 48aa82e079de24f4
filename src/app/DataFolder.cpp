/*
 * Decides which folder the program reads and writes its data in, and fills that folder from the
 * files the program ships with. prepare() keeps a small record file in the data folder, one
 * SHA-256 digest per shipped name, and compares shipped, user and recorded digests to decide
 * whether to copy a file, leave the user's copy alone, or list the template as newer.
 * answerNewer() records the user's answer to that list, so the same shipped version is not offered
 * twice. Writes go through writeWhole(), and every failure becomes an Italian message collected
 * for the caller instead of stopping the work.
 */
#include "app/DataFolder.h"

#include "addressbook/AddressBook.h"
#include "files/DiskOps.h"
#include "files/InputFile.h"
#include "files/SaveFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryFile>

namespace velmora::app {

namespace {

// Both names are relative to the shipped folder and to the data folder alike.
const QString helpPage = QStringLiteral("Dorvanto.html");
const QString municipalities = QStringLiteral("Comuni.d");

// name (relative to the data folder) -> digest of the shipped version last given or offered
using Record = QMap<QString, QByteArray>;

// Paths in user-facing messages are shown with the platform's own separators.
QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// A name is taken as soon as anything is there, a dangling link included.
bool present(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Hex SHA-256 of the whole content, 64 characters, so any changed byte gives a different digest.
QByteArray digestOf(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Reads the whole file; on failure the digest is left untouched and the read error is passed up.
bool readDigest(const QString &path, QByteArray *digest, QString *error)
{
    QByteArray bytes;
    if (!files::InputFile::read(path, &bytes, error))
        return false;
    *digest = digestOf(bytes);
    return true;
}

// Writes `bytes` as `to`, whole or not at all.
QString writeWhole(const QString &to, const QByteArray &bytes)
{
    // The parent folder is made first, so a template in a subfolder such as "Stampe" can be
    // written on first start.
    const QString folder = QFileInfo(to).absolutePath();
    QString reason;
    if (!files::makeFolder(folder, &reason))
        return QStringLiteral("Non è stato possibile creare la cartella %1: %2.").arg(native(folder), reason);
    files::SaveFile out(to);
    if (!out.open() || !out.writeAll(bytes) || !out.commit())
        return QStringLiteral("Non è stato possibile scrivere %1: %2.").arg(native(to), out.reason());
    // An empty string means success; callers test isEmpty() on the result.
    return {};
}

// Returns the read error as it stands, or writeWhole's message.
QString copyWhole(const QString &from, const QString &to)
{
    QByteArray bytes;
    QString error;
    if (!files::InputFile::read(from, &bytes, &error))
        return error;
    return writeWhole(to, bytes);
}

// A missing or unreadable record gives an empty map, which prepare() treats as "nothing given
// yet".
Record readRecord(const QString &data)
{
    Record record;
    QFile file(QDir(data).filePath(DataFolder::recordFileName()));
    if (!file.open(QIODevice::ReadOnly))
        return record;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        // Each line is "digest<TAB>name". A tab at position 0 (empty digest), no tab at all, and
        // the empty piece after the last newline are all skipped.
        const qsizetype tab = line.indexOf('\t');
        if (tab > 0)
            record.insert(QString::fromUtf8(line.mid(tab + 1)), line.left(tab));
    }
    return record;
}

// Rewrites the whole record from the map, in the map's key order, in the same "digest<TAB>name"
// form readRecord() parses.
QString writeRecord(const QString &data, const Record &record)
{
    QByteArray bytes;
    for (auto it = record.cbegin(); it != record.cend(); ++it)
        bytes += it.value() + '\t' + it.key().toUtf8() + '\n';
    return writeWhole(QDir(data).filePath(DataFolder::recordFileName()), bytes);
}

// The templates shipped, as paths relative to the shipped folder ("Stampe/ElencoClienti.fr3").
QStringList shippedTemplates(const QString &shipped)
{
    // Every *.fr3 below the shipped folder, subfolders included, as relative paths.
    QStringList names;
    QDirIterator it(shipped, {QStringLiteral("*.fr3")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(shipped).relativeFilePath(it.next());
    // Sorted, so the copied and newer lists come out in a fixed order.
    names.sort();
    return names;
}

QString backupName(const QString &path)
{
    // Example: if "X.fr3.bak" is taken, the next name tried is "X.fr3.bak2", then "X.fr3.bak3",
    // until one is not present.
    QString name = path + QStringLiteral(".bak");
    for (int n = 2; present(name); ++n)
        name = path + QStringLiteral(".bak%1").arg(n);
    return name;
}

} // namespace

// The probe name ends in XXXXXX, which QTemporaryFile replaces with a unique part; the file is
// removed when the probe goes out of scope.
bool DataFolder::writable(const QString &folder)
{
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".prova-scrittura-XXXXXX")));
    return probe.open();
}

DataFolder::Choice DataFolder::choose(const QString &programFolder, bool programFolderWritable,
                                      const QString &installedData, const QString &userFolder)
{
    // Example: program folder "/usr/bin" with "../share/velmora" cleans to "/usr/share/velmora".
    // Choice is {data, shipped, userFolder}.
    const QString installed = QDir::cleanPath(QDir(programFolder).filePath(installedData));
    // An installed program never writes beside itself, even where it could (run by root).
    if (QFileInfo(installed).isDir())
        return {userFolder, installed, true};
    // Not installed and writable: data and shipped files are the same folder, so nothing is
    // copied.
    if (programFolderWritable)
        return {programFolder, programFolder, false};
    // Not installed and not writable: the user's folder is filled from the program folder.
    return {userFolder, programFolder, true};
}

DataFolder::Outcome DataFolder::prepare(const QString &shipped, const QString &data)
{
    Outcome out;
    QString reason;
    // Without the data folder nothing else can be prepared, so the outcome holds only this error.
    if (!files::makeFolder(data, &reason)) {
        out.errors
            << QStringLiteral("Non è stato possibile creare la cartella dei dati %1: %2.").arg(native(data), reason);
        return out;
    }
    const QDir from(shipped);
    const QDir to(data);
    // The record file's absence, not its content, marks the first start; an empty record file
    // still counts as a later start.
    const bool firstStart = !present(to.filePath(recordFileName()));
    Record record = readRecord(data);
    // Kept to tell at the end whether the record changed and must be written.
    const Record before = record;

    // Copies one shipped file over the user's name and records its digest only when the copy
    // succeeded, so a failed copy is tried again next start.
    const auto give = [&](const QString &name, const QByteArray &digest) {
        const QString error = copyWhole(from.filePath(name), to.filePath(name));
        if (!error.isEmpty()) {
            out.errors << error;
            return;
        }
        record.insert(name, digest);
        out.copied << name;
    };

    for (const QString &name : shippedTemplates(shipped)) {
        QByteArray shippedDigest;
        QByteArray userDigest;
        QString error;
        if (!readDigest(from.filePath(name), &shippedDigest, &error)) {
            out.errors << error;
            continue;
        }
        // A template the user does not have is given; a deleted template comes back.
        if (!present(to.filePath(name))) {
            give(name, shippedDigest);
            continue;
        }
        if (!readDigest(to.filePath(name), &userDigest, &error)) {
            out.errors << error;
            continue;
        }
        // The same file, or one the user had before this folder kept track: the user's
        // copy stands for this version.
        if (userDigest == shippedDigest || !record.contains(name))
            record.insert(name, shippedDigest);
        else if (record.value(name) != shippedDigest)
            out.newer << name;
    }

    // The municipalities follow the shipped list while the user's copy is the one given.
    if (present(from.filePath(municipalities))) {
        QByteArray shippedDigest;
        QByteArray userDigest;
        QString error;
        // A failed read of the user's copy leaves the municipalities as they are. Example: record
        // says A, user has A, shipped is B: replaced. User has C (changed): kept.
        if (!readDigest(from.filePath(municipalities), &shippedDigest, &error))
            out.errors << error;
        else if (!present(to.filePath(municipalities)))
            give(municipalities, shippedDigest);
        else if (readDigest(to.filePath(municipalities), &userDigest, &error) && userDigest != shippedDigest
                 && record.value(municipalities) == userDigest)
            give(municipalities, shippedDigest);
    }

    // The help is the program's own page: always the one of this version.
    if (present(from.filePath(helpPage))) {
        QByteArray shippedDigest;
        QByteArray userDigest;
        QString error;
        if (!readDigest(from.filePath(helpPage), &shippedDigest, &error))
            out.errors << error;
        else if (!readDigest(to.filePath(helpPage), &userDigest, &error) || userDigest != shippedDigest)
            give(helpPage, shippedDigest);
    }

    // The address book is made empty once; a book the user has (or lost later) is theirs.
    const QString book = to.filePath(addressbook::AddressBook::clientiFileName());
    // Only when the record is first made; once the record file exists, a missing address book is
    // not recreated.
    if (firstStart && !present(book)) {
        if (const table::TableError e = addressbook::AddressBook::createEmptyFile(book))
            out.errors << e.message;
        else
            out.copied << addressbook::AddressBook::clientiFileName();
    }

    // On first start the record is written even if unchanged, so the next start is not taken as
    // first.
    if (firstStart || record != before) {
        const QString error = writeRecord(data, record);
        if (!error.isEmpty())
            out.errors << error;
    }
    return out;
}

QStringList DataFolder::answerNewer(const QString &shipped, const QString &data, const QStringList &templates,
                                    bool take)
{
    QStringList errors;
    // Each template's record entry is set only after its shipped copy was read and, with take,
    // written.
    Record record = readRecord(data);
    const QDir from(shipped);
    const QDir to(data);
    for (const QString &name : templates) {
        QByteArray bytes;
        QString error;
        if (!files::InputFile::read(from.filePath(name), &bytes, &error)) {
            errors << error;
            continue;
        }
        if (take) {
            const QString current = to.filePath(name);
            const QString backup = backupName(current);
            QString reason;
            // The user's template is moved aside before writing; if the move fails the template is
            // left as it was and not recorded, so it is offered again.
            if (!files::renameFile(current, backup, &reason)) {
                errors << QStringLiteral("Il modello %1 non è stato sostituito: non si è potuta fare la copia %2 (%3).")
                              .arg(native(current), native(backup), reason);
                continue;
            }
            error = writeWhole(current, bytes);
            if (!error.isEmpty()) {
                // The write failed: the backup is moved back to the template's name.
                files::renameFile(backup, current);
                errors << error;
                continue;
            }
        }
        // Recorded with or without take, so this shipped version is not offered again.
        record.insert(name, digestOf(bytes));
    }
    // Written even when nothing was recorded.
    const QString error = writeRecord(data, record);
    if (!error.isEmpty())
        errors << error;
    return errors;
}

QString DataFolder::newerQuestion(const QStringList &templates)
{
    // One name per line, indented four spaces, with native separators.
    QString list;
    for (const QString &name : templates)
        list += QStringLiteral("\n    ") + native(name);
    return QStringLiteral("Questa versione del programma porta modelli di stampa diversi da quelli che stai usando:%1\n"
                          "Vuoi usare i modelli nuovi? Ogni modello in uso viene conservato accanto al nuovo, "
                          "con l'estensione .bak.")
        .arg(list);
}

} // namespace velmora::app
