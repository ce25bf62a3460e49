// Script blocks: log rendering and the saved form.
#include "script/script_block.h"

#include "save/serializer/serializer.h"

#include <gtest/gtest.h>

namespace velnora {
namespace {

TEST(ScriptBlock, Render)
{
    CScriptBlock block("lyc", {{"id", "bg"}, {"file", "a b.png"}}, 3);
    EXPECT_EQ(block.render(), "[lyc file=\"a b.png\" id=\"bg\"]");
    EXPECT_EQ(CScriptBlock("@", {}, 1).render(), "[@]");
    EXPECT_EQ(block.param("missing"), "");
}

TEST(ScriptBlock, SaveAndLoad)
{
    CScriptBlock block("wait", {{"time", "500"}, {"\vindex", "7"}}, 12);
    CSerializer writer;
    writer.write(1, int32_t(0)); // the root needs a value before its first object
    writer.write(5, block);
    CSerializer reader;
    ASSERT_FALSE(reader.open(CSerializer::FORM_KEYED, writer.finish()));
    CScriptBlock loaded;
    ASSERT_TRUE(reader.read(5, loaded));
    EXPECT_EQ(loaded, block);
}

TEST(ScriptBlock, OldFormTextBecomesPrint)
{
    CSerializer writer;
    writer.write(1, int32_t(0));
    writer.beginObject(5);
    writer.write(2, int32_t(4));
    writer.write(3, std::string("hello"));
    writer.write(4, uint8_t(0));
    writer.endObject();
    CSerializer reader;
    ASSERT_FALSE(reader.open(CSerializer::FORM_KEYED, writer.finish()));
    CScriptBlock loaded;
    ASSERT_TRUE(reader.read(5, loaded));
    EXPECT_EQ(loaded, CScriptBlock("print", {{"data", "hello"}}, 4));
}

} // namespace
} // namespace velnora
