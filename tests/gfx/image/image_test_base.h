#pragma once
// A scratch game folder as the current directory and the default loader chain.
#include "fs/file_context.h"
#include "fs/file_factory.h"
#include "gfx/image/image_loaders.h"
#include "gfx/memory_surface.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>

namespace velnora::test {

class CImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_cwd = std::make_unique<CCurrentDir>(m_dir.path());
        m_loaders = CImageLoaders::createDefault(std::make_shared<CVelnoraPackFileFactory>(m_files));
    }
    void TearDown() override
    {
        m_cwd.reset();
    }

    // Loads bytes written under `name`; true on failure, as the loaders report.
    bool loadBytes(const std::string& name, const std::string& bytes, CSurface& surface)
    {
        m_dir.write(name, bytes);
        return m_loaders->loadByName(surface, name);
    }

    static uint32_t pixel(const ISurface& s, int x, int y) { return static_cast<uint32_t>(s.getPixel({ x, y })); }

    CTempDir m_dir;
    std::unique_ptr<CCurrentDir> m_cwd;
    std::shared_ptr<CFileContext> m_files = std::make_shared<CFileContext>();
    std::shared_ptr<CImageLoaders> m_loaders;
};

} // namespace velnora::test
