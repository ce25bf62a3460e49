// The debugger channel's queue while the debugger does not answer (objects
// left behind by a debugger that crashed): bounded, the oldest messages
// dropped and counted in one line.
#include "engine/system_tags_channel.h"
#include "support/debugger_end.h"

#include <gtest/gtest.h>

namespace velnora::test {
namespace {

TEST(DebuggerChannel, AQueueWithoutRepliesKeepsOnlyTheNewestMessages)
{
    struct CCase {
        const char* name;
        size_t count;
        size_t size; // of each message with its NUL
        size_t kept;
    };
    const size_t mib = size_t(1) << 20;
    const CCase cases[] = {
        { "by count", CProcessCommunication::MAX_QUEUED + 5, 8, CProcessCommunication::MAX_QUEUED },
        { "by size", 20, mib, CProcessCommunication::MAX_QUEUED_BYTES / mib },
        { "within both", 10, 8, 10 },
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        CDebuggerEnd debugger("VelnoraQueue", 2 * mib);
        ASSERT_TRUE(debugger.isOpen());
        CProcessCommunication channel(debugger.ipc, debugger.base);
        ASSERT_TRUE(channel.open());
        channel.send("first"); // goes out, and nobody answers it
        ASSERT_TRUE(debugger.request->tryWait());
        auto text = [&](size_t i) {
            std::string number = std::to_string(i);
            return number + std::string(c.size - 1 - number.size(), '.');
        };
        for (size_t i = 0; i < c.count; ++i)
            channel.send(text(i));
        // the debugger answers at last: what went out since
        std::vector<std::string> received;
        for (int step = 0; step < 3; ++step) {
            debugger.reply->set();
            channel.poll(); // takes the reply
            channel.poll(); // sends the next message
            ASSERT_TRUE(debugger.request->tryWait());
            received.push_back(debugger.message().value_or(""));
        }
        const size_t dropped = c.count - c.kept;
        std::vector<std::string> expected;
        if (dropped > 0)
            expected.push_back("debugger channel: " + std::to_string(dropped) + " older messages dropped (no reply)\n");
        for (size_t i = dropped; expected.size() < 3; ++i)
            expected.push_back(text(i));
        for (std::string& message : expected)
            message += '\0';
        EXPECT_EQ(received, expected);
    }
}

} // namespace
} // namespace velnora::test
