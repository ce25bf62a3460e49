// Script blocks: log rendering, typed parameters and the saved form.
#include "script/script_block.h"

#include "bytes/serializer/serializer.h"
#include "script/compiled_script.h"

#include <gtest/gtest.h>

#include <climits>

namespace velnora {
namespace {

// Parameters are rendered in key order, not in the order given: file comes before id here, and
// each value is quoted. A block with no parameters renders as its bare name, and an absent
// parameter reads as "".
TEST(ScriptBlock, Render)
{
    CScriptBlock block("lyc", {{"id", "bg"}, {"file", "a b.png"}}, 3);
    EXPECT_EQ(block.render(), "[lyc file=\"a b.png\" id=\"bg\"]");
    EXPECT_EQ(CScriptBlock("@", {}, 1).render(), "[@]");
    EXPECT_EQ(block.param("missing"), "");
}

// The round trip keeps the internal "\vindex" parameter and the line number 12. open reports
// success by returning false.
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

// Writes the block under key 5, behind the key 1 value the root needs, as SaveAndLoad does.
CMemory saved(const CScriptBlock& block)
{
    CSerializer writer;
    writer.write(1, int32_t(0));
    writer.write(5, block);
    return writer.finish();
}

// Uses EXPECT rather than ASSERT so the helper can return a value; on failure it returns whatever
// the default block holds.
CScriptBlock loaded(const CMemory& bytes)
{
    CSerializer reader;
    EXPECT_FALSE(reader.open(CSerializer::FORM_KEYED, bytes));
    CScriptBlock block;
    EXPECT_TRUE(reader.read(5, block));
    return block;
}

// intParam skips a leading blank, stops at trailing text such as "px" and clamps out-of-range
// values to the int32 limits. A six-digit colour or a 0x-prefixed one of eight characters gets
// opaque alpha FF as ARGB, while eight digits keep their own alpha.
TEST(ScriptBlock, TypedParameters)
{
    const CScriptBlock block("t", {{"n", " -7px"}, {"big", "99999999999"}, {"small", "-99999999999"}, {"zero", "0"},
                                   {"empty", ""}, {"zeros", "00"}, {"f", "1.5x"}, {"rgb", "FF0000"},
                                   {"hex", "0x00FF00"}, {"argb", "80FF0000"}},
                             1);
    EXPECT_EQ(block.intParam("n"), -7);
    EXPECT_EQ(block.intParam("big"), INT32_MAX);
    EXPECT_EQ(block.intParam("small"), INT32_MIN);
    EXPECT_EQ(block.intParam("missing"), 0);
    EXPECT_DOUBLE_EQ(block.numberParam("f"), 1.5);
    EXPECT_EQ(block.colorParam("rgb", CScriptBlock::COLOR_ARGB), 0xFFFF0000u);
    EXPECT_EQ(block.colorParam("hex", CScriptBlock::COLOR_ARGB), 0xFF00FF00u);
    EXPECT_EQ(block.colorParam("argb", CScriptBlock::COLOR_ARGB), 0x80FF0000u);

    // absent is what flag returns when the key is missing; of the present values only "0" reads
    // false, while "" and "00" read true.
    struct CCase {
        const char* key;
        bool absent;
        bool expected;
    };
    for (const CCase& c : { CCase{"zero", true, false}, CCase{"empty", false, true}, CCase{"zeros", false, true},
                            CCase{"missing", false, false}, CCase{"missing", true, true} })
        EXPECT_EQ(block.flag(c.key, c.absent), c.expected) << c.key << ' ' << c.absent;
}

// Parsing follows atof, so hexadecimal is read too, but infinities, NaN and anything beyond a
// float's range read as 0. Tiny values that underflow are kept. numberParam gives the same result
// as toNumber for each input.
TEST(ScriptBlock, NumbersReadAsAtofAndWhatNoFloatHoldsIsZero)
{
    const struct {
        const char* text;
        double value;
    } cases[] = {
        { "", 0.0 },
        { "px", 0.0 },         // no leading number
        { " -2.5e1px", -25.0 }, // blanks, sign, exponent, trailing text
        { "+.5", 0.5 },
        { "0x10", 16.0 },      // atof reads hexadecimal too
        { "inf", 0.0 },
        { "-Infinity", 0.0 },
        { "nan", 0.0 },
        { "1e999", 0.0 },      // beyond a double
        { "1e39", 0.0 },       // a double, but beyond a float
        { "-3.4e38", -3.4e38 }, // within a float
        { "1e-50", 1e-50 },    // underflow is no error
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CScriptBlock::toNumber(c.text), c.value) << c.text;
        EXPECT_EQ(CScriptBlock("t", { { "n", c.text } }, 1).numberParam("n"), c.value) << c.text;
    }
}

// COLOR_RGB masks out the alpha byte, so "-1" gives 0x00FFFFFF. COLOR_ARGB adds FF only when the
// text is six characters, or eight with a 0x prefix; " ff0000" is seven characters, so it gets no
// alpha.
TEST(ScriptBlock, ColoursReadAsHexadecimalInEachForm)
{
    using enum CScriptBlock::COLOR_FORM;
    const struct {
        const char* text;
        uint32_t asWritten;
        uint32_t rgb;
        uint32_t argb;
    } cases[] = {
        { "", 0u, 0u, 0u },
        { "zz", 0u, 0u, 0u },
        { "ff0000", 0x00FF0000u, 0x00FF0000u, 0xFFFF0000u },       // six digits: opaque as ARGB
        { "80ff0000", 0x80FF0000u, 0x00FF0000u, 0x80FF0000u },     // eight digits: alpha 80
        { "0x80ff0000", 0x80FF0000u, 0x00FF0000u, 0x80FF0000u },   // ten characters with the prefix
        { "0xff0000", 0x00FF0000u, 0x00FF0000u, 0xFFFF0000u },     // eight characters with the prefix: opaque
        { "0Xff0000", 0x00FF0000u, 0x00FF0000u, 0xFFFF0000u },
        { "ff00", 0x0000FF00u, 0x0000FF00u, 0x0000FF00u },         // any other length as it is
        { " ff0000", 0x00FF0000u, 0x00FF0000u, 0x00FF0000u },      // a blank is read but counts in the length
        { "0xg", 0u, 0u, 0u },                                     // the "0" before a non-digit
        { "-1", 0xFFFFFFFFu, 0x00FFFFFFu, 0xFFFFFFFFu },           // a minus negates
        { "123456789", 0xFFFFFFFFu, 0x00FFFFFFu, 0xFFFFFFFFu },    // past 32 bits: saturated, not wrapped
        { "-123456789", 0xFFFFFFFFu, 0x00FFFFFFu, 0xFFFFFFFFu },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CScriptBlock::toColor(c.text, COLOR_AS_WRITTEN), c.asWritten) << c.text;
        EXPECT_EQ(CScriptBlock::toColor(c.text, COLOR_RGB), c.rgb) << c.text;
        EXPECT_EQ(CScriptBlock::toColor(c.text, COLOR_ARGB), c.argb) << c.text;
    }
}

