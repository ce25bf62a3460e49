// Conditionals, loops, Lua sections, line tags, directives and insertions.
#include "script_test_util.h"

#include "os/charset.h"

#include <gtest/gtest.h>

namespace velnora {
namespace {

using test::parseText;
using test::show;

// Each case gives the input script, the blocks it should render to as show prints them, and the
// first message the parser should leave, or "" when it should leave none.
struct PreCase {
    const char* text;
    const char* blocks;
    const char* message; // the first message, "" for none
};

// Returns an empty string when there are no messages, so a case's "" means no message at all. Only
// the first message is compared, and any later ones go unchecked.
std::string firstMessage(const CScriptData& data)
{
    return data.messages.empty() ? std::string() : data.messages.front();
}

// Only opening tags and gotos become blocks; [else], [elseif] and [/if] leave none of their own.
// In the first case the blocks are 0 if, 1 print, 2 goto, 3 elseif, 4 print, 5 goto, 6 print 3, 7
// print 4. So the if's ~index of 3 names the elseif, the elseif's 6 names the else body, and both
// gotos jump to 7, just past the structure.
TEST(Preprocessor, Structures)
{
    const PreCase cases[] = {
        {"[if estimate=a]1[elseif estimate=b]2[else]3[/if]4",
         "[if ~index=\"3\" estimate=\"a\"]@1 [print data=\"1\"]@1 [~goto ~index=\"7\"]@0 "
         "[elseif ~index=\"6\" estimate=\"b\"]@1 [print data=\"2\"]@1 [~goto ~index=\"7\"]@0 [print data=\"3\"]@1 "
         "[print data=\"4\"]@1",
         ""},
        {"[if]1[/if]2", "[if ~index=\"2\"]@1 [print data=\"1\"]@1 [print data=\"2\"]@1", ""},
        {"[if][/if]", "[if ~index=\"1\"]@1", ""},
        {"[if]1[else]2[/if]",
         "[if ~index=\"3\"]@1 [print data=\"1\"]@1 [~goto ~index=\"4\"]@0 [print data=\"2\"]@1", ""},
        {"[loop]1[if]2[/if][/loop]3",
         "[loop ~index=\"5\"]@1 [print data=\"1\"]@1 [if ~index=\"4\"]@1 [print data=\"2\"]@1 "
         "[~goto ~index=\"0\"]@0 [print data=\"3\"]@1",
         ""},
        {"[if]1[if]2[else]3[/if][/if]",
         "[if ~index=\"6\"]@1 [print data=\"1\"]@1 [if ~index=\"5\"]@1 [print data=\"2\"]@1 [~goto ~index=\"6\"]@0 "
         "[print data=\"3\"]@1",
         ""},
        {"[if]1", "[if]@1 [print data=\"1\"]@1", ""},
        {"[if][else][else][/if]", "[if ~index=\"2\"]@1 [~goto ~index=\"2\"]@0",
         "(1): else の次に else がきています。"},
        {"[if][else][elseif][/if]", "[if ~index=\"2\"]@1 [~goto ~index=\"2\"]@0",
         "(1): else の次に elseif がきています。"},
        {"\n[elseif]", "", "(2): elseif に対応する if が見つかりません。"},
        {"[else]", "", "(1): else に対応する if が見つかりません。"},
        {"[/if]", "", "(1): /if に対応する if が見つかりません。"},
        {"[/loop]", "", "(1): /loop に対応する loop が見つかりません。"},
        // Lua sections are captured raw up to the closing tag
        {"[lua]x = '[a]' -- ;\n[/lua]1", "[lua script=\"x = '[a]' -- ;\\n\"]@2 [print data=\"1\"]@2", ""},
        {"[lua name=n]abc", "[lua name=\"n\"]@1", ""},
        // directives
        {"[&foo]", "", "(1): 未知のプリプロセッサ &foo が見つかりました。無視されます。"},
        {"[&scpsupport mode=bad]", "", "(1): &scpsupport modeパラメータが不正です。"},
        {"[&scpsupport char=x]", "", "(1): &scpsupport modeパラメータが不正です。"},
        {"[&autoinsert target=other command=x]1\n", "[print data=\"1\"]@1", ""},
    };
    // Each input is checked on both its blocks and its first message, and the input text is the
    // failure note.
    for (const auto& c : cases) {
        auto data = parseText(c.text);
        EXPECT_EQ(show(data), c.blocks) << c.text;
        EXPECT_EQ(firstMessage(data), c.message) << c.text;
    }
}

// In this tag table "say" maps its comma-separated positional arguments 0 and 1 to name and text,
// and "if" maps 0 to estimate. The text after a comma keeps its leading blank, and ";" is not a
// comment on a line tag. A third argument or a tag missing from the table drops the line with a
// message. [&linetag] without allow=1, even as a bare line, turns later line tags into printed
// text, and a later allow=1 without prefix clears an earlier prefix.
TEST(Preprocessor, LineTags)
{
    auto tags = test::table({{"say", {{"0", "name"}, {"1", "text"}}}, {"if", {{"0", "estimate"}}}});
    const PreCase cases[] = {
        {"say Ann, hello there\n", "[say name=\"Ann\" text=\" hello there\"]@1", ""},
        {"say Ann,hi\r\n「x\n", "[say name=\"Ann\" text=\"hi\"]@1 [print data=\"「x\"]@2", ""},
        {"say Ann;not a comment\n", "[say name=\"Ann;not a comment\"]@1", ""},
        {"say a,b,c\n", "",
         "(1): スクリプト内にラインタグを見つけましたが、タグ設定ファイルに該当のタグの設定が見つからないか、不足しているため、"
         "無視されます。"},
        {"other x\n", "",
         "(1): スクリプト内にラインタグを見つけましたが、タグ設定ファイルに該当のタグの設定が見つからないか、不足しているため、"
         "無視されます。"},
        {"if 1\n「a\n[/if]", "[if ~index=\"2\" estimate=\"1\"]@1 [print data=\"「a\"]@2", ""},
        {"[&linetag allow=0]\nsay a,b\n", "[print data=\"say a,b\"]@2", ""},
        {"[&linetag allow=1 prefix=#]\nsay x\n#say a,b\n", "[print data=\"say x\"]@2 [say name=\"a\" text=\"b\"]@3", ""},
        {"[&linetag allow=1 prefix=#]\n[&linetag allow=1]\nsay a\n", "[say name=\"a\"]@3", ""},
        {"[&linetag]\nsay a\n", "[print data=\"say a\"]@2", ""},
        {"&linetag\nsay a\n", "[print data=\"say a\"]@2", ""},
    };
    for (const auto& c : cases) {
        auto data = parseText(c.text, ENCODING_UTF8, tags);
        EXPECT_EQ(show(data), c.blocks) << c.text;
        EXPECT_EQ(firstMessage(data), c.message) << c.text;
    }
    auto untabled = parseText("say a,b\nsay\n");
    EXPECT_EQ(show(untabled), "[say]@2");
    EXPECT_EQ(firstMessage(untabled), "(1): スクリプト内にラインタグを見つけましたが、タグ設定ファイルが見つからないため、無視されます。");
}

// scpsupport mode=add appends its command after each text line, and several adds stack in order.
// In the second case the line ending in 。 gets [r] and the other line gets the addsp [l]. A bare
// [&scpsupport] or mode=init silently clears the list. Blank or whitespace-only lines count as
// blank for autoinsert, but a comment line does not. linehead skips text that follows a tag on the
// same line, and a lineend insertion comes after any scpsupport command.
TEST(Preprocessor, Insertions)
{
    const PreCase cases[] = {
        {"[&scpsupport mode=add command=@]\n「ab\n「cd\n「ef",
         "[print data=\"「ab\"]@2 [@]@2 [print data=\"「cd\"]@3 [@]@3 [print data=\"「ef\"]@4", ""},
        {"[&scpsupport mode=add char=。 command=r][&scpsupport mode=addsp command=l]\nあ。\nい\n",
         "[print data=\"あ。\"]@2 [r]@2 [print data=\"い\"]@3 [l]@3", ""},
        {"[&scpsupport mode=add command=a][&scpsupport mode=add command=b]\n「x\n",
         "[print data=\"「x\"]@2 [a]@2 [b]@2", ""},
        {"[&scpsupport mode=add command=a][&scpsupport]\n「x\n", "[print data=\"「x\"]@2", ""},
        {"[&scpsupport mode=add command=a][&scpsupport mode=init]\n「x\n", "[print data=\"「x\"]@2", ""},
        {"[&autoinsert target=blankline command=\"[p]\"]\n「a\n\n\t\r\n;c\n「b",
         "[print data=\"「a\"]@2 [p]@3 [p]@4 [print data=\"「b\"]@6", ""},
        {"[&autoinsert target=linehead command=\"[nm]\"]\n「a\n[x]「b\n \\ c\n",
         "[nm]@2 [print data=\"「a\"]@2 [x]@3 [print data=\"「b\"]@3 [nm]@4 [print data=\" c\"]@4", ""},
        {"[&autoinsert target=lineend command=\"[r]\"][&scpsupport mode=add command=@]\n「a\n「b[x]\n",
         "[print data=\"「a\"]@2 [@]@2 [r]@2 [print data=\"「b\"]@3 [x]@3", ""},
        {"[&autoinsert target=lineend command=\"[r]\"][&autoinsert target=lineend]\n「a\n", "[print data=\"「a\"]@2", ""},
        // an insertion does not insert again, even through its own line feeds
        {"[&autoinsert target=blankline command=\"[p]\n\n[q]\"]\n\n", "[p]@4 [q]@4", ""},
        // an insertion that replaces itself keeps parsing the text it started with
        {"[&autoinsert target=blankline command=\"[&autoinsert target=blankline command=z][a]\"]\n\n\n",
         "[a]@2 [z]@3", ""},
        // a Lua section inside an insertion stops at the insertion's end
        {"[&autoinsert target=linehead command=\"[lua]abc\"]\n「x", "[lua]@2 [print data=\"「x\"]@2", ""},
    };
    for (const auto& c : cases) {
        auto data = parseText(c.text);
        EXPECT_EQ(show(data), c.blocks) << c.text;
        EXPECT_EQ(firstMessage(data), c.message) << c.text;
    }
}

// Messages come out in the script's encoding: parsing as Shift_JIS yields the CP932 form of the
// text, behind the same "(1): " prefix.
TEST(Preprocessor, ShiftJisMessages)
{
    auto data = parseText("[/if]", ENCODING_SJIS);
    ASSERT_EQ(data.messages.size(), 1u);
    auto expected = os::convert("/if に対応する if が見つかりません。", os::CODEPAGE::UTF8, os::CODEPAGE::CP932);
    ASSERT_TRUE(expected);
    EXPECT_EQ(data.messages[0], "(1): " + *expected);
}

// Each pair yields three blocks, one each for [if], [loop] and the goto from [/loop], so 100000
// pairs give 300000. The outermost if and loop both jump to 300000, one past the last block.
TEST(Preprocessor, DeepNestingIsFlat)
{
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "[if][loop]";
    for (int i = 0; i < 100000; ++i)
        text += "[/loop][/if]";
    auto data = parseText(text);
    ASSERT_EQ(data.blocks.size(), 300000u);
    EXPECT_EQ(data.blocks[0].param("\vindex"), "300000");
    EXPECT_EQ(data.blocks[1].param("\vindex"), "300000");
    EXPECT_TRUE(data.messages.empty());
}

} // namespace
} // namespace velnora

