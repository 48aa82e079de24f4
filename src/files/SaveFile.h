#pragma once

#include <QSaveFile>
#include <QString>

namespace velmora::files {

// A file written beside its target and put in its place only when complete, like
// QSaveFile, which also keeps the system's error number of the call that failed:
// Qt's own text for it is English and often "Unknown error". Writes go straight
// to the disk (no buffer), so a full disk is seen at the write that hit it.
class SaveFile : public QSaveFile {
public:
    explicit SaveFile(const QString &path);

    bool open();
    // Writes all of `bytes` or fails.
    bool writeAll(const QByteArray &bytes);
    bool commit();

    // The Italian reason of the first failure, for "Impossibile ... : <reason>".
    QString reason() const;
    int systemError() const { return m_errno; }

protected:
    qint64 writeData(const char *data, qint64 length) override;

private:
    void keep(int errorNumber);

    int m_errno = 0;
};

} // namespace velmora::files
