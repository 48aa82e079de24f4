#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>

namespace velmora::letters {

class WorkingSet;

// Outcome of saving or loading a letter file. `error` is complete and ready to
// be shown as is; `line` is the 1-based line of the file where a load stopped
// (0 when the error is not tied to a line); `letters` counts the letters written,
// or read before the load stopped.
struct LetterFileResult {
    bool ok = true;
    QString error;
    int line = 0;
    int letters = 0;
};

// The letter batch file (".bck"): a header of the stored field names, then one
// line per letter, values separated by TAB, every line ended by CR LF.
//
// Amounts and dates follow the given locale, so a file reads back correctly
// under the regional settings it was written with. The text is Windows-1252,
// as older files are; a letter holding a character the code page cannot carry
// makes the whole file UTF-8 with a byte-order mark instead.
class LetterFile {
public:
    static constexpr qsizetype kPieceSize = 1 << 20;

    // Settles a pending letter, writes every letter and returns to the letter
    // that was current (the last one when a new letter was pending). The file is
    // replaced atomically: a failed save leaves any earlier file untouched.
    static LetterFileResult save(WorkingSet &set, const QString &path, const QLocale &locale = QLocale());
    // Replaces the working set by the letters of the file, numbered from 1 in
    // file order; the first letter becomes current. A file that cannot be read or
    // holds no line at all leaves the working set as it was. A value its field
    // cannot take stops the load: the letters read before that line stay.
    // The file is read `pieceSize` bytes at a time (small pieces are for tests).
    static LetterFileResult load(WorkingSet &set, const QString &path, const QLocale &locale = QLocale(),
                                 qsizetype pieceSize = kPieceSize);

    // The same, in memory.
    static LetterFileResult toBytes(WorkingSet &set, QByteArray &out, const QLocale &locale = QLocale());
    static LetterFileResult fromBytes(WorkingSet &set, const QByteArray &bytes, const QLocale &locale = QLocale());

    // The date pattern of the file: the locale's short date with a four-digit year.
    static QString datePattern(const QLocale &locale);
};

} // namespace velmora::letters
