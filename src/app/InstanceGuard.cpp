/*
 * Keeps one running copy per data folder and user. claim() creates the folder and takes a lock
 * file in it; on success it listens on a local socket whose name is hashed from the user and the
 * canonical folder. When another copy holds the lock, handOver() sends a greeting and the file
 * list over that socket and waits for a one-byte answer. The running copy parses the request in
 * readRequest(), answers, and queues the files through addCall(), which emits called() until
 * takeFiles() drains them.
 */
#include "app/InstanceGuard.h"

#include "files/DiskOps.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace velmora::app {

namespace {

// Both sides use this greeting. A request carrying any other greeting is disconnected without the
// answer byte, so the sender never sees HandedOver from it.
const QString kGreeting = QStringLiteral("velmora-apri 1");
// The single byte the running copy writes back once it has accepted the files.
constexpr char kTaken = 'K';

// On Unix this is the numeric user id, elsewhere the USERNAME variable. It goes into the socket
// name, so different users on one folder get different servers.
QString userName()
{
#ifdef Q_OS_UNIX
    return QString::number(::getuid());
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

// canonicalFilePath() is empty for a path that does not exist, so the cleaned absolute path is
// used instead. Two spellings of the same existing folder then give the same server name.
QString canonicalFolder(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical;
}

} // namespace

InstanceGuard::InstanceGuard(const QString &dataFolder, QObject *parent)
    : QObject(parent)
    , m_folder(dataFolder)
    , m_lock(QDir(dataFolder).filePath(QStringLiteral("velmora.lock")))
{
}

InstanceGuard::~InstanceGuard()
{
    if (m_server)
        m_server->close();
    if (m_lock.isLocked())
        m_lock.unlock();
}

QString InstanceGuard::lockPath() const
{
    return QDir(m_folder).filePath(QStringLiteral("velmora.lock"));
}

QString InstanceGuard::serverNameFor(const QString &dataFolder)
{
    // The user and the folder are joined by a newline, hashed with SHA-256, and the first 24 hex
    // characters are kept.
    const QByteArray key = (userName() + QLatin1Char('\n') + canonicalFolder(dataFolder)).toUtf8();
    return QStringLiteral("velmora-")
        + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
}

QString InstanceGuard::unreachableMessage() const
{
    return QStringLiteral("Il programma è già aperto con la cartella dei dati %1, ma non risponde.\n"
                          "Attendere che torni a rispondere, oppure chiuderlo, e poi riprovare: una seconda copia "
                          "sulla stessa cartella non viene aperta, perché le raccomandate non sarebbero protette.")
        .arg(QDir::toNativeSeparators(m_folder));
}

InstanceGuard::Outcome InstanceGuard::claim(const QStringList &files, int waitMs)
{
    QString reason;
    // Without the folder there can be no lock. A running copy is asked only briefly (at most one
    // second, no retry), and otherwise this copy runs, with the reason kept in warning().
    if (!files::makeFolder(m_folder, &reason)) {
        m_warning = reason;
        m_serverName = serverNameFor(m_folder);
        // Without a lock a running copy can still be asked.
        if (handOver(files, qMin(waitMs, 1000), false) == Outcome::HandedOver)
            return Outcome::HandedOver;
        listen();
        return Outcome::First;
    }
    m_serverName = serverNameFor(m_folder);
    // A lock whose program is gone (killed, a power cut) is taken over; age alone
    // never makes a lock stale, since a copy may run for days.
    m_lock.setStaleLockTime(0);
    if (m_lock.tryLock(0)) {
        listen();
        return Outcome::First;
    }
    // Any lock error other than the lock being held elsewhere (for example a permission error) is
    // handled like a folder that could not be made.
    if (m_lock.error() != QLockFile::LockFailedError) {
        m_warning = QStringLiteral("impossibile creare %1").arg(QDir::toNativeSeparators(lockPath()));
        if (handOver(files, qMin(waitMs, 1000), false) == Outcome::HandedOver)
            return Outcome::HandedOver;
        listen();
        return Outcome::First;
    }
    // The lock is held by another copy. First here means the lock became free during the wait and
    // this copy has now taken it.
    const Outcome outcome = handOver(files, waitMs, true);
    if (outcome == Outcome::First)
        listen();
    return outcome;
}

// Hands the files to the copy that holds the lock. That copy listens as soon as it has
// the lock, so a refused connection is retried until the time is up, unless the lock
// becomes free meanwhile (the copy ended): then this copy is the first.
InstanceGuard::Outcome InstanceGuard::handOver(const QStringList &files, int waitMs, bool retry)
{
    QByteArray request;
    {
        QDataStream out(&request, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << kGreeting << files;
    }
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(m_serverName);
        // Each connection attempt waits between 1 and 500 ms, so a retrying loop can recheck the
        // lock between attempts.
        if (socket.waitForConnected(int(qBound(qint64(1), deadline.remainingTime(), qint64(500))))) {
            socket.write(request);
            // Keeps writing until the request is fully sent, the peer disconnects, or the deadline
            // passes.
            while (socket.bytesToWrite() > 0 && socket.state() == QLocalSocket::ConnectedState
                   && socket.waitForBytesWritten(int(qMax(qint64(1), deadline.remainingTime())))) {
            }
            while (socket.bytesAvailable() < 1 && socket.state() == QLocalSocket::ConnectedState
                   && !deadline.hasExpired())
                socket.waitForReadyRead(int(qMax(qint64(1), deadline.remainingTime())));
            char answer = 0;
            if (socket.bytesAvailable() > 0 && socket.getChar(&answer) && answer == kTaken)
                return Outcome::HandedOver;
            // Connected but no answer in time: the running copy is hung.
            if (deadline.hasExpired())
                return Outcome::Unreachable;
        }
        if (!retry)
            return Outcome::Unreachable;
        // Taking the lock here succeeds only once the holding copy has ended.
        if (m_lock.tryLock(0))
            return Outcome::First;
        if (deadline.hasExpired())
            return Outcome::Unreachable;
        QThread::msleep(50);
    }
}

bool InstanceGuard::listen()
{
    m_server = new QLocalServer(this);
    // UserAccessOption limits connections to the same user.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a killed copy would refuse the name.
    QLocalServer::removeServer(m_serverName);
    if (!m_server->listen(m_serverName)) {
        if (m_warning.isEmpty())
            m_warning = m_server->errorString();
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &InstanceGuard::onConnection);
    return true;
}

void InstanceGuard::onConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A request may arrive in pieces, so readRequest() runs again on each readyRead until the
        // transaction can commit.
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        // Handles data that arrived before readyRead was connected.
        readRequest(socket);
    }
}

void InstanceGuard::readRequest(QLocalSocket *socket)
{
    QDataStream in(socket);
    in.setVersion(QDataStream::Qt_6_0);
    in.startTransaction();
    QString greeting;
    QStringList files;
    in >> greeting >> files;
    if (!in.commitTransaction())
        return; // the rest is still on its way
    if (greeting != kGreeting) {
        socket->disconnectFromServer();
        return;
    }
    // The answer is sent before the files are queued, so the later copy can end without waiting on
    // this window's work.
    socket->putChar(kTaken);
    socket->flush();
    socket->disconnectFromServer();
    addCall(files);
}

void InstanceGuard::addCall(const QStringList &files)
{
    m_files += files;
    ++m_calls;
    emit called();
}

QStringList InstanceGuard::takeFiles()
{
    // Resetting the count makes hasCalls() false until the next call, including calls that carried
    // no files.
    m_calls = 0;
    return std::exchange(m_files, {});
}

} // namespace velmora::app
