#pragma once

#include "recovery/BackgroundSync.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>

namespace velmora::letters {
class Raccomanda;
}

namespace velmora::recovery {

// Keeps the working set on disk as it changes, so that a crash or a power cut
// loses nothing that was confirmed. Every stored or removed letter is appended
// to the journal at once; the journal is flushed to the disk at each letter
// stored (a confirmation) and otherwise at most a second after a change. When the
// records outgrow the letters they describe, the journal is written anew with
// just the letters. An empty set has no journal; a clean exit removes it.
class LetterJournal : public QObject {
    Q_OBJECT
public:
    explicit LetterJournal(const QString &path, QObject *parent = nullptr);
    ~LetterJournal() override;

    const QString &path() const { return m_path; }

    // Starts following the set: its letters as they are now become the journal
    // (none for an empty set). False when the journal cannot be written.
    bool attach(letters::Raccomanda &set);
    // What was appended goes to the disk now (the flush runs beside the
    // program, which does not wait for it).
    void confirmed();
    // Waits until what was appended is on the disk.
    void waitForDisk();
    // Clean exit: stops following the set and removes the journal.
    void finish();

    // Why the journal could not be written; empty while all is well.
    const QString &error() const { return m_error; }
    // Times the journal was written anew from the letters (for tests and benchmarks).
    int rewrites() const { return m_rewrites; }

    static constexpr int kSyncIntervalMs = 1000;

signals:
    // The journal could not be written; said once, the program goes on.
    void failed(const QString &message);

private:
    void onRowInserted(int row);
    void onRowChanged(int row);
    void onRowRemoved(int row);
    void onRowsReset();
    void appendStore(const QByteArray &row);
    void appendRecord(char kind, const QByteArray &body);
    bool openForAppend();
    void rewrite();
    void removeFile();
    void syncSoon();
    void syncNow();
    void fail(const QString &why);

    QString m_path;
    letters::Raccomanda *m_set = nullptr;
    QFile m_file;
    QVector<QByteArray> m_rows; // the letters as the journal has them
    int m_lastNumber = 0;
    int m_recordsSinceRewrite = 0;
    int m_rewrites = 0;
    bool m_unsynced = false;
    QElapsedTimer m_sinceSync;
    QTimer m_syncTimer;
    BackgroundSync m_sync;
    QString m_error;
};

} // namespace velmora::recovery
