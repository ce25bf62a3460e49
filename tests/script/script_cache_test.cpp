// Loading scenarios by name, the precompiled form and its round trip.
#include "fs/file_context.h"
#include "script/compiled_script.h"
#include "script/script_cache.h"
#include "script_test_util.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <map>

namespace velnora {
namespace {

using test::show;

// Fake file source for CScriptCache: serves names from `files` and logs every name asked for,
// found or not, in `opened`, so tests can prove a cached load never reaches the opener.
struct CFiles {
    std::map<std::string, std::string> files;
    std::vector<std::string> opened;

    CScriptCache::OPENER opener()
    {
        // The lambda captures this, so the CFiles object must outlive any cache built from its
        // opener.
        return [this](const std::string& name) -> std::optional<std::string> {
            opened.push_back(name);
            auto it = files.find(name);
            // An unknown name gives nullopt, which the cache treats as a missing file rather than
            // an empty script.
            if (it == files.end())
                return std::nullopt;
            return it->second;
        };
    }
};

TEST(ScriptCache, LoadsWithIetFallbackAndCaches)
{
    CFiles files;
    files.files["main.iet"] = "*start\n[a]\n[/if]";
    files.files["plain"] = "[b]";
    std::vector<std::string> reports;
    CScriptCache cache(files.opener(), ENCODING_UTF8);
    cache.setReporter([&](const std::string& line) { reports.push_back(line); });

    std::string name = "main";
    // load returns false on success and rewrites its argument in place; "main" has no file of its
    // own, so the ".iet" name is tried and becomes the resolved name.
    ASSERT_FALSE(cache.load(name));
    EXPECT_EQ(name, "main.iet");
    ASSERT_NE(cache.find("main.iet"), nullptr);
    // The label maps to a block index; "start" precedes the first block, so it points at block 0.
    EXPECT_EQ(cache.find("main.iet")->labels.at("start"), 0);
    EXPECT_EQ(reports, std::vector<std::string>{"main.iet(3): /if に対応する if が見つかりません。"});

    name = "main";
    files.opened.clear();
    // A second load of the same short name must be served from the cache: the name is still
    // resolved, but the opener log stays empty.
    ASSERT_FALSE(cache.load(name));
    EXPECT_EQ(name, "main.iet");
    EXPECT_TRUE(files.opened.empty());

    name = "plain";
    // A name that exists as given is kept as is, with no ".iet" suffix added.
    ASSERT_FALSE(cache.load(name));
    EXPECT_EQ(name, "plain");
    name = "missing";
    // A name with no file under either form fails with true and leaves the argument unchanged.
    EXPECT_TRUE(cache.load(name));
    EXPECT_EQ(name, "missing");
    cache.clear();
    EXPECT_EQ(cache.find("plain"), nullptr);
}

TEST(ScriptCache, RunsLuaSectionsOnce)
{
    CFiles files;
    files.files["a.iet"] = "[lua]ok[/lua]\n[lua]\nbad[/lua][lua]unclosed";
    std::vector<std::string> ran;
    std::vector<std::string> reports;
    CScriptCache cache(files.opener(), ENCODING_UTF8);
    cache.setLuaRunner([&](const std::string& script) -> std::optional<std::string> {
        ran.push_back(script);
        if (script == "\nbad")
            return std::string("syntax error");
        return std::nullopt;
    });
    cache.setReporter([&](const std::string& line) { reports.push_back(line); });
    std::string name = "a.iet";
    ASSERT_FALSE(cache.load(name));
    EXPECT_EQ(ran, (std::vector<std::string>{"ok", "\nbad"}));
    EXPECT_EQ(reports, std::vector<std::string>{"a.iet(3): [Lua] syntax error"});
    // After running, the two closed sections keep an empty script parameter, so a later reuse of
    // the cached data does not run them again; the unclosed one stays a bare [lua].
    EXPECT_EQ(show(*cache.find("a.iet")), "[lua script=\"\"]@1 [lua script=\"\"]@3 [lua]@3");
}

TEST(ScriptCache, TagTableComesWithEachParse)
{
    CFiles files;
    files.files["a.iet"] = "say x,y\n";
    int loads = 0;
    // The third argument builds the tag table; the counter shows it is built once for this parse.
    CScriptCache cache(files.opener(), ENCODING_UTF8, [&] {
        ++loads;
        return test::table({{"say", {{"0", "who"}, {"1", "text"}}}});
    });
    std::string name = "a.iet";
    ASSERT_FALSE(cache.load(name));
    EXPECT_EQ(loads, 1);
    // Positional arguments 0 and 1 of "say" become "who" and "text"; rendering lists parameters in
    // name order, so text comes first.
    EXPECT_EQ(show(*cache.find("a.iet")), "[say text=\"y\" who=\"x\"]@1");
}

TEST(ScriptCache, GameFilesThroughTheFileLayer)
{
    test::CTempDir dir;
    dir.write("first.iet", "say a\n[b]");
    dir.write("tag.ini", "[say]\n0=text\n");
    test::CCurrentDir inside(dir.path());
    // Built from a CFileContext, the cache reads both the scenario and tag.ini from the current
    // directory, which CCurrentDir points at the scratch folder.
    CScriptCache cache(std::make_shared<CFileContext>());
    std::string name = "first";
    ASSERT_FALSE(cache.load(name));
    EXPECT_EQ(name, "first.iet");
    EXPECT_EQ(show(*cache.find(name)), "[say text=\"a\"]@1 [b]@2");
}

TEST(CompiledScript, RoundTrip)
{
    const char* text = "*top\n[if estimate=1]「a@[else][lua]x[/lua][/if]\n*mid\n*mid2\n[wait time=5]\n*end\n";
    CScriptData parsed = test::parseText(text);
    std::string bytes = writeCompiledScript(parsed);
    ASSERT_TRUE(isCompiledScript(bytes));
    // The compiled bytes must read back to the same blocks and labels with no messages.
    CScriptData read = readCompiledScript(bytes, ENCODING_UTF8);
    EXPECT_EQ(read.blocks, parsed.blocks);
    EXPECT_EQ(read.labels, parsed.labels);
    EXPECT_TRUE(read.messages.empty());
    // Through the loader as well.
    CFiles files;
    // Compiled bytes stored under a ".iet" name are recognised by content, so the loader reads
    // them instead of parsing them as text.
    files.files["c.iet"] = bytes;
    CScriptCache cache(files.opener(), ENCODING_UTF8);
    std::string name = "c";
    ASSERT_FALSE(cache.load(name));
    EXPECT_EQ(cache.find(name)->labels, parsed.labels);
}

TEST(CompiledScript, Layout)
{
    CScriptData data;
    data.blocks.emplace_back("a", CScriptBlock::PARAMS{{"k", "v"}}, 7);
    data.labels["L"] = 0;
    static constexpr char layout[] = "ASB\x01\0"                                    // signature
                                     "\x02\0\0\0"                                     // two records
                                     "\x01\0\0\0\x01\0\0\0L\0"                         // label L
                                     "\0\0\0\0\x01\0\0\0a\0\x07\0\0\0\x01\0\0\0"         // block a, line 7
                                     "\x01\0\0\0k\0\x01\0\0\0v\0";                     // k=v
    // sizeof counts the string literal's closing NUL; dropping it leaves exactly the bytes spelled
    // out above.
    const std::string expected(layout, sizeof layout - 1);
    EXPECT_EQ(writeCompiledScript(data), expected);
    // Unknown record kinds are skipped after their name.
    std::string other = expected;
    // Offset 9 is the first byte after the 5-byte signature and the 4-byte count, the kind of the
    // label record; setting it to 5 turns that record into an unknown kind, so the label is
    // dropped and the block after it still reads.
    other[9] = 5;
    CScriptData read = readCompiledScript(other, ENCODING_UTF8);
    EXPECT_TRUE(read.labels.empty());
    EXPECT_EQ(read.blocks.size(), 1u);
}

TEST(CompiledScript, TruncatedAtEveryLength)
{
    CScriptData parsed = test::parseText("*l\n[t a=1 b=2]「x\n");
    std::string bytes = writeCompiledScript(parsed);
    // Every cut from just past the 5-byte signature up to one byte short of the full length must
    // give exactly one message and never more blocks than the source had.
    for (size_t n = 5; n < bytes.size(); ++n) {
        CScriptData read = readCompiledScript(std::string_view(bytes).substr(0, n), ENCODING_UTF8);
        ASSERT_EQ(read.messages.size(), 1u) << n;
        EXPECT_LE(read.blocks.size(), parsed.blocks.size());
    }
    // A count far beyond the data allocates nothing for it.
    std::string huge("ASB\x01\0\xFF\xFF\xFF\x7F", 9);
    EXPECT_TRUE(readCompiledScript(huge, ENCODING_UTF8).blocks.empty());
    // Four bytes are too short for the signature, and a wrong fifth byte also fails the check.
    EXPECT_FALSE(isCompiledScript(std::string_view("ASB\x01", 4)));
    EXPECT_FALSE(isCompiledScript(std::string_view("ASB\x01x", 5)));
}

} // namespace
} // namespace velnora
