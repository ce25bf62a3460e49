/*
 * Drives the var tag through CVarFixture's run, which takes one parameter map per call, and checks
 * the results in the fixture's variable store and reporter. In each call, "name" picks the target
 * variable, "system" picks a built-in function, and "data" gives literal text. Error paths are
 * checked in two ways: the reporter must hold exactly the expected message, and the target must
 * keep a value set beforehand. Encoding-dependent functions get a second fixture built with
 * ENCODING_SJIS. The fixture's context supplies the clock and the font-list hook that the date and
 * get_font functions read.
 */
#include "fakes.h"


#include <gtest/gtest.h>


namespace velnora {
namespace {

using test::CVarFixture;

class VarTagTest : public ::testing::Test, public CVarFixture {
protected:
    // Returns the text of the newest reporter message, or an empty string when the reporter holds
    // none.
    const std::string& lastMessage() const
    {
        // It is static so that the reference returned in the empty case still refers to a live
        // string after the call returns.
        static const std::string kNone;
        return reporter.messages.empty() ? kNone : reporter.messages.back().second;
    }
};

TEST_F(VarTagTest, DataStoresTextAndWinsOverSystem)
{
    // With both data and system given, data decides: x holds the text "10", and that text still
    // adds as a number, giving "11".
    run({{"name", "x"}, {"data", "10"}, {"system", "os"}});
    EXPECT_TRUE(variables.find("x")->isString());
    EXPECT_EQ(variables.compute("x+1"), "11");
    // An unknown system function stores nothing, and so does a call with neither data nor system,
    // so y is never created.
    run({{"name", "y"}, {"system", "no_such_function"}});
    run({{"name", "y"}});
    EXPECT_EQ(variables.find("y"), nullptr);
}

TEST_F(VarTagTest, VarExist)
{
    // Reading an unknown name through compute defines it, which gives var_exist an existing global
    // to find.
    variables.compute("seen");
    run({{"name", "r"}, {"system", "var_exist"}, {"target", "seen"}});
    EXPECT_EQ(variables.getInt("r"), 1);
    run({{"name", "r"}, {"system", "var_exist"}, {"target", "never"}});
    EXPECT_EQ(variables.getInt("r"), 0);
    // With local=1 the lookup covers only the current scope, so with no scope pushed the result is
    // 0 even though seen exists.
    run({{"name", "r"}, {"system", "var_exist"}, {"target", "seen"}, {"local", "1"}});
    EXPECT_EQ(variables.getInt("r"), 0); // no scope at all
    variables.pushScope();
    variables.currentScope()->setString("p", "v");
    run({{"name", "r"}, {"system", "var_exist"}, {"target", "p"}, {"local", "1"}});
    EXPECT_EQ(variables.getInt("r"), 1);
    // Once a scope is pushed, local=1 sees only that scope's p, and local=0 goes back to the
    // store, where seen lives.
    run({{"name", "r"}, {"system", "var_exist"}, {"target", "seen"}, {"local", "1"}});
    EXPECT_EQ(variables.getInt("r"), 0);
    run({{"name", "r"}, {"system", "var_exist"}, {"target", "seen"}, {"local", "0"}});
    EXPECT_EQ(variables.getInt("r"), 1);
}

TEST_F(VarTagTest, DeleteAndArray)
{
    // Exploding "a,b" creates list.0, list.1 and list.size = 2.
    run({{"name", "list"}, {"system", "explode"}, {"source", "a,b"}});
    EXPECT_EQ(variables.getInt("list.size"), 2);
    // delete removes the elements together with the size entry, and array then rebuilds an empty
    // array whose size is 0.
    run({{"name", "list"}, {"system", "delete"}});
    EXPECT_EQ(variables.find("list.0"), nullptr);
    EXPECT_EQ(variables.find("list.size"), nullptr);
    run({{"name", "list"}, {"system", "array"}});
    EXPECT_EQ(variables.getInt("list.size"), 0);
}

TEST_F(VarTagTest, RandomStaysInItsRange)
{
    for (int i = 0; i < 200; ++i) {
        // With no bounds the draw stays within 0..65535. With only max given, min reads as 0.
        run({{"name", "r"}, {"system", "random"}});
        EXPECT_GE(variables.getInt("r"), 0);
        EXPECT_LE(variables.getInt("r"), 65535);
        run({{"name", "d"}, {"system", "random"}, {"min", "-3"}, {"max", "3"}});
        EXPECT_GE(variables.getInt("d"), -3);
        EXPECT_LE(variables.getInt("d"), 3);
        run({{"name", "one"}, {"system", "random"}, {"max", "2"}}); // min reads as 0
        EXPECT_GE(variables.getInt("one"), 0);
        EXPECT_LE(variables.getInt("one"), 2);
    }
    // The span is 2147483647 - (-2147483648) + 1 = 4294967296, which is 0 in 32 bits, so the draw
    // returns min itself.
    run({{"name", "w"}, {"system", "random"}, {"min", "-2147483648"}, {"max", "2147483647"}});
    EXPECT_EQ(variables.getInt("w"), INT32_MIN); // the range wraps to 0: min
    std::mt19937 same{12345};
    std::mt19937 again{12345};
    // drawRandom depends only on the engine state, so two engines seeded alike give equal draws.
    EXPECT_EQ(drawRandom(same), drawRandom(again));
}

TEST_F(VarTagTest, LengthAndFind)
{
    CVarFixture sjis(ENCODING_SJIS);
    // Four bytes that the SJIS fixture counts as two characters in mode 1, while mode 0 counts
    // bytes.
    const std::string twoChars = "\x82\xA0\x82\xA2";
    sjis.run({{"name", "n"}, {"system", "length"}, {"source", twoChars}, {"mode", "0"}});
    EXPECT_EQ(sjis.variables.getInt("n"), 4);
    sjis.run({{"name", "n"}, {"system", "length"}, {"source", twoChars}, {"mode", "1"}});
    EXPECT_EQ(sjis.variables.getInt("n"), 2);
    sjis.run({{"name", "n"}, {"system", "length"}, {"source", twoChars}, {"mode", "2"}});
    // Mode 2 writes nothing, so n keeps the 2 left by the mode 1 call above.
    EXPECT_EQ(sjis.variables.getInt("n"), 2); // other modes store nothing
    // find gives the zero-based byte offset of the first match ("ca" starts at 2 in "abcabc"), or
    // -1 when there is none.
    run({{"name", "p"}, {"system", "find"}, {"source", "abcabc"}, {"string", "ca"}});
    EXPECT_EQ(variables.getInt("p"), 2);
    run({{"name", "p"}, {"system", "find"}, {"source", "abc"}, {"string", "x"}});
    EXPECT_EQ(variables.getInt("p"), -1);
}

TEST_F(VarTagTest, Substr)
{
    // Each row gives position and length for the source "abcdef" (6 bytes), plus either the
    // expected substring or the exact error text.
    const struct {
        const char* position;
        const char* length;
        const char* result; // nullptr: an error, nothing stored
        const char* message;
    } cases[] = {
        {"2", "3", "cde", nullptr},
        {"0", "6", "abcdef", nullptr},
        {"6", "0", "", nullptr},
        {"4", "3", nullptr, "positionパラメータとlengthパラメータの合計が、sourceパラメータの長さを超えています。"},
        {"-1", "2", nullptr, "positionパラメータまたはlengthパラメータに負の値が設定されています。"},
        {"1", "-2", nullptr, "positionパラメータまたはlengthパラメータに負の値が設定されています。"},
        {"2147483647", "2147483647", nullptr, "positionパラメータとlengthパラメータの合計が、sourceパラメータの長さを超えています。"},
    };
    for (const auto& c : cases) {
        // Setting out first proves that an error leaves it alone. Clearing the reporter lets each
        // case count its own messages.
        variables.setString("out", "unchanged");
        reporter.messages.clear();
        // The last row's sum, 2147483647 + 2147483647, overflows 32 bits, yet it must still be
        // reported as past the end and not be let through.
        run({{"name", "out"}, {"system", "substr"}, {"source", "abcdef"}, {"position", c.position}, {"length", c.length}});
        if (c.result) {
            EXPECT_EQ(variables.getString("out"), c.result) << c.position << "," << c.length;
            EXPECT_TRUE(reporter.messages.empty());
        } else {
            EXPECT_EQ(variables.getString("out"), "unchanged") << c.position << "," << c.length;
            ASSERT_EQ(reporter.messages.size(), 1u);
            EXPECT_EQ(reporter.messages[0].first, ITagReport::LEVEL_ERROR);
            EXPECT_EQ(reporter.messages[0].second, c.message);
        }
    }
}

TEST_F(VarTagTest, ExplodeAndImplode)
{
    // A stale element past the new size shows that explode rewrites only indices 0..size-1 and the
    // size.
    variables.setString("parts.5", "left over");
    // Empty fields count: "a,b,,c" gives four parts, and parts.2 is "".
    run({{"name", "parts"}, {"system", "explode"}, {"source", "a,b,,c"}});
    EXPECT_EQ(variables.getInt("parts.size"), 4);
    EXPECT_EQ(variables.getString("parts.2"), "");
    EXPECT_EQ(variables.getString("parts.5"), "left over"); // not removed
    run({{"name", "joined"}, {"system", "implode"}, {"source", "parts"}, {"delimiter", "/"}});
    EXPECT_EQ(variables.getString("joined"), "a/b//c");
    // With no delimiter, implode joins with a comma.
    run({{"name", "joined"}, {"system", "implode"}, {"source", "parts"}});
    EXPECT_EQ(variables.getString("joined"), "a,b,,c");
    // For a size of 3 with only index 1 set, the missing elements join as empty text, giving
    // ",x,".
    variables.setInt("sparse.size", 3);
    variables.setString("sparse.1", "x");
    run({{"name", "joined"}, {"system", "implode"}, {"source", "sparse"}});
    EXPECT_EQ(variables.getString("joined"), ",x,");
    // Without a source, neither implode nor explode stores the target or its size.
    run({{"name", "nothing"}, {"system", "implode"}});
    run({{"name", "nothing"}, {"system", "explode"}});
    EXPECT_EQ(variables.find("nothing"), nullptr);
    EXPECT_EQ(variables.find("nothing.size"), nullptr);
    // An empty escape parameter does not stop "a|b" from splitting on "|" into 2 parts.
    run({{"name", "e"}, {"system", "explode"}, {"source", "a|b"}, {"delimiter", "|"}, {"escape", ""}});
    EXPECT_EQ(variables.getInt("e.size"), 2);
}

TEST_F(VarTagTest, ConvertEncoding)
{
    // A row with a null result must leave out absent, and a row with a null message must report
    // nothing. Each row's parameters are copied, then name and system are added.
    const struct {
        CScriptBlock::PARAMS parameters;
        const char* result;  // nullptr: nothing stored
        const char* message; // nullptr: no message
    } cases[] = {
        {{{"source", "あ"}}, nullptr, "変換先文字コード(to)の指定がありません。"},
        {{{"to", "sjis"}}, nullptr, "変換元(source)の指定がありません。"},
        {{{"source", "あ"}, {"to", "ascii"}}, nullptr, "変換先文字コード(to)の指定が不正です。"},
        {{{"source", "あ"}, {"to", "sjis"}}, "\x82\xA0", nullptr},
        {{{"source", "あ"}, {"to", "euc"}, {"from", "utf8"}}, "\xA4\xA2", nullptr},
        {{{"source", "\x82\xA0"}, {"to", "utf8"}, {"from", "bogus"}}, "あ", nullptr}, // detected
        {{{"source", "\xA4\xA2\xA4\xA4"}, {"to", "utf8"}, {"from", "euc"}}, "あい", nullptr},
        {{{"source", "あ"}, {"to", "jis"}}, "\x1B$B$\"\x1B(B", nullptr},
        {{{"source", "abc"}, {"to", "utf8"}, {"from", "utf8"}}, "abc", nullptr},
    };
    for (const auto& c : cases) {
        CScriptBlock::PARAMS parameters = c.parameters;
        parameters["name"] = "out";
        parameters["system"] = "convert_encoding";
        // Erasing out first lets the nothing-stored rows check that out is absent, not merely
        // unchanged.
        variables.erase("out");
        reporter.messages.clear();
        // The rows cover a missing to, a missing source and an invalid to, each an error. They
        // also cover explicit from values, and a from the function does not accept, where the
        // source encoding is detected instead.
        run(parameters);
        if (c.result)
            EXPECT_EQ(variables.getString("out"), c.result);
        else
            EXPECT_EQ(variables.find("out"), nullptr);
        if (c.message) {
            ASSERT_EQ(reporter.messages.size(), 1u);
            EXPECT_EQ(reporter.messages[0].second, c.message);
        } else {
            EXPECT_TRUE(reporter.messages.empty());
        }
    }
}

TEST_F(VarTagTest, TextFunctionsThroughTheTag)
{
    const struct {
        const char* system;
        CScriptBlock::PARAMS extra;
        const char* result;
    } cases[] = {
        {"to_utf8", {{"source", "\x82\xA0"}}, "あ"},
        {"to_sjis", {{"source", "あ"}}, "\x82\xA0"},
        {"character_reference_to_utf8", {{"source", "&#x3042;!"}}, "あ!"},
        {"url_encode", {{"source", "a b"}}, "a%20b"},
        {"url_decode", {{"source", "a+b%21"}}, "a b!"},
        {"base64_encode", {{"source", "foobar"}}, "Zm9vYmFy"},
        // RFC 2202 test case 1: a 20-byte key of 0x0b and "Hi There".
        {"hmac_sha1_base64", {{"key", std::string(20, '\x0b')}, {"message", "Hi There"}}, "thcxhlUFcmTii8C2+zeMjvFGvgA="},
        {"hmac_sha1_base64", {{"key", std::string(19, 'k')}, {"message", "m"}}, ""},
        {"os", {}, "windows"},
    };
    // Each case adds its extra parameters to the same name and system pair and expects out to be
    // replaced.
    for (const auto& c : cases) {
        CScriptBlock::PARAMS parameters = c.extra;
        parameters["name"] = "out";
        parameters["system"] = c.system;
        // Presetting "before" shows that every case writes: the 19-byte HMAC key case must
        // overwrite it with an empty string.
        variables.setString("out", "before");
        run(parameters);
        EXPECT_EQ(variables.getString("out"), c.result) << c.system;
    }
}

TEST_F(VarTagTest, DateAndUnixTimeUseTheClock)
{
    // When context.clock is unset, date stores no fields.
    run({{"name", "d"}, {"system", "date"}});
    EXPECT_EQ(variables.find("d.year"), nullptr); // no clock: nothing
    test::CFixedClock clock;
    clock.now = 1559552400; // 2019-06-03 09:00:00 UTC
    context.clock = &clock;
    run({{"name", "d"}, {"system", "date"}});
    EXPECT_EQ(variables.getInt("d.year"), 2019);
    EXPECT_EQ(variables.getInt("d.month"), 6);
    EXPECT_EQ(variables.getInt("d.day"), 3);
    EXPECT_EQ(variables.getInt("d.hour"), 9);
    // An explicit unixtime takes the place of the clock: 86399 = 23*3600 + 59*60 + 59, the last
    // second of the epoch's first day.
    run({{"name", "d"}, {"system", "date"}, {"unixtime", "86399"}});
    EXPECT_EQ(variables.getInt("d.year"), 1970);
    EXPECT_EQ(variables.getInt("d.minute"), 59);
    EXPECT_EQ(variables.getInt("d.second"), 59);
    // unixtime stores the clock's current value unchanged.
    run({{"name", "now"}, {"system", "unixtime"}});
    EXPECT_EQ(variables.getInt("now"), 1559552400);
}

TEST_F(VarTagTest, ExeParameters)
{
    // A flag with an empty value still becomes a variable; arg.fsr exists and holds "".
    settings.setMap(SETTING_APPLICATION_ARGUMENTS, {{"fsr", ""}, {"p", "data"}});
    run({{"name", "arg"}, {"system", "get_exe_parameter"}});
    EXPECT_EQ(variables.getString("arg.p"), "data");
    ASSERT_NE(variables.find("arg.fsr"), nullptr);
    EXPECT_EQ(variables.getString("arg.fsr"), "");
}

TEST_F(VarTagTest, FontList)
{
    std::vector<bool> asked;
    // The hook records each monospace flag it is asked for. The list it returns has a duplicate
    // and a name starting with "@".
    context.fontFamilies = [&](bool monospace) {
        asked.push_back(monospace);
        return std::vector<std::string>{"Zeta", "@Vertical", "Alpha", "Zeta", "IPAゴシック"};
    };
    // By default the "@" names are dropped and the rest are deduplicated and sorted, so five names
    // become three.
    run({{"name", "f"}, {"system", "get_font"}});
    EXPECT_EQ(variables.getInt("f.size"), 3);
    EXPECT_EQ(variables.getString("f.0"), "Alpha");
    EXPECT_EQ(variables.getString("f.1"), "IPAゴシック");
    EXPECT_EQ(variables.getString("f.2"), "Zeta");
    // vertical=1 keeps only the "@" names, and monospace=1 reaches the hook as true.
    run({{"name", "v"}, {"system", "get_font"}, {"vertical", "1"}, {"monospace", "1"}});
    EXPECT_EQ(variables.getInt("v.size"), 1);
    EXPECT_EQ(variables.getString("v.0"), "@Vertical");
    EXPECT_EQ(asked, (std::vector<bool>{false, true}));

    CVarFixture sjis(ENCODING_SJIS);
    // In the SJIS fixture, names from the hook are converted to the fixture's encoding before they
    // are stored.
    sjis.context.fontFamilies = [](bool) { return std::vector<std::string>{"あ"}; };
    sjis.run({{"name", "f"}, {"system", "get_font"}});
    EXPECT_EQ(sjis.variables.getString("f.0"), "\x82\xA0");
}

TEST_F(VarTagTest, InstalledFontsAreListed)
{
    // With no hook set, get_font reads the system's fonts, so the test is skipped when that list
    // is empty.
    run({{"name", "f"}, {"system", "get_font"}});
    if (variables.getInt("f.size") == 0)
        GTEST_SKIP() << "no fonts installed";
    EXPECT_NE(variables.getString("f.0"), "");
}

} // namespace
} // namespace velnora
