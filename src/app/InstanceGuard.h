#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace velmora::app {

// One running copy of the program per data folder and user. The first copy started
// on a folder holds a lock file there (a lock left by a killed copy is taken over)
// and listens on a local socket named after the folder and the user. A copy started
// later hands its files to the running one and ends, so the working set and its
// recovery journal always belong to one window.
class InstanceGuard : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        First, // no other copy holds the folder: this one runs
        HandedOver, // the running copy took the files: this one ends
        Unreachable, // another copy holds the folder but does not answer
    };

    explicit InstanceGuard(const QString &dataFolder, QObject *parent = nullptr);
    ~InstanceGuard() override;

    // Decides who runs. `files` are absolute paths, handed over when another copy
    // runs; `waitMs` is how long a running copy is given to answer.
    Outcome claim(const QStringList &files, int waitMs = kAnswerWaitMs);

    // The files of the calls of later copies not yet taken, oldest first. Each call
    // counts even without files: the window is brought to the front.
    bool hasCalls() const { return m_calls > 0; }
    QStringList takeFiles();
    // Queues files as if a later copy had handed them (the first copy's own command line).
    void addCall(const QStringList &files);

    // Why copies on this folder could not be kept apart (the lock could not be made
    // or the socket not opened); empty while all is well.
    const QString &warning() const { return m_warning; }
    QString unreachableMessage() const;

    QString lockPath() const;
    QString serverName() const { return m_serverName; }
    static QString serverNameFor(const QString &dataFolder);

    static constexpr int kAnswerWaitMs = 5000;

signals:
    // A later copy called (see takeFiles()).
    void called();

private:
    Outcome handOver(const QStringList &files, int waitMs, bool retry);
    bool listen();
    void onConnection();
    void readRequest(QLocalSocket *socket);

    QString m_folder;
    QString m_serverName;
    QLockFile m_lock;
    QLocalServer *m_server = nullptr;
    QStringList m_files;
    int m_calls = 0;
    QString m_warning;
};

} // namespace velmora::app
