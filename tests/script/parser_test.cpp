// The tokenizer: tags, parameters, text runs, comments, escapes, labels.
#include "script_test_util.h"

#include <gtest/gtest.h>

namespace velnora {
namespace {

using test::parseText;
using test::show;

struct ParseCase {
    const char* text;
    const char* blocks;
};

TEST(ScriptParser, Table)
{
    const ParseCase cases[] = {
        // tags and parameters
        {"[wait time=500]", "[wait time=\"500\"]@1"},
        {"[tag a b]", "[tag 0=\"a\" 1=\"b\"]@1"},
        {"[tag x=1 a b]", "[tag 0=\"a\" 1=\"b\" x=\"1\"]@1"},
        {"[tag text=\"a ] b\"]", "[tag text=\"a ] b\"]@1"},
        {"[tag text=\"a ;c // d /* e\"]", "[tag text=\"a ;c // d /* e\"]@1"},
        {"[tag a=1;rest [x]\n b=2]", "[tag a=\"1\" b=\"2\"]@2"},
        {"[tag a = 1]", "[tag a=\"1\"]@1"},
        {"[tag a=1 a=2]", "[tag a=\"2\"]@1"},
        {"[tag =v]", "[tag]@1"},
        {"[ tag\n  a=1\n]", "[tag a=\"1\"]@3"},
        {"[tag k=\"a\\\"b\"]", "[tag k=\"a\"b\"]@1"},
        {"[tag k=a\\]b]", "[tag k=\"a]b\"]@1"},
        {"[tag k=\"two\nlines\"]", "[tag k=\"two\\nlines\"]@2"},
        {"[tag\ta]", "[tag 0=\"a\"]@1"},
        {"[tag a\tb]", "[tag 0=\"a\" 1=\"b\"]@1"},
        {"[tag/*c*/a]", "[tag 0=\"a\"]@1"},
        {"[]", ""},
        {"[ ]", ""},
        {"[\nx]", "[ 0=\"x\"]@2"},
        // unterminated tags and strings are dropped
        {"[a]\n[b", "[a]@1"},
        {"[b x=1", ""},
        {"[b x=\"open]\nmore", ""},
        // text runs
        {"あいう\n", "[print data=\"あいう\"]@1"},
        {"1 2", "[print data=\"1 2\"]@1"},
        {"「text;comment\n", "[print data=\"「text\"]@1"},
        {"「te\\;xt\n", "[print data=\"「te;xt\"]@1"},
        {"1//c\n2\n", "[print data=\"1\"]@1 [print data=\"2\"]@2"},
        {"1/2\n", "[print data=\"1/2\"]@1"},
        {"1\t2\r\n", "[print data=\"12\"]@1"},
        {"a\tb\r\n", ""}, // a line tag with one argument and no tag.ini
        {"「abc\\\ndef\n", "[print data=\"「abc\\ndef\"]@2"},
        {"「ab/*c\nd*/ef\n", "[print data=\"「abef\"]@2"},
        {"「a/*open", "[print data=\"「a\"]@1"},
        {"   abc\n", "[print data=\"abc\"]@1"},
        {"   \\ abc\n", "[print data=\" abc\"]@1"},
        {"   \n", ""},
        {"「ab  \n", "[print data=\"「ab  \"]@1"},
        {"「ab@cd", "[print data=\"「ab\"]@1 [@]@1 [print data=\"cd\"]@1"},
        {"「a\\@b\\[c\\\\d", "[print data=\"「a@b[c\\d\"]@1"},
        {"\\[not]\n", "[print data=\"[not]\"]@1"},
        {"「x[r]y\n", "[print data=\"「x\"]@1 [r]@1 [print data=\"y\"]@1"},
        {"「a\n\n[t]", "[print data=\"「a\"]@1 [t]@3"},
        {"「a\\", "[print data=\"「a\"]@1"},
        // labels and line starts
        {" *label\n", "[print data=\"*label\"]@1"},
        {"\\*x\n", "[print data=\"*x\"]@1"},
        {"[t]*x\n", "[t]@1 [print data=\"*x\"]@1"},
        {"1abc\n", "[print data=\"1abc\"]@1"},
        // line tags without arguments need no tag.ini, also on CRLF lines
        {"foo\n", "[foo]@1"},
        {"foo\r\n", "[foo]@1"},
        {"foo ;note\nbar", "[foo]@1 [bar]@2"},
        {"&nope\n", ""},
        // binary bytes and NUL end the text
        {"「ab\0[t]", "[print data=\"「ab\"]@1"},
    };
    for (const auto& c : cases) {
        std::string_view text(c.text);
        if (text == "「ab")
            text = std::string_view("「ab\0[t]", 9);
        EXPECT_EQ(show(parseText(text)), c.blocks) << "input: " << test::visible(c.text);
    }
}

TEST(ScriptParser, Labels)
{
    auto data = parseText("*start\n[a]\n\t*second;comment\n[b]\n*start args,ignored\n*end");
    EXPECT_EQ(show(data), "[a]@2 [b]@4");
    EXPECT_EQ(data.labels.size(), 3u);
    EXPECT_EQ(data.labels.at("start"), 2);
    EXPECT_EQ(data.labels.at("second"), 1);
    EXPECT_EQ(data.labels.at("end"), 2);
    EXPECT_EQ(parseText("*first\n[a]").labels.at("first"), 0);
}

TEST(ScriptParser, ShiftJisTrailBytes)
{
    // 0x83 0x5C and 0x83 0x5B: the trail bytes are a backslash and a bracket.
    const std::string so = "\x83\x5C";
    const std::string bar = "\x83\x5B";
    struct SjisCase {
        std::string text;
        std::string blocks;
    };
    const SjisCase cases[] = {
        {so + bar + "\n", "[print data=\"" + so + bar + "\"]@1"},
        {so + "[r]", "[print data=\"" + so + "\"]@1 [r]@1"},
        {"[t v=" + so + " w=" + bar + "]", "[t v=\"" + so + "\" w=\"" + bar + "\"]@1"},
        {"[t v=\"" + so + "\" w=\"" + bar + "\"]", "[t v=\"" + so + "\" w=\"" + bar + "\"]@1"},
        {"[t" + so + " a]", "[t" + so + " 0=\"a\"]@1"},
        {"1;" + so + "\n2", "[print data=\"1\"]@1 [print data=\"2\"]@2"},
        {"*" + so + "\n[x]", "[x]@2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(show(parseText(c.text, ENCODING_SJIS)), c.blocks) << test::visible(c.text);
    // Read as UTF-8, 0x83 is a lone byte and the backslash escapes the line feed.
    EXPECT_EQ(show(parseText(so + "\n", ENCODING_UTF8)), "[print data=\"\x83\\n\"]@2");
    EXPECT_EQ(parseText("*" + so + "\n[x]", ENCODING_SJIS).labels.count(so), 1u);
}

TEST(ScriptParser, MultibyteNeverPassesTheEnd)
{
    // A lead byte at the very end, and one followed by NUL.
    EXPECT_EQ(show(parseText("12\x83", ENCODING_SJIS)), "[print data=\"12\x83\"]@1");
    EXPECT_EQ(show(parseText(std::string_view("1\xF0\0xyz", 6), ENCODING_UTF8)), "[print data=\"1\xF0\"]@1");
    EXPECT_EQ(show(parseText("\xFF[a]", ENCODING_UTF8)), "[print data=\"\xFF[a]\"]@1");
}

} // namespace
} // namespace velnora
