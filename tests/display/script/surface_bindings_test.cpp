// Script layers give their pictures back to the surface cache, once, when the
// last layer object that shows them (either page) is gone.
#include <gtest/gtest.h>

#include "display/script/surface_bindings.h"
#include "fs/file_context.h"
#include "fs/file_factory.h"
#include "gfx/image/image_loaders.h"
#include "gfx/image/png.h"
#include "gfx/manager/surface_manager.h"
#include "gfx/memory_surface.h"
#include "gfx/soft/software_renderer.h"
#include "support/temp_dir.h"

namespace velnora {
namespace {

class SurfaceBindings : public ::testing::Test {
protected:
    void SetUp() override
    {
        CSurface picture;
        EXPECT_FALSE(picture.create(4, 4, ISurface::FORMAT_A8R8G8B8));
        std::vector<uint8_t> bytes;
        EXPECT_FALSE(CPng().encode(picture, bytes, 6, {}));
        m_dir.write("a.png", std::string(bytes.begin(), bytes.end()));
        m_manager = std::make_shared<CSurfaceManager>(std::make_shared<CSoftwareRenderer>(),
                                                      CImageLoaders::createDefault(std::make_shared<CFileFactory>(std::make_shared<CFileContext>())),
                                                      1 << 20);
    }

    test::CTempDir m_dir;
    test::CCurrentDir m_cwd { m_dir.path() };
    std::shared_ptr<CSurfaceManager> m_manager;
};

TEST_F(SurfaceBindings, TheLastSharerGivesTheBindingBackOnce)
{
    SurfacePtr layers = m_manager->bindSurface("a.png");
    ASSERT_TRUE(layers);
    SurfacePtr other = m_manager->bindSurface("a.png"); // a second user keeps its own binding
    auto front = std::make_shared<CSurfaceBindings>(m_manager);
    front->adopt(layers);
    std::shared_ptr<CSurfaceBindings> back = front; // the clone on the other page

    front.reset();
    EXPECT_EQ(m_manager->getBindCount(layers), 2);
    back.reset();
    EXPECT_EQ(m_manager->getBindCount(layers), 1);
    m_manager->release(other);
    EXPECT_EQ(m_manager->getBindCount(layers), 0);
    EXPECT_EQ(m_manager->getCacheMap().count("a.png"), 1u); // kept for reuse, not lost
}

TEST_F(SurfaceBindings, DropGivesBackOnlyWhatIsHeld)
{
    SurfacePtr surface = m_manager->bindSurface("a.png");
    SurfacePtr foreign = m_manager->bindSurface("a.png");
    CSurfaceBindings bindings(m_manager);
    bindings.adopt(surface);
    EXPECT_TRUE(bindings.drop(surface));
    EXPECT_FALSE(bindings.drop(surface)); // a second edit must not take another user's binding
    EXPECT_EQ(m_manager->getBindCount(foreign), 1);
}

TEST_F(SurfaceBindings, OutlivingTheCacheIsHarmless)
{
    auto bindings = std::make_shared<CSurfaceBindings>(m_manager);
    bindings->adopt(m_manager->bindSurface("a.png"));
    m_manager.reset();
    bindings.reset(); // nothing to give back to
    SUCCEED();
}

} // namespace
} // namespace velnora
