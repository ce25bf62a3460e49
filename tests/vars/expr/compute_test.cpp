/*
 * Pins CCompute's results by feeding expression strings to compute and comparing the returned
 * text, with an empty result marking failure. The cases cover precedence, integer wrap and literal
 * saturation, mixing strings with numbers, names built from parenthesised parts, the nesting limit
 * and the variables evaluation creates as a side effect. The fixture treats the single quote as a
 * literal delimiter.
 */
#include "vars/expr/compute.h"

#include <gtest/gtest.h>

#include <climits>

namespace velnora {
namespace {

class ComputeTest : public ::testing::Test {
protected:
    // Registering the quote here is what makes every quoted case below a literal; without it the
    // quote is read as part of a name.
    ComputeTest() { calc.addQuote('\''); }
    CCompute calc{ENCODING_UTF8};
};

struct Case {
    const char* expression;
    const char* result; // "" means evaluation fails
};

TEST_F(ComputeTest, EdgeCaseTable)
{
    // Division truncates toward zero and the remainder follows the dividend, so -7/2 is -3 and
    // -7%2 is -1. An unmatched ')' ends the expression, so '1)+5' yields 1, while a missing final
    // ')' is accepted.
    const Case cases[] = {
        {"1+2*3", "7"},
        {"(1+2)*3", "9"},
        {"10-4-3", "3"},
        {"7/2", "3"},
        {"-7/2", "-3"},
        {"-7%2", "-1"},
        {"0x1F+1", "32"},
        {"0x", "0"},
        {"99999999999", "2147483647"},
        {"'abc'+'def'", "abcdef"},
        {"'abc'+1", "abc1"},
        {"'12'+1", "13"},
        {"'it\\'s'", "it's"},
        {"3<5", "1"},
        {"'b'<'a'", "0"},
        {"'5'==5", "1"},
        {"'05'==5", "0"},
        {"'05'!=5", "1"},
        {"1&&0||1", "1"},
        {"2&&3", "1"},
        {"1/0", ""},
        {"1 2", ""},
        {"*3", ""},
        {"3+", ""},
        {"-a", ""},
        {"-(1)", ""},
        {"", ""},
        {"1)+5", "1"},
        {"(1+2", "3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(calc.compute(c.expression), c.result) << c.expression;
}

TEST_F(ComputeTest, TokenisingRules)
{
    // Signs attach only to numeric literals, so '-a' and '-(1)' fail. A string that isNumeric
    // accepts, such as '-' or '0x10', adds as a number, so '-'+1 is 1. ' 5' is not numeric, so +
    // concatenates to ' 51', yet - reads it as 5 and gives 4.
    const Case cases[] = {
        {"3*-5", "-15"},
        {"3--5", "8"},
        {"(+2)", "2"},
        {"3*+5", "15"},
        {"3**5", ""},
        {"- 5", "-5"},
        {"\t1 +\r\n2 ", "3"},
        {"0X1f", "31"},
        {"0xFFFFFFFF", "2147483647"},
        {"-2147483648", "-2147483647"}, // the literal saturates before the sign
        {"012", "12"},
        {"'a''b'", ""},
        {"'a' 'b'", ""},
        {"'abc", ""},
        {"1+'abc", ""},
        {"'a\\\\b'", "a\\b"},
        {"''", ""},
        {"5 (1)", ""},
        {"(1)(2)", ""},
        {"((((7))))", "7"},
        {"1 & 2", ""},
        {"1 | 2", ""},
        {"!1", "0"}, // "!1" is a name, read as 0
        {"'x'==x", "0"},
        {")", ""},
        {"()", ""},
        {"1+(2/0)", ""},
        {"'ab'+'cd'+'ef'", "abcdef"},
        {"1+2+'x'", "3x"},
        {"'x'+1+2", "x12"},
        {"'abc'-1", "-1"},
        {"'-'+1", "1"},
        {"'0x'+1", "1"},
        {"'0x10'+1", "17"},
        {"' 5'+1", " 51"},
        {"' 5'-1", "4"},
        {"5==5", "1"},
        {"4<=4", "1"},
        {"5>=6", "0"},
        {"1<2==1", "1"},
        {"0||0", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(calc.compute(c.expression), c.result) << c.expression;
}

TEST_F(ComputeTest, ExpressionEndsAtNul)
{
    EXPECT_EQ(calc.compute(std::string_view("1+2\0+5", 6)), "3");
}

TEST_F(ComputeTest, OverflowWraps)
{
    // Arithmetic wraps in 32 bits rather than saturating like literals do: 65536*65536 is 2^32,
    // which wraps to 0, and the minimum value divided by -1 wraps back to itself.
    const Case cases[] = {
        {"2147483647+1", "-2147483648"},
        {"0-2147483647-2", "2147483647"},
        {"65536*65536", "0"},
        {"2147483647*2", "-2"},
        {"(0-2147483647-1)/-1", "-2147483648"},
        {"(0-2147483647-1)%-1", "0"},
        {"5%0", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(calc.compute(c.expression), c.result) << c.expression;
}

TEST_F(ComputeTest, ReadingAnUndefinedNameDefinesIt)
{
    EXPECT_EQ(calc.find("fresh"), nullptr);
    EXPECT_EQ(calc.compute("fresh+1"), "1");
    const CVariant* value = calc.find("fresh");
    ASSERT_NE(value, nullptr);
    EXPECT_FALSE(value->isString());
    EXPECT_EQ(value->getInt(), 0);
}

TEST_F(ComputeTest, VariablesCreatedBeforeAFailureStay)
{
    // Names are created as they are read, before the division by zero fails the whole evaluation.
    EXPECT_EQ(calc.compute("a+b/0"), "");
    EXPECT_NE(calc.find("a"), nullptr);
    EXPECT_NE(calc.find("b"), nullptr);
}

TEST_F(ComputeTest, ComposedNames)
{
    calc.setInt("i", 2);
    calc.setString("arr.2", "two");
    calc.setString("arr.3", "three");
    calc.setInt("a12b", 9);
    // A parenthesised part is evaluated and spliced into the name: with i at 2, arr.(i+1) reads
    // arr.3, and a(1)(2)b reads a12b.
    const Case cases[] = {
        {"arr.(i)", "two"},
        {"arr.(i+1)", "three"},
        {"a(1)(2)b", "9"},
        {"arr.(i)+'!'", "two!"},
        {"arr.(1/0)", ""},
        {"x'y", ""},
        {"a=1", "0"}, // a single "=" belongs to the name
    };
    for (const auto& c : cases)
        EXPECT_EQ(calc.compute(c.expression), c.result) << c.expression;
    EXPECT_NE(calc.find("a=1"), nullptr);
}

TEST_F(ComputeTest, BareReferenceKeepsTheStoredKind)
{
    calc.setString("s", "05");
    calc.setInt("n", 5);
    // A bare reference keeps its string kind, so the string 05 differs from the number 5; adding 0
    // makes it the number 5 and the comparison holds.
    EXPECT_EQ(calc.compute("s==n"), "0");
    EXPECT_EQ(calc.compute("s+0==n"), "1");
    EXPECT_EQ(calc.compute("n==5"), "1");
    EXPECT_EQ(calc.compute("s"), "05");
}

TEST_F(ComputeTest, MultibyteLiteralHidesQuoteBytes)
{
    // In Shift-JIS the trailing byte of 0x83 0x27 is a quote byte in ASCII.
    CCompute sjis(ENCODING_SJIS);
    sjis.addQuote('\'');
    EXPECT_EQ(sjis.compute("'\x83\x27'+'x'"), "\x83\x27x");
    // A lead byte at the very end leaves the literal open.
    EXPECT_EQ(sjis.compute("'\x83"), "");
}

TEST_F(ComputeTest, WithoutQuotesAQuoteIsAName)
{
    CCompute bare{ENCODING_UTF8};
    EXPECT_EQ(bare.compute("'a'"), "0");
}

TEST_F(ComputeTest, DeepNestingFailsCleanly)
{
    // Nesting far past kMaxDepth fails, while exactly kMaxDepth unclosed parentheses still
    // evaluate, which pins the boundary.
    std::string deep(100000, '(');
    deep += "1";
    EXPECT_EQ(calc.compute(deep), "");
    std::string nestedName;
    for (int i = 0; i < 100000; ++i)
        nestedName += "a(";
    EXPECT_EQ(calc.compute(nestedName), "");
    std::string ok(CCompute::kMaxDepth, '(');
    EXPECT_EQ(calc.compute(ok + "4"), "4");
}

TEST_F(ComputeTest, LongChainsStayLinear)
{
    std::string sum = "0";
    for (int i = 0; i < 100000; ++i)
        sum += "+1";
    EXPECT_EQ(calc.compute(sum), "100000");
    calc.setString("s", "xy");
    std::string concat = "''";
    for (int i = 0; i < 1000; ++i)
        concat += "+s";
    // 1000 copies of the two-byte value make 2000 bytes, and s keeps its text, so concatenating
    // did not append into the stored variable.
    EXPECT_EQ(calc.compute(concat).size(), 2000u);
    EXPECT_EQ(calc.getString("s"), "xy");
}

TEST_F(ComputeTest, ParameterExpansion)
{
    calc.setInt("x", 3);
    calc.setString("p", "x");
    calc.setInt("a", 4);
    // $$p reads p to get the name x, then x gives 3; $a+1 evaluates the whole rest and gives 5.
    // Text without a leading $ comes back as is.
    const Case cases[] = {
        {"$x", "3"}, {"$$p", "3"}, {"$p", "x"}, {"$a+1", "5"}, {"plain", "plain"}, {"a$", "a$"}, {"$", ""},
        {"$'lit'", "lit"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(expandParameter(calc, c.expression), c.result) << c.expression;
}

TEST_F(ComputeTest, EvaluateAdvancesTheCursor)
{
    std::string_view text = "1+2) rest";
    // evaluate consumes the unmatched ')' and leaves the view at ' rest'; the value is read before
    // releaseTemporaries runs.
    const CVariant* value = calc.evaluate(text);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->getInt(), 3);
    EXPECT_EQ(text, " rest");
    calc.releaseTemporaries();
}

} // namespace
} // namespace velnora
