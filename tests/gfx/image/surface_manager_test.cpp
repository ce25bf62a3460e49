/*
 * Tests CSurfaceManager's binding counts, its byte-limited cache of released surfaces and its
 * background loading, using a scripted loader in place of real images. CTestLoader decodes tiny
 * text files and logs every decode in order. It can also hold a named decode at its start until
 * the test lets it go, which freezes the manager's loader thread at a known point. The fixture
 * builds a loader chain holding only that loader and writes the .tst files the tests use, and
 * eventually polls for states reached on the loader thread.
 */
#include "image_test_base.h"

#include "gfx/manager/surface_manager.h"
#include "gfx/soft/software_renderer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <cstdio>
#include <thread>

namespace velnora::test {
namespace {

// "W H" text files decode to W x H surfaces (4 bytes a pixel); "bad" fails.
// Names can be held at the start of their decode until released.
class CTestLoader : public IImageLoader {
public:
    void getExtensions(std::vector<std::string>& extensions) const override { extensions.push_back("tst"); }
    // Strips the directory, so counts and holds are keyed by file name alone.
    bool load(ISurface& surface, CFile& file) override
    {
        std::string path = file.path();
        path = path.substr(path.find_last_of("/\\") + 1);
        {
            std::unique_lock lock(m_mutex);
            // The decode is recorded and announced before the hold wait, so waitStarted returns
            // while a held decode is still blocked.
            m_order.push_back(path);
            ++m_decodes[path];
            m_changed.notify_all();
            // Blocks, with the mutex released, until letGo removes this name from the held set.
            m_changed.wait(lock, [&] { return !m_held.contains(path); });
        }
        char text[32] = {};
        // At most 31 bytes are read, so text stays NUL-terminated for sscanf.
        file.read(text, sizeof text - 1);
        int w = 0, h = 0;
        // Anything other than two integers, such as bad, makes the load fail.
        if (std::sscanf(text, "%d %d", &w, &h) != 2)
            return true;
        return surface.create(w, h);
    }
    void hold(const std::string& name)
    {
        std::lock_guard lock(m_mutex);
        m_held.insert(name);
    }
    void letGo(const std::string& name)
    {
        std::lock_guard lock(m_mutex);
        m_held.erase(name);
        m_changed.notify_all();
    }
    void waitStarted(const std::string& name)
    {
        std::unique_lock lock(m_mutex);
        // Waits until load has been entered at least once for this name.
        m_changed.wait(lock, [&] { return m_decodes[name] > 0; });
    }
    int decodes(const std::string& name)
    {
        std::lock_guard lock(m_mutex);
        return m_decodes[name];
    }
    std::vector<std::string> order()
    {
        std::lock_guard lock(m_mutex);
        return m_order;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::set<std::string> m_held;
    std::map<std::string, int> m_decodes;
    std::vector<std::string> m_order;
};

class CSurfaceManagerTest : public CImageTest {
protected:
    void SetUp() override
    {
        CImageTest::SetUp();
        m_renderer = std::make_shared<CSoftwareRenderer>();
        // m_chain holds only the test loader, unlike the default chain in m_loaders.
        m_chain = std::make_shared<CImageLoaders>(std::make_shared<CVelnoraPackFileFactory>(m_files));
        m_chain->addLoader(m_loader);
        for (const char* name : { "a", "b", "c", "d" })
            m_dir.write(std::string(name) + ".tst", "2 2"); // 16 bytes each
        m_dir.write("big.tst", "4 4");                    // 64 bytes
        m_dir.write("bad.tst", "bad");
    }
    std::unique_ptr<CSurfaceManager> make(uint64_t limit)
    {
        return std::make_unique<CSurfaceManager>(m_renderer, m_chain, limit);
    }
    // Polls until the condition holds; the loader thread runs on its own.
    template <class F>
    static bool eventually(F condition)
    {
        // 2000 polls one millisecond apart give the loader thread at least roughly two seconds.
        for (int i = 0; i < 2000; ++i) {
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    std::shared_ptr<CSoftwareRenderer> m_renderer;
    std::shared_ptr<CTestLoader> m_loader = std::make_shared<CTestLoader>();
    std::shared_ptr<CImageLoaders> m_chain;
};

TEST_F(CSurfaceManagerTest, CacheLimitDecidesWhetherAPictureIsDecodedAgain)
{
    // Limit 0 keeps nothing after release, while 1000 leaves room for the 16-byte picture. Each
    // limit gets its own file name because m_loader's counts outlive each manager.
    for (uint64_t limit : { 0u, 1000u }) {
        auto manager = make(limit);
        const std::string name = "a" + std::to_string(limit) + ".tst";
        m_dir.write(name, "2 2");
        SurfacePtr first = manager->bindSurface(name);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(manager->getBindCount(first), 1);
        manager->release(first);
        EXPECT_EQ(manager->getBindCount(first), 0);
        SurfacePtr second = manager->bindSurface(name);
        EXPECT_EQ(m_loader->decodes(name), limit == 0 ? 2 : 1) << limit;
        EXPECT_EQ(first == second, limit != 0);
        // With limit 0 the first surface was dropped on release, so in both cases only the current
        // 16-byte binding is counted.
        EXPECT_EQ(manager->getTotalBytes(), 16u);
    }
}

TEST_F(CSurfaceManagerTest, SharedSurfacesCountBindings)
{
    auto manager = make(0);
    SurfacePtr one = manager->bindSurface("a.tst");
    SurfacePtr two = manager->getSurface("a.tst", true); // bound: returned at once
    EXPECT_EQ(one, two);
    EXPECT_EQ(manager->getBindCount(one), 2);
    // unbind by name removes one binding, as release by pointer does.
    manager->unbind("a.tst");
    EXPECT_EQ(manager->getBindCount(one), 1);
    manager->release(std::make_shared<CSurface>()); // not held: ignored
    manager->release(one);
    // With limit 0, releasing the last binding drops the surface entirely.
    EXPECT_TRUE(manager->getBoundMap().empty());
    EXPECT_EQ(manager->getTotalBytes(), 0u);
    // A missing file and a file the loader rejects both give nullptr.
    EXPECT_EQ(manager->bindSurface("missing.tst"), nullptr);
    EXPECT_EQ(manager->bindSurface("bad.tst"), nullptr);
}

TEST_F(CSurfaceManagerTest, CacheKeepsReleasedPicturesFirstInFirstOut)
{
    auto manager = make(40); // room for two small pictures
    for (const char* name : { "a.tst", "b.tst", "c.tst" })
        manager->release(manager->bindSurface(name));
    // the third release found 48 > 40 bytes: c was forgotten at once
    EXPECT_EQ(manager->getCacheMap().size(), 2u);
    // a and b stay cached: 2 * 16 = 32 bytes.
    EXPECT_EQ(manager->getTotalBytes(), 32u);
    SurfacePtr big = manager->bindSurface("big.tst"); // 32 <= 40 before loading: nothing trimmed
    EXPECT_EQ(manager->getCacheMap().size(), 2u);
    // 96 is the 32 cached bytes plus 64 for the 4 by 4 big picture.
    EXPECT_EQ(manager->getTotalBytes(), 96u);
    SurfacePtr d = manager->bindSurface("d.tst"); // now the cache goes, oldest first
    EXPECT_TRUE(manager->getCacheMap().empty());
    // 80 is 64 for big plus 16 for d, once both cached pictures are gone.
    EXPECT_EQ(manager->getTotalBytes(), 80u);
    manager->release(big); // over the limit: forgotten
    manager->release(d);   // 16 <= 40: cached
    EXPECT_EQ(manager->getTotalBytes(), 16u);
    ASSERT_EQ(manager->getCacheMap().count("d.tst"), 1u);

    // a is cached again beside d, making 32 bytes, within the 40-byte limit.
    manager->release(manager->bindSurface("a.tst"));
    EXPECT_EQ(manager->getCacheMap().size(), 2u);
    // forgetName and forgetSurface drop cached entries by name and by pointer.
    manager->forgetName("a.tst");
    EXPECT_EQ(manager->getCacheMap().size(), 1u);
    manager->forgetSurface(d);
    EXPECT_TRUE(manager->getCacheMap().empty());
    EXPECT_EQ(manager->getTotalBytes(), 0u);
    manager->release(manager->bindSurface("c.tst"));
    // clearCache drops the cached c, and with nothing bound no bytes remain counted.
    manager->clearCache();
    EXPECT_EQ(manager->getTotalBytes(), 0u);
}

TEST_F(CSurfaceManagerTest, BackgroundLoadBindsOnce)
{
    auto manager = make(0);
    // A background request for a name that is not bound returns nullptr at once and queues the
    // name.
    EXPECT_EQ(manager->getSurface("a.tst", true), nullptr);
    ASSERT_TRUE(eventually([&] { return !manager->isLoading(); }));
    auto bound = manager->getBoundMap();
    ASSERT_EQ(bound.count("a.tst"), 1u);
    EXPECT_EQ(manager->getBindCount(bound["a.tst"]), 1);
    // A synchronous request for a bound name returns that surface without another decode.
    SurfacePtr again = manager->getSurface("a.tst", false);
    EXPECT_EQ(again, bound["a.tst"]);
    EXPECT_EQ(m_loader->decodes("a.tst"), 1);
}

TEST_F(CSurfaceManagerTest, SynchronousRequestJumpsTheQueueAndWaits)
{
    auto manager = make(0);
    // Holding a freezes the loader thread inside a's decode, so b, c and d stay queued behind it.
    m_loader->hold("a.tst");
    for (const char* name : { "a.tst", "b.tst", "c.tst", "d.tst" })
        manager->getSurface(name, true);
    m_loader->waitStarted("a.tst");
    // A name still counts as queued while its decode is in progress.
    EXPECT_TRUE(manager->isQueued("a.tst"));
    EXPECT_TRUE(manager->isQueued("d.tst"));
    // a is let go from another thread after a delay, because the synchronous request below blocks
    // this one.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        m_loader->letGo("a.tst");
    });
    SurfacePtr d = manager->getSurface("d.tst", false); // third in the queue behind a
    release.join();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(m_loader->decodes("d.tst"), 1);
    const auto order = m_loader->order();
    // d's decode must come right after a's, ahead of b and c, which were queued earlier.
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], "a.tst");
    EXPECT_EQ(order[1], "d.tst");
    ASSERT_TRUE(eventually([&] { return !manager->isLoading(); }));
    // The remaining background loads still finish, so all four names end up bound.
    EXPECT_EQ(manager->getBoundMap().size(), 4u);
}

TEST_F(CSurfaceManagerTest, UnbindAndClearDropQueuedLoads)
{
    auto manager = make(0);
    m_loader->hold("a.tst");
    manager->getSurface("a.tst", true);
    manager->getSurface("b.tst", true);
    manager->getSurface("c.tst", true);
    m_loader->waitStarted("a.tst");
    // b was queued but not started, so unbinding it takes it off the queue and it is never
    // decoded.
    manager->unbind("b.tst");
    EXPECT_FALSE(manager->isQueued("b.tst"));
    manager->unbind("a.tst"); // being decoded: its result is dropped
    EXPECT_FALSE(manager->isQueued("a.tst"));
    manager->clearLoadQueue();
    EXPECT_FALSE(manager->isQueued("c.tst"));
    m_loader->letGo("a.tst");
    ASSERT_TRUE(eventually([&] { return !manager->isLoading(); }));
    // An extra pause after the loader goes idle gives any late bind of a's result time to show up
    // before the checks.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(manager->getBoundMap().empty()) << "no binding is left that nobody owns";
    EXPECT_EQ(m_loader->decodes("b.tst"), 0);
    EXPECT_EQ(manager->getTotalBytes(), 0u);
}

TEST_F(CSurfaceManagerTest, FailedBackgroundLoadIsDroppedAndRetried)
{
    auto manager = make(0);
    manager->getSurface("bad.tst", true);
    ASSERT_TRUE(eventually([&] { return !manager->isLoading(); }));
    EXPECT_TRUE(manager->getBoundMap().empty());
    // After the file is rewritten, a synchronous request decodes it again and succeeds, so the
    // earlier failure is not remembered.
    m_dir.write("bad.tst", "1 1");
    EXPECT_NE(manager->getSurface("bad.tst", false), nullptr);
}

TEST_F(CSurfaceManagerTest, StoppedLoaderLeavesSynchronousLoadsWorking)
{
    auto manager = make(0);
    // With the loader thread stopped, background requests only queue.
    manager->stopLoader();
    manager->getSurface("a.tst", true);
    EXPECT_TRUE(manager->isQueued("a.tst"));
    EXPECT_NE(manager->getSurface("a.tst", false), nullptr); // loads it here instead of waiting forever
    EXPECT_FALSE(manager->isQueued("a.tst"));
    manager->getSurface("b.tst", true);
    manager->startLoader(); // picks up what was queued meanwhile
    // Both names end up bound: a loaded synchronously, and b loaded once the thread restarts.
    ASSERT_TRUE(eventually([&] { return manager->getBoundMap().size() == 2; }));
}

} // namespace
} // namespace velnora::test
