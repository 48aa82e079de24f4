#pragma once

#include <QByteArray>
#include <QString>

namespace velmora::files {

// An input file (letters, templates) that may have come by e-mail.
// Only a regular file is read: a FIFO, a device or a folder is refused before a
// byte is read, so nothing can block or stream without end; a link is followed
// to what it names and judged by that. A file larger than `limit` is refused,
// and so is one that grows past it while being read. Errors are complete
// Italian sentences naming the file.
class InputFile {
public:
    // Far above any letter file or template a clerk keeps (a million letters
    // take about 360 MB).
    static constexpr qint64 defaultLimit = 1024ll * 1024 * 1024;
    // An image file (a picture in a template, a scanned form) is never near this size.
    static constexpr qint64 pictureLimit = 64ll * 1024 * 1024;

    // Reads the whole file.
    static bool read(const QString &path, QByteArray *bytes, QString *error, qint64 limit = defaultLimit);

    // For reading a large file piece by piece, without holding it whole.
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    bool open(const QString &path, QString *error, qint64 limit = defaultLimit);
    // The size the file had when it was opened (also when it was refused for it).
    qint64 size() const { return m_size; }
    // Why the last open or read failed, without the sentence around it, for a
    // caller that words the message itself; and whether it was the size.
    const QString &failureReason() const { return m_reason; }
    bool failedOnSize() const { return m_tooLarge; }
    // Fills `into` with the next bytes, as many as there are up to `room`; fewer
    // only at the end of the file. -1 on a failure or past the limit.
    qint64 readPiece(char *into, qint64 room, QString *error);
    // The same from `offset`, leaving the place of readPiece where it was.
    qint64 readPieceAt(qint64 offset, char *into, qint64 room, QString *error);

private:
    qint64 readInto(qint64 offset, char *into, qint64 room, QString *error);

    int m_fd = -1;
    QString m_name;
    qint64 m_limit = 0;
    qint64 m_size = 0;
    qint64 m_place = 0;
    QString m_reason;
    bool m_tooLarge = false;
};

} // namespace velmora::files