// completeTargetFile fills in the current file only for a label with no file parameter. An
// explicit file, even an empty one, is kept, and a block without a label gets no file.
TEST(ScriptBlock, TargetFileIsTheCurrentOneOnlyForALabelAlone)
{
    struct CCase {
        CScriptBlock::PARAMS params;
        const char* file; // nullptr: none afterwards
    };
    const CCase cases[] = {
        { {{"label", "*a"}}, "now.iet" },
        { {{"label", "*a"}, {"file", "other.iet"}}, "other.iet" },
        { {{"label", "*a"}, {"file", ""}}, "" },
        { {{"call", "1"}}, nullptr },
    };
    for (const CCase& c : cases) {
        CScriptBlock block("setonclick", c.params, 1);
        block.completeTargetFile("now.iet");
        EXPECT_EQ(block.has("file"), c.file != nullptr);
        if (c.file) {
            EXPECT_EQ(block.param("file"), c.file);
        }
    }
}

// After reading the compiled form, a goto block is KIND_JUMP and internal, with its target 5 taken
// from the index key. An if keeps KIND_SCRIPT and still has jump target 9, which also survives the
// block's saved form.
TEST(ScriptBlock, JumpTargetIsReadOnceFromTheStoredForm)
{
    CScriptData data;
    data.blocks.emplace_back(GOTO_BLOCK, CScriptBlock::PARAMS{{INDEX_KEY, "5"}}, 0);
    data.blocks.emplace_back("if", CScriptBlock::PARAMS{{"estimate", "$x"}, {INDEX_KEY, "9"}}, 2);
    const std::string bytes = writeCompiledScript(data);
    CScriptData read = readCompiledScript(bytes, ENCODING_UTF8);
    ASSERT_EQ(read.blocks.size(), 2u);
    EXPECT_EQ(read.blocks[0].kind(), CScriptBlock::KIND_JUMP);
    EXPECT_EQ(read.blocks[0].jumpTarget(), 5);
    EXPECT_TRUE(read.blocks[0].isInternal());
    EXPECT_EQ(read.blocks[1].kind(), CScriptBlock::KIND_SCRIPT);
    EXPECT_EQ(read.blocks[1].jumpTarget(), 9);
    // The compiled form stays byte for byte what it was.
    EXPECT_EQ(writeCompiledScript(read), bytes);
    EXPECT_EQ(loaded(saved(read.blocks[1])).jumpTarget(), 9);
}

// The leading "\v" in the stored data marks expanded text: loading strips it, gives the name
// "print" and the expanded-text kind, and saving again reproduces the same bytes.
TEST(ScriptBlock, ExpandedTextKeepsItsStoredForm)
{
    // What saves hold for the rest of an overflowed text beginning with "$".
    const CMemory stored = saved(CScriptBlock(EXPANDED_PRINT_BLOCK, {{"data", "\v$rest"}}, 3));
    const CScriptBlock block = loaded(stored);
    EXPECT_EQ(block.name(), "print");
    EXPECT_EQ(block.param("data"), "$rest");
    EXPECT_EQ(block.kind(), CScriptBlock::KIND_EXPANDED_TEXT);
    EXPECT_TRUE(block.isInternal());
    EXPECT_EQ(saved(block).view(), stored.view());
    CScriptBlock made("print", {{"data", "$rest"}}, 3);
    made.setKind(CScriptBlock::KIND_EXPANDED_TEXT);
    EXPECT_EQ(block, made);
}

} // namespace
} // namespace velnora
