// The debugger channel's named events: the engine opens only objects of its
// own user, judged by what it opened, not by a look at the name beforehand.
#include "os/shared_memory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace velnora::test {
namespace {

TEST(NamedEvent, AnOpenedEventSignalsTheCreatorsOne)
{
    os::CInterProcess ipc;
    const std::string name = "VelnoraEventTest" + std::to_string(getpid());
    auto created = ipc.createEvent(name);
    ASSERT_TRUE(created);
    auto opened = ipc.openEvent(name);
    ASSERT_TRUE(opened);
    EXPECT_FALSE(created->tryWait());
    opened->set();
    opened->set(); // an event, not a counter
    EXPECT_TRUE(created->tryWait());
    EXPECT_FALSE(created->tryWait());
    created->set();
    EXPECT_TRUE(opened->wait(1000));
}

TEST(NamedEvent, AnObjectThatIsNotASemaphoreIsNotOpened)
{
    if (!std::filesystem::is_directory("/dev/shm"))
        GTEST_SKIP() << "no /dev/shm";
    os::CInterProcess ipc;
    const std::string name = "VelnoraEventPlanted" + std::to_string(getpid());
    const std::filesystem::path file = "/dev/shm/sem." + name;
    const std::pair<const char*, std::function<void()>> cases[] = {
        // mapping past its end would crash at the first use
        { "an empty file", [&] { std::ofstream(file).flush(); } },
        { "a link", [&] { std::filesystem::create_symlink("/dev/null", file); } },
        { "a folder", [&] { std::filesystem::create_directory(file); } },
    };
    for (const auto& [what, plant] : cases) {
        SCOPED_TRACE(what);
        plant();
        EXPECT_FALSE(ipc.openEvent(name));
        std::filesystem::remove(file);
    }
}

} // namespace
} // namespace velnora::test
