/*
 * Flushes descriptors to disk on one worker thread started by the constructor. request stores a
 * duplicate of the descriptor as the single pending one. The worker takes it, calls fdatasync
 * without holding the lock, closes it and records any failure. drain waits until nothing is
 * pending or running. The destructor lets a pending flush finish before joining. All shared fields
 * are read and written under m_mutex.
 */
#include "recovery/BackgroundSync.h"

#include <cerrno>

#include <utility>

#include <unistd.h>

namespace velmora::recovery {

// The thread starts in the initializer list; m_thread is declared last, so every field run reads
// is already initialized.
BackgroundSync::BackgroundSync()
    : m_thread([this] { run(); })
{
}

BackgroundSync::~BackgroundSync()
{
    {
        std::lock_guard lock(m_mutex);
        // The worker returns only when nothing is pending, so a flush asked before this still runs
        // before join.
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void BackgroundSync::request(int fd)
{
    // A copy of the descriptor: the journal may close or replace its file meanwhile.
    const int own = ::dup(fd);
    if (own < 0) {
        const int failure = errno;
        std::lock_guard lock(m_mutex);
        // An errno of 0 is recorded as EIO, so a failed duplicate never reads as "no failure".
        m_failure = failure ? failure : EIO;
        return;
    }
    int replaced = -1;
    {
        std::lock_guard lock(m_mutex);
        replaced = m_pending;
        m_pending = own;
    }
    // The descriptor it replaced is closed outside the lock; it was never flushed.
    if (replaced >= 0)
        ::close(replaced);
    m_wake.notify_one();
}

void BackgroundSync::drain()
{
    std::unique_lock lock(m_mutex);
    // Pending is cleared and busy is set under one lock hold, so drain never sees a gap between
    // taking a flush and running it.
    m_done.wait(lock, [this] { return m_pending < 0 && !m_busy; });
}

int BackgroundSync::takeFailure()
{
    std::lock_guard lock(m_mutex);
    // The failure is reported once and reset, so a later call returns 0 unless another flush
    // failed.
    return std::exchange(m_failure, 0);
}

void BackgroundSync::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_pending >= 0 || m_stop; });
        if (m_pending < 0)
            return; // stopping, nothing left to flush
        const int fd = m_pending;
        m_pending = -1;
        m_busy = true;
        // The lock is released for the flush, so request can queue the next descriptor without
        // waiting for the disk.
        lock.unlock();
        const int failure = ::fdatasync(fd) == 0 ? 0 : (errno ? errno : EIO);
        ::close(fd);
        lock.lock();
        m_busy = false;
        if (failure)
            m_failure = failure;
        // notify_all is used because more than one thread may be waiting in drain.
        m_done.notify_all();
    }
}

} // namespace velmora::recovery
