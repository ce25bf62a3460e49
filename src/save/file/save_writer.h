#pragma once
// CSaveWriter: compresses and writes save files on one background thread, so
// that no frame waits for zlib or the disk. The main thread hands over a
// finished snapshot (path, kind, serialized bytes); the thread encodes it and
// replaces the file whole. Files are written in the order they were handed
// over; a job still queued when a newer one for the same path arrives is
// dropped (the later save wins, and nothing older lands after it).
// The thread touches nothing but its queue and the files.
#include "bytes/buffer/memory.h"
#include "save/file/save_file.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace velnora {

class CSaveWriter {
public:
    // Replaces the file at `path` whole with `bytes`; true on failure, and
    // then the old file must be untouched. Runs on the writer's thread.
    using WRITE = std::function<bool(const std::string& path, const std::vector<uint8_t>& bytes)>;

    explicit CSaveWriter(WRITE write);
    CSaveWriter(const CSaveWriter&) = delete;
    CSaveWriter& operator=(const CSaveWriter&) = delete;
    // Writes everything still queued before it returns.
    ~CSaveWriter();

    // Queues the file; the thread starts with the first job. `data` is not
    // copied: nothing may change its bytes afterwards (a finished
    // serializer's never do).
    void post(std::string path, SAVE_KIND kind, CMemory data);
    // Returns once every job handed over so far is on the disk (or failed).
    void wait();
    // Whether a job is queued or being written.
    bool busy();
    // The path of the newest job queued or being written for which `same`
    // holds: a save under another letter case of a name still on its way
    // must go to the same file.
    std::optional<std::string> pendingPath(const std::function<bool(const std::string&)>& same);
    // The paths whose writes failed since the last call, in order.
    std::vector<std::string> takeFailures();

private:
    struct CJob {
        std::string path;
        SAVE_KIND kind = SAVE_KIND_SLOT;
        CMemory data;
    };

    void run();

    WRITE m_write;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<CJob> m_queue;
    bool m_writing = false;
    std::string m_writingPath;
    bool m_stopping = false;
    std::vector<std::string> m_failures;
    std::thread m_thread;
};

} // namespace velnora
