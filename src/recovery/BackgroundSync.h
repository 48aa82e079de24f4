#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace velmora::recovery {

// Flushes a file to the disk away from the user-interface thread: on a busy
// disk one flush can take longer than a clerk should wait after "Conferma".
// The bytes are already in the system's hands when a flush is asked for (a
// killed program loses nothing); the flush only guards against a power cut.
class BackgroundSync {
public:
    BackgroundSync();
    ~BackgroundSync(); // finishes an asked flush, then stops
    BackgroundSync(const BackgroundSync &) = delete;
    BackgroundSync &operator=(const BackgroundSync &) = delete;

    // Asks for the open file `fd` to reach the disk. A flush asked while another
    // waits replaces it (one flush covers both).
    void request(int fd);
    // Waits until every asked flush is done.
    void drain();
    // The system's error number of a failed flush, once; 0 when none failed.
    int takeFailure();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    int m_pending = -1; // our own copy of the descriptor, closed after the flush
    bool m_busy = false;
    int m_failure = 0; // errno of the last failed flush
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace velmora::recovery
