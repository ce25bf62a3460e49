// velnora-script end to end: the dump format, compile, eval and lint.
#include "support/temp_dir.h"

#include "pack/writer/pack_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/wait.h>

namespace velnora {
namespace {

// Output of one run of the tool; status stays -1 if the pipe cannot be opened or the child does
// not exit normally.
struct CRun {
    std::string out;
    int status = -1;
};

CRun run(const std::string& arguments)
{
    CRun result;
    // The tool path is wrapped in single quotes for the shell, and stderr is discarded, so out
    // holds only what the tool writes to stdout.
    const std::string command = std::string("'") + VELNORA_SCRIPT_TOOL + "' " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.out.append(buffer, n);
    const int raw = pclose(pipe);
    // pclose returns the raw wait status, which WEXITSTATUS reduces to the exit code.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}

// Single quotes keep paths with spaces as one shell argument.
std::string quoted(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

TEST(ScriptTool, DumpFormat)
{
    test::CTempDir dir;
    // Covers escaping in the dump: a backslash in a label, a tab and a control byte in a value, a
    // line-ending backslash continuation, and an unmatched [/if] that becomes a message.
    auto file = dir.write("a.iet", "*b\n*a\\\\b\n[t k=\"x\\\\y\tz\x01\" 0=q]\n"
                                   "「\\\n\n[if][/if][/if]");
    CRun r = run("dump " + quoted(file));
    EXPECT_EQ(r.status, 0);
    // Labels come out in name order, "a\\b" before "b", even though b is declared first; both
    // point at block 0. Parameters are listed in name order, the control byte appears as \x01, and
    // the [if] block carries an internal \v-prefixed index parameter.
    EXPECT_EQ(r.out, "label a\\\\b 0\n"
                     "label b 0\n"
                     "block 0 3 t\n"
                     "  0=q\n"
                     "  k=x\\\\y\\tz\\x01\n"
                     "block 1 5 print\n"
                     "  data=「\\n\n"
                     "block 2 6 if\n"
                     "  \\vindex=3\n"
                     "message (6): /if に対応する if が見つかりません。\n");
    // Exit codes: 1 when the input file is missing, 2 for a usage error such as a missing file
    // argument or an unknown option.
    EXPECT_EQ(run("dump " + quoted(dir.path() / "missing.iet")).status, 1);
    EXPECT_EQ(run("dump").status, 2);
    EXPECT_EQ(run("dump --bogus " + quoted(file)).status, 2);
}

TEST(ScriptTool, DumpReadsTagIniBesideTheFileAndCharset)
{
    test::CTempDir dir;
    dir.write("tag.ini", "[say]\n0=name\n1=text\n");
    // Each two-byte Shift_JIS character here has a trail byte equal to a backslash or a bracket
    // code, so the test checks that charset-aware parsing does not treat them as escapes or tag
    // syntax.
    auto file = dir.write("s.iet", "say \x83\x5C,\x83\x5B\n\x83\x5C\\\n");
    CRun r = run("dump --charset=sjis " + quoted(file));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "block 0 1 say\n"
                     "  name=\x83\\\\\n" // the trail byte 0x5C is escaped like any backslash
                     "  text=\x83\x5B\n"
                     "block 1 3 print\n"
                     "  data=\x83\\\\\\n\n");
}

TEST(ScriptTool, CompileRoundTrip)
{
    test::CTempDir dir;
    auto source = dir.write("a.iet", "*top\n[loop][if estimate=1]「a@[elseif]b[/if][/loop]\n[lua]x=1[/lua]\n*end\n");
    const auto compiled = dir.path() / "a.asb";
    ASSERT_EQ(run("compile " + quoted(source) + " " + quoted(compiled)).status, 0);
    CRun fromText = run("dump " + quoted(source));
    CRun fromCompiled = run("dump " + quoted(compiled));
    EXPECT_EQ(fromCompiled.status, 0);
    // Dumping the compiled file must match dumping the source byte for byte, which covers nested
    // loop/if/elseif, an inline [lua] section and labels.
    EXPECT_EQ(fromCompiled.out, fromText.out);
    EXPECT_EQ(dir.read("a.asb").substr(0, 3), "ASB");
}

TEST(ScriptTool, Eval)
{
    struct EvalCase {
        const char* arguments;
        const char* out;
    };
    // A malformed expression and a division by zero both print an empty line and still exit with
    // 0; "--" ends option parsing so "-1+2" is read as the expression.
    const EvalCase cases[] = {
        {"eval '1+2*3'", "7\n"},
        {"eval --set x=3 --set name=Ann 'x+1'", "4\n"},
        {"eval --set name=Ann \"name+'!'\"", "Ann!\n"},
        {"eval '1+'", "\n"},
        {"eval '1/0'", "\n"},
        {"eval -- '-1+2'", "1\n"},
    };
    for (const auto& c : cases) {
        CRun r = run(c.arguments);
        EXPECT_EQ(r.status, 0) << c.arguments;
        EXPECT_EQ(r.out, c.out) << c.arguments;
    }
}

TEST(ScriptTool, LintLooseAndArchived)
{
    test::CTempDir dir;
    dir.write("main.iet", "*start\n[jump label=start][jump label=nowhere]\n[call file=sub/b label=here]\n"
                          "[call file=gone]\n[mymacro]\n[jump label=$x]\n[lyc id=bg]\n[unknowntag]\n[/if]\n");
    dir.write("macro.iet", "*mymacro\n[return]\n");
    // sub/b is found only inside sub.pfs, and its [macroadd file=more.iet] is met by root.pfs,
    // which defines the [other] macro used on the next line.
    auto archive = buildPackArchive({{"b.iet", "*here\n[macroadd file=more.iet]\n[other]\n"}}, 8);
    ASSERT_TRUE(archive);
    dir.write("sub.pfs", std::string(archive->begin(), archive->end()));
    auto root = buildPackArchive({{"more.iet", "*other\n[return]\n"}}, 8);
    ASSERT_TRUE(root);
    dir.write("root.pfs", std::string(root->begin(), root->end()));

    CRun r = run("lint " + quoted(dir.path()));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "main.iet(9): /if に対応する if が見つかりません。\n"
                     "main.iet(2): [jump label=\"nowhere\"] 指定された場所は見つかりません。\n"
                     "main.iet(4): [call file=\"gone\"] 指定された場所は見つかりません。\n"
                     "main.iet(8): [unknowntag] 未知のタグ、または未定義のマクロです。\n");

    test::CTempDir clean;
    clean.write("main.iet", "*a\n[jump label=a]\n");
    // A folder where every reference resolves prints nothing and exits with 0.
    CRun ok = run("lint " + quoted(clean.path()));
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.out, "");
}

} // namespace
} // namespace velnora
