#pragma once

#include "recovery/BackgroundSync.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QVector>

#include <functional>

namespace velmora::letters {
class WorkingSet;
}

namespace velmora::recovery {

// Keeps the working set on disk as it changes, so that a crash or a power cut
// loses nothing that was confirmed. Every stored or removed letter is appended
// to the journal at once; the journal is flushed to the disk at each letter
// stored (a confirmation) and otherwise at most a second after a change. When the
// records outgrow the letters they describe, the journal is written anew with
// just the letters. A save to a file is marked, so that the letters a crash would
// lose can be told from the saved ones. The letter being typed is journaled too, at
// most a second after it changed. An empty set with no letter being typed has no
// journal; a clean exit removes it.
class LetterJournal : public QObject {
    Q_OBJECT
public:
    // The letter being typed, not yet confirmed.
    struct PendingLetter {
        bool isNew = false; // a new letter, or changes to a stored one
        QVariantList values; // every field in the set's order; empty: nothing is being typed
    };
    using PendingSource = std::function<PendingLetter()>;

    explicit LetterJournal(const QString &path, QObject *parent = nullptr);
    ~LetterJournal() override;

    const QString &path() const { return m_path; }

    // Starts following the set: its letters as they are now become the journal
    // (none for an empty set). `saved` are the letters (number -> CRC-32 of the
    // values) known to be in a file already. False when the journal cannot be written.
    bool attach(letters::WorkingSet &set, const QHash<qint32, quint32> &saved = {});
    // What was appended goes to the disk now (the flush runs beside the
    // program, which does not wait for it).
    void confirmed();
    // Waits until what was appended is on the disk.
    void waitForDisk();
    // Clean exit: stops following the set and removes the journal.
    void finish();

    // Where the letter being typed is read from; by default the set's pending entry as
    // the set holds it (pendingOf). Controls that keep typed text to themselves add it.
    void setPendingSource(PendingSource source) { m_pendingSource = std::move(source); }
    // The letter being typed changed: it is journaled now, or a second after it last was.
    void pendingChanged();
    // The set's pending entry, when a value of it was set.
    static PendingLetter pendingOf(letters::WorkingSet &set);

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
    void onStateChanged();
    void onSaved();
    void writePending();
    bool hasContent() const { return !m_rows.isEmpty() || !m_pendingBody.isEmpty(); }
    QByteArray savedBody() const;
    void appendStore(const QByteArray &row);
    void appendRecord(char kind, const QByteArray &body);
    bool openForAppend();
    void rewrite();
    void removeFile();
    void syncSoon();
    void syncNow();
    void fail(const QString &why);

    QString m_path;
    letters::WorkingSet *m_set = nullptr;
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
    // The letters as last saved to a file: number -> CRC-32 of the values.
    QHash<qint32, quint32> m_saved;
    PendingSource m_pendingSource;
    QByteArray m_pendingBody; // the letter being typed as last journaled; empty: none
    QElapsedTimer m_sincePending;
    QTimer m_pendingTimer;
};

} // namespace velmora::recovery
