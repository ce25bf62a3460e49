/*
 * Checks how CVariant turns text into numbers and changes kind, then how CVariables erases by name
 * prefix and reads absent names.
 */
#include "vars/expr/variables.h"

#include <gtest/gtest.h>

namespace velnora {
namespace {

TEST(Variant, GetIntOfText)
{
    // Text converts like an unsigned 32-bit parse reinterpreted as int32_t. Leading blanks and
    // trailing junk are skipped, and values past 4294967295 clamp to it and read -1 even with a
    // minus. A minus negates modulo 2^32, so -4294967295 becomes 1.
    struct {
        const char* text;
        int32_t value;
    } cases[] = {
        {"", 0},
        {"42", 42},
        {"  \t-17xyz", -17},
        {"+8", 8},
        {"0x1f", 31},
        {"0XFF", 255},
        {"0x", 0},
        {" 0x10", 0}, // base 16 only when the text starts with 0x
        {"4294967295", -1},
        {"99999999999", -1},
        {"-99999999999", -1}, // overflow wins over the sign
        {"-4294967295", 1},
        {"2147483648", INT32_MIN},
        {"abc", 0},
        {"-", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CVariant(std::string_view(c.text)).getInt(), c.value) << c.text;
}

TEST(Variant, IsNumeric)
{
    // Numeric means an optional '-' followed by digits, or 0x followed by hex digits; a bare '-'
    // or '0x' qualifies, but blanks and '+' do not.
    struct {
        const char* text;
        bool numeric;
    } cases[] = {
        {"", false}, {"0", true},      {"-12", true}, {"-", true},   {"0x", true},   {"0xfF", true},
        {"0xg", false}, {" 1", false}, {"+1", false}, {"1.5", false}, {"--1", false}, {"12a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CVariant(std::string_view(c.text)).isNumeric(), c.numeric) << c.text;
    EXPECT_TRUE(CVariant(-3).isNumeric());
}

TEST(Variant, ConversionsAndKinds)
{
    CVariant value(-120);
    EXPECT_EQ(value.getString(), "-120");
    EXPECT_FALSE(value.isString());
    value.setString("7");
    EXPECT_TRUE(value.isString());
    EXPECT_EQ(value.getInt(), 7);
    EXPECT_TRUE(value.equalsInt(7));
    // getInt reads the leading 07, but equalsInt needs numeric text, so the comparison fails.
    value.setString("07x");
    EXPECT_EQ(value.getInt(), 7);
    EXPECT_FALSE(value.equalsInt(7)); // not numeric
    value.setInt(INT32_MIN);
    EXPECT_EQ(value.getString(), "-2147483648");
    value.appendString("!");
    EXPECT_TRUE(value.isString());
    EXPECT_EQ(value.getString(), "-2147483648!");
}

TEST(Variables, EraseRules)
{
    CVariables vars;
    for (const char* name : {"list", "list.0", "list.1", "list.size", "listx", "other"})
        vars.setInt(name, 1);
    vars.erase("list"); // exact name exists: only it goes
    EXPECT_EQ(vars.find("list"), nullptr);
    EXPECT_NE(vars.find("list.0"), nullptr);
    vars.erase("list"); // now the array goes
    EXPECT_EQ(vars.find("list.0"), nullptr);
    EXPECT_EQ(vars.find("list.size"), nullptr);
    // Only names under 'list.' go, so listx, which shares the prefix without the dot, survives.
    EXPECT_NE(vars.find("listx"), nullptr);
    // Erasing the empty name removes every remaining entry.
    vars.erase("");
    EXPECT_TRUE(vars.map().empty());
}

TEST(Variables, AbsentNamesReadEmpty)
{
    CVariables vars;
    EXPECT_EQ(vars.getInt("x"), 0);
    EXPECT_EQ(vars.getString("x"), "");
    EXPECT_EQ(vars.find("x"), nullptr);
    vars.setString("X", "1");
    // Lookups are case-sensitive, and the reads above did not create x.
    EXPECT_EQ(vars.find("x"), nullptr);
}

} // namespace
} // namespace velnora
