// The background save writer: files land in the order they were handed
// over, a newer snapshot of a file supersedes a queued older one, failures
// come back to the caller, and nothing queued is dropped at destruction.
#include "fs/file_system.h"
#include "save/file/save_file.h"
#include "save/file/save_writer.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace velnora {
namespace {

CMemory bytesOf(const std::string& text) { return CMemory::copyOf(std::string_view(text)); }

// What a file written by the writer holds, decoded.
std::string contentOf(const std::vector<uint8_t>& bytes)
{
    std::optional<CSaveFile> file = decodeSaveFile(bytes.data(), bytes.size());
    return file ? std::string(file->data.begin(), file->data.end()) : "<damaged>";
}

// Records each write; the first one waits until it is let go, so that the
// test can queue more behind it without any timing.
class CGatedWrites {
public:
    CSaveWriter::WRITE function()
    {
        return [this](const std::string& path, const std::vector<uint8_t>& bytes) {
            std::unique_lock lock(m_mutex);
            m_started = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_open; });
            m_written.push_back(path + "=" + contentOf(bytes));
            return path.find("fails") != std::string::npos;
        };
    }
    void waitUntilStarted()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_started; });
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    std::vector<std::string> written()
    {
        std::lock_guard lock(m_mutex);
        return m_written;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_started = false;
    bool m_open = false;
    std::vector<std::string> m_written;
};

TEST(SaveWriter, WritesInOrderAndTheLaterSnapshotOfAFileWins)
{
    CGatedWrites writes;
    CSaveWriter writer(writes.function());
    writer.post("a", SAVE_KIND_SLOT, bytesOf("a1"));
    writes.waitUntilStarted(); // a1 is being written: it is not dropped
    writer.post("b", SAVE_KIND_GLOBAL, bytesOf("b1"));
    writer.post("a", SAVE_KIND_SLOT, bytesOf("a2"));
    writer.post("c", SAVE_KIND_SYSTEM, bytesOf("c1"));
    writer.post("a", SAVE_KIND_SLOT, bytesOf("a3")); // supersedes the queued a2, after c1
    EXPECT_TRUE(writer.busy());
    writes.open();
    writer.wait();
    EXPECT_FALSE(writer.busy());
    EXPECT_EQ((std::vector<std::string> { "a=a1", "b=b1", "c=c1", "a=a3" }), writes.written());
    EXPECT_TRUE(writer.takeFailures().empty());
}

TEST(SaveWriter, FailuresAreReportedOnceInOrder)
{
    CGatedWrites writes;
    CSaveWriter writer(writes.function());
    writes.open();
    writer.post("fails-1", SAVE_KIND_SLOT, bytesOf("x"));
    writer.post("ok", SAVE_KIND_SLOT, bytesOf("y"));
    writer.post("fails-2", SAVE_KIND_SLOT, bytesOf("z"));
    writer.wait();
    EXPECT_EQ((std::vector<std::string> { "fails-1", "fails-2" }), writer.takeFailures());
    EXPECT_TRUE(writer.takeFailures().empty());
}

TEST(SaveWriter, DestructionWritesEverythingQueued)
{
    test::CTempDir dir;
    {
        CSaveWriter writer([](const std::string& path, const std::vector<uint8_t>& bytes) {
            return writeFileDurably(path, bytes.data(), bytes.size(), ENCODING_UTF8);
        });
        for (int i = 0; i < 20; ++i)
            writer.post(dir.str() + "/slot" + std::to_string(i) + ".dat", SAVE_KIND_SLOT, bytesOf(std::to_string(i)));
    }
    for (int i = 0; i < 20; ++i) {
        const std::string bytes = dir.read("slot" + std::to_string(i) + ".dat");
        EXPECT_EQ(std::to_string(i), contentOf({ bytes.begin(), bytes.end() })) << i;
    }
}

TEST(SaveWriter, PendingPathFindsTheJobBeingWrittenAndTheNewestQueued)
{
    CGatedWrites writes;
    CSaveWriter writer(writes.function());
    auto named = [](const char* name) { return [name](const std::string& path) { return path == name; }; };
    EXPECT_FALSE(writer.pendingPath(named("a")));
    writer.post("a", SAVE_KIND_SLOT, bytesOf("a1"));
    writes.waitUntilStarted();
    writer.post("b", SAVE_KIND_SLOT, bytesOf("b1"));
    EXPECT_EQ("a", writer.pendingPath(named("a")).value_or("")); // being written
    EXPECT_EQ("b", writer.pendingPath(named("b")).value_or("")); // queued
    EXPECT_EQ("b", writer.pendingPath([](const std::string&) { return true; }).value_or(""));
    writes.open();
    writer.wait();
    EXPECT_FALSE(writer.pendingPath(named("a")));
}

TEST(SaveWriter, AWriterThatWasNeverUsedWaitsForNothing)
{
    CSaveWriter writer([](const std::string&, const std::vector<uint8_t>&) { return false; });
    writer.wait();
    EXPECT_FALSE(writer.busy());
}

} // namespace
} // namespace velnora