namespace velnora {
namespace {

// Unchecked, 1000 blocks on each of 100000 blank lines would come to 100 million blocks. The
// bounds require the output to stay under a million yet pass 100000, with exactly one message
// saying the insertion limit was exceeded.
TEST(Preprocessor, InsertionsStayProportionalToTheInput)
{
    std::string command;
    for (int i = 0; i < 1000; ++i)
        command += "[a]";
    std::string text = "[&autoinsert target=blankline command=\"" + command + "\"]\n" + std::string(100000, '\n');
    auto data = test::parseText(text);
    EXPECT_LT(data.blocks.size(), 1000000u);
    EXPECT_GT(data.blocks.size(), 100000u);
    ASSERT_EQ(data.messages.size(), 1u);
    EXPECT_NE(data.messages[0].find("自動挿入の量が上限を超えた"), std::string::npos);
}

// 20000 stray [/if] tags produce MAX_MESSAGES messages plus one final note that there are too
// many.
TEST(Preprocessor, MessagesAreCapped)
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "[/if]";
    auto data = test::parseText(text);
    ASSERT_EQ(data.messages.size(), CVelnoraParser::MAX_MESSAGES + 1);
    EXPECT_NE(data.messages.back().find("メッセージが多すぎる"), std::string::npos);
}

} // namespace
} // namespace velnora
