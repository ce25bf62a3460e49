#pragma once
// A scratch game folder as the current directory, with a file context of its
// own for each test.
#include "base/encoding.h"
#include "fs/file_context.h"
#include "fs/velnora_pack_file.h"
#include "pack/writer/pack_writer.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace velnora::test {

class CFsTest : public ::testing::Test {
protected:
    void SetUp() override { m_cwd = std::make_unique<CCurrentDir>(m_dir.path()); }
    void TearDown() override { m_cwd.reset(); }

    void writeArchive(const std::string& name, const std::vector<SPackEntry>& entries, int version = 8)
    {
        auto bytes = buildPackArchive(entries, version);
        ASSERT_TRUE(bytes.has_value());
        m_dir.write(name, std::string(bytes->begin(), bytes->end()));
    }

    // The whole entry or loose file, "<fail>" when it does not open.
    std::string readAll(std::string_view name) const
    {
        CVelnoraPackFile file(m_files);
        if (file.open(name))
            return "<fail>";
        std::string bytes(static_cast<size_t>(file.size()), '\0');
        bytes.resize(file.read(bytes.data(), bytes.size()));
        return bytes;
    }

    void alias(const std::string& name, const std::string& dir)
    {
        m_files->setMagicPath(name, dir);
    }

    // Forgets loaded archives, misses and folder listings.
    void clearArchiveCaches() { m_files->clearCaches(); }
    void setPackPath(std::string_view path) { m_files->setPackPath(path); }
    void setMagicPath(std::string_view alias, std::string_view dir) { m_files->setMagicPath(alias, dir); }

    CTempDir m_dir;
    std::unique_ptr<CCurrentDir> m_cwd;
    std::shared_ptr<CFileContext> m_files = std::make_shared<CFileContext>();
};

} // namespace velnora::test
