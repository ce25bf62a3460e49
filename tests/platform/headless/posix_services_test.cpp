/*
 * Exercises the OS services behind the host interfaces: named shared memory blocks and events made
 * by one side and opened by the other, their bounds, their name rules and their removal when the
 * creator's handles go; the default channel names; URL classification; loading a shared library;
 * and the millisecond clock. Each shared-memory test takes fresh names from uniqueBase. Several
 * calls report failure as true, so success is asserted with EXPECT_FALSE.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "os/clock.h"
#include "os/dynamic_library.h"
#include "os/shared_memory.h"
#include "os/url.h"
#include "support/temp_dir.h"

namespace velnora::os {
namespace {

// Names unique to this run, so that parallel test runs never meet.
std::string uniqueBase()
{
    // The counter separates names made within one clock tick, and the steady-clock stamp separates
    // runs.
    static std::atomic<int> counter { 0 };
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    return "Velnora_Debug_test_" + std::to_string(stamp) + "_" + std::to_string(counter++);
}

std::vector<uint8_t> bytesOf(std::string_view text)
{
    // The bytes of the text, without any terminator.
    return { text.begin(), text.end() };
}

TEST(SharedMemory, ChannelRoundTripBetweenCreatorAndOpener)
{
    CInterProcess ipc;
    const host::CChannelNames names = host::channelNames(uniqueBase());
    // the debugger side creates, the engine side opens
    auto debuggerMap = ipc.createSharedMemory(names.map, 4096);
    auto debuggerRequest = ipc.createEvent(names.request);
    auto debuggerReply = ipc.createEvent(names.reply);
    ASSERT_TRUE(debuggerMap && debuggerRequest && debuggerReply);
    auto engineMap = ipc.openSharedMemory(names.map);
    auto engineRequest = ipc.openEvent(names.request);
    auto engineReply = ipc.openEvent(names.reply);
    ASSERT_TRUE(engineMap && engineRequest && engineReply);
    // The opener learns the 4096-byte size from the object itself.
    EXPECT_EQ(engineMap->size(), 4096u);

    const std::vector<uint8_t> message { 5, 0, 0, 0, 'E', 'X', 'I', 'T', 0 };
    EXPECT_FALSE(engineMap->write(0, message));
    engineRequest->set();
    engineRequest->set(); // an event, not a counter
    EXPECT_TRUE(debuggerRequest->wait(1000));
    // One wait consumes both sets, so tryWait then finds nothing.
    EXPECT_FALSE(debuggerRequest->tryWait());
    EXPECT_EQ(debuggerMap->read(0, message.size()), message);

    EXPECT_FALSE(engineReply->tryWait());
    EXPECT_FALSE(debuggerMap->write(0, bytesOf("ok")));
    debuggerReply->set();
    EXPECT_TRUE(engineReply->tryWait());
    EXPECT_EQ(engineMap->read(0, 2), bytesOf("ok"));
}

TEST(SharedMemory, AccessesOutsideTheBlockFail)
{
    CInterProcess ipc;
    const std::string name = uniqueBase() + "_map";
    auto block = ipc.createSharedMemory(name, 16);
    ASSERT_TRUE(block);
    // 10 + 7 = 17 overruns the 16-byte block and fails, while 10 + 6 = 16 fits exactly.
    EXPECT_TRUE(block->write(10, bytesOf("1234567")));
    EXPECT_FALSE(block->write(10, bytesOf("123456")));
    EXPECT_FALSE(block->read(16, 1));
    EXPECT_FALSE(block->read(SIZE_MAX, 2)); // offset + length wraps
    // An empty read at the very end succeeds.
    EXPECT_TRUE(block->read(16, 0));
    EXPECT_EQ(block->read(10, 6), bytesOf("123456"));
}

TEST(SharedMemory, NamesThatCannotBeObjectsAndMissingObjects)
{
    CInterProcess ipc;
    // Each call refuses an empty name, a slash and an embedded NUL, and createSharedMemory also
    // refuses a 201-character name.
    for (std::string_view bad : { std::string_view(""), std::string_view("a/b"), std::string_view("a\0b", 3) }) {
        EXPECT_FALSE(ipc.createSharedMemory(bad, 16));
        EXPECT_FALSE(ipc.createEvent(bad));
        EXPECT_FALSE(ipc.openEvent(bad));
    }
    EXPECT_FALSE(ipc.createSharedMemory(std::string(201, 'x'), 16));
    const std::string missing = uniqueBase();
    EXPECT_FALSE(ipc.openSharedMemory(missing + "_map"));
    EXPECT_FALSE(ipc.openEvent(missing + "_server"));
}

TEST(SharedMemory, CreatorRemovesTheNames)
{
    CInterProcess ipc;
    const host::CChannelNames names = host::channelNames(uniqueBase());
    {
        auto block = ipc.createSharedMemory(names.map, 8);
        auto event = ipc.createEvent(names.request);
        ASSERT_TRUE(block && event);
    }
    // Destroying the creator's handles removes the names, so a later open fails.
    EXPECT_FALSE(ipc.openSharedMemory(names.map));
    EXPECT_FALSE(ipc.openEvent(names.request));
}

TEST(SharedMemory, DefaultChannelNames)
{
    const host::CChannelNames names = host::channelNames();
    EXPECT_EQ(names.map, "Velnora_Debug_map");
    // The request event takes the server name and the reply takes the client name.
    EXPECT_EQ(names.request, "Velnora_Debug_server");
    EXPECT_EQ(names.reply, "Velnora_Debug_client");
}

TEST(Url, Classification)
{
    test::CTempDir dir;
    const std::string document = dir.write("readme.txt", "hello").string();
    const std::filesystem::path program = dir.write("run.sh", "#!/bin/sh\n");
    // The owner execute bit makes run.sh a program, which is refused.
    std::filesystem::permissions(program, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
    // http, https and mailto addresses with something after the scheme pass as addresses, whatever
    // the scheme's case. File URLs and plain paths pass only for an existing local non-executable
    // file. Percent escapes are decoded, as %6D gives m, but a cut escape or %00 is refused. A
    // leading dash or a newline is also refused.
    const std::pair<std::string, URL_KIND> cases[] = {
        { "https://example.com/a?b=c&d", URL_KIND::ADDRESS },
        { "HTTP://EXAMPLE.COM", URL_KIND::ADDRESS },
        { "mailto:someone@example.com", URL_KIND::ADDRESS },
        { "https:", URL_KIND::REFUSED },
        { "javascript:alert(1)", URL_KIND::REFUSED },
        { "file:///no/such/file.txt", URL_KIND::REFUSED },
        { "file://" + document, URL_KIND::DOCUMENT },
        { "file://" + dir.str() + "/read%6De.txt", URL_KIND::DOCUMENT },
        { "file://" + dir.str() + "/read%6", URL_KIND::REFUSED },
        { "file://" + dir.str() + "/readme.txt%00", URL_KIND::REFUSED },
        { "file://" + program.string(), URL_KIND::REFUSED },
        { "file://otherhost/x", URL_KIND::REFUSED },
        { "--help", URL_KIND::REFUSED },
        { "https://example.com/\nsecond", URL_KIND::REFUSED },
        { "", URL_KIND::REFUSED },
        { document, URL_KIND::DOCUMENT },
        { program.string(), URL_KIND::REFUSED },
        { dir.str(), URL_KIND::REFUSED },
        { dir.str() + "/missing.txt", URL_KIND::REFUSED },
    };
    for (const auto& [url, kind] : cases)
        EXPECT_EQ(classifyUrl(url), kind) << url;
    CUrlOpener opener;
    EXPECT_TRUE(opener.openUrl("--help")); // refused before anything runs
}

TEST(DynamicLibrary, LoadsASystemLibraryAndFindsExports)
{
    CLibraryLoader loader;
    auto library = loader.load("libc.so.6");
    ASSERT_TRUE(library);
    auto function = library->findFunction("strlen");
    ASSERT_NE(function, nullptr);
    auto strlenFunction = reinterpret_cast<size_t (*)(const char*)>(function);
    EXPECT_EQ(strlenFunction("four"), 4u);
    EXPECT_EQ(library->findFunction("no_such_export_anywhere"), nullptr);
    // The length includes the NUL, so the name is not cut short to strlen.
    EXPECT_EQ(library->findFunction(std::string_view("strlen\0x", 8)), nullptr);
    EXPECT_FALSE(loader.load("libvelnora_missing_library.so"));
    EXPECT_FALSE(loader.load(""));
}

TEST(SystemClock, NeverRunsBackwards)
{
    CSystemClock clock;
    const uint32_t first = clock.timeGetTime();
    const uint32_t second = clock.timeGetTime();
    // The unsigned difference is cast to signed, so a wrap of the 32-bit counter between the calls
    // still reads as a small step.
    EXPECT_LE(static_cast<int32_t>(second - first), 1000);
    EXPECT_GE(static_cast<int32_t>(second - first), 0);
}

} // namespace
} // namespace velnora::os
