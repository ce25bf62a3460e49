#pragma once
// A scratch game folder as the current directory, with the archive tables
// reset around each test.
#include "base/encoding.h"
#include "fs/archive_tables.h"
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
    void SetUp() override
    {
        m_cwd = std::make_unique<CCurrentDir>(m_dir.path());
        clearArchiveCaches();
        setPackPath("");
        setEngineEncoding(ENCODING_UTF8);
    }
    void TearDown() override
    {
        for (const std::string& alias : m_aliases)
            setMagicPath(alias, "");
        clearArchiveCaches();
        setPackPath("");
        setEngineEncoding(ENCODING_UTF8);
        m_cwd.reset();
    }

    void writeArchive(const std::string& name, const std::vector<SPackEntry>& entries, int version = 8)
    {
        auto bytes = buildPackArchive(entries, version);
        ASSERT_TRUE(bytes.has_value());
        m_dir.write(name, std::string(bytes->begin(), bytes->end()));
    }

    // The whole entry or loose file, "<fail>" when it does not open.
    static std::string readAll(std::string_view name)
    {
        CVelnoraPackFile file;
        if (file.open(name))
            return "<fail>";
        std::string bytes(static_cast<size_t>(file.size()), '\0');
        bytes.resize(file.read(bytes.data(), bytes.size()));
        return bytes;
    }

    void alias(const std::string& name, const std::string& dir)
    {
        m_aliases.push_back(name);
        setMagicPath(name, dir);
    }

    CTempDir m_dir;
    std::unique_ptr<CCurrentDir> m_cwd;
    std::vector<std::string> m_aliases;
};

} // namespace velnora::test
