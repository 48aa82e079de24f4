#pragma once

#include <QByteArray>
#include <QString>

namespace velmora::files {

// Reads a whole input file (letters, templates) that may have come by e-mail.
// Only a regular file is read: a FIFO, a device or a folder is refused before a
// byte is read, so nothing can block or stream without end; a link is followed
// to what it names and judged by that. A file larger than `limit` is refused.
// `error` is a complete Italian sentence naming the file.
class InputFile {
public:
    // Far above any letter file or template a clerk keeps (a million letters
    // take about 360 MB).
    static constexpr qint64 defaultLimit = 1024ll * 1024 * 1024;

    static bool read(const QString &path, QByteArray *bytes, QString *error, qint64 limit = defaultLimit);
};

} // namespace velmora::files
