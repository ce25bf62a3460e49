/*
 * Runs one lazily started thread that drains a deque of jobs guarded by m_mutex. post adds a job
 * and wakes m_wake. run takes the front job, releases the lock while it encodes and writes, then
 * records any failure. m_writing and m_writingPath keep the job in progress visible to wait, busy
 * and pendingPath. The destructor sets m_stopping and joins, and run keeps going until the queue
 * is empty.
 */
#include "save/file/save_writer.h"

#include <algorithm>
#include <utility>

namespace velnora {

CSaveWriter::CSaveWriter(WRITE write)
    : m_write(std::move(write))
{
}

CSaveWriter::~CSaveWriter()
{
    {
        std::lock_guard lock(m_mutex);
        // The flag is set under the mutex so that run cannot check its wait predicate and then
        // fall asleep without seeing it.
        m_stopping = true;
    }
    m_wake.notify_all();
    // No thread exists when nothing was ever posted.
    if (m_thread.joinable())
        m_thread.join();
}

void CSaveWriter::post(std::string path, SAVE_KIND kind, CMemory data)
{
    {
        std::lock_guard lock(m_mutex);
        // An older snapshot of the same file that has not started is stale.
        m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(), [&path](const CJob& job) { return job.path == path; }),
                      m_queue.end());
        m_queue.push_back(CJob { std::move(path), kind, std::move(data) });
        // The thread is started under the lock, so two posts cannot both start one.
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_wake.notify_one();
}

void CSaveWriter::wait()
{
    std::unique_lock lock(m_mutex);
    // m_writing counts too: a job already taken off the queue may still be on its way to the disk.
    m_idle.wait(lock, [this] { return m_queue.empty() && !m_writing; });
}

bool CSaveWriter::busy()
{
    std::lock_guard lock(m_mutex);
    return !m_queue.empty() || m_writing;
}

std::optional<std::string> CSaveWriter::pendingPath(const std::function<bool(const std::string&)>& same)
{
    std::lock_guard lock(m_mutex);
    // Newest first: the queued jobs were all handed over after the one being written.
    for (auto job = m_queue.rbegin(); job != m_queue.rend(); ++job)
        if (same(job->path))
            return job->path;
    if (m_writing && same(m_writingPath))
        return m_writingPath;
    return std::nullopt;
}

std::vector<std::string> CSaveWriter::takeFailures()
{
    std::lock_guard lock(m_mutex);
    // Empties the list, so each failure is handed out once.
    return std::exchange(m_failures, {});
}

void CSaveWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        // Stopping still writes what is queued: an exit never drops a save.
        if (m_queue.empty())
            return;
        CJob job = std::move(m_queue.front());
        m_queue.pop_front();
        // Set before the lock is released, so the job stays visible while it is outside the queue.
        m_writing = true;
        m_writingPath = job.path;
        lock.unlock();
        // Compressing and writing happen without the lock, so post, busy and pendingPath on the
        // main thread do not wait for zlib or the disk.
        const std::vector<uint8_t> bytes = encodeSaveFile(job.kind, job.data.data(), job.data.size());
        const bool failed = bytes.empty() || m_write(job.path, bytes);
        lock.lock();
        if (failed)
            m_failures.push_back(std::move(job.path));
        m_writing = false;
        // wait wakes only when nothing is left; jobs posted during this write keep it waiting.
        if (m_queue.empty())
            m_idle.notify_all();
    }
}

} // namespace velnora
