/*
 * Checks that parseCommandLine turns a command line into an ARGUMENT_MAP, that the output of
 * joinArguments parses back to the same arguments, and that storeCommandLine keeps the result
 * under ApplicationArguments in a CDynamicVariables. Switches start with - or / and take a
 * following plain word as their value; other words are numbered from 0.
 */
#include "base/command_line.h"
#include "base/dynamic_variables.h"

#include <gtest/gtest.h>

namespace velnora {
namespace {

struct Case {
    const char* text;
    ARGUMENT_MAP expected;
};

TEST(CommandLine, Parse)
{
    // Only spaces separate words, so a tab stays inside one. Quotes group text and end at the
    // closing quote or at the end of the text. A repeated switch keeps its last value, and a lone
    // - is a switch with an empty name.
    const Case cases[] = {
        {R"(-fsr /name "a b" x 'c d')", {{"fsr", ""}, {"name", "a b"}, {"0", "x"}, {"1", "c d"}}},
        {"-a -b v", {{"a", ""}, {"b", "v"}}},
        {"-a /b", {{"a", ""}, {"b", ""}}},
        {"/fsr", {{"fsr", ""}}},
        {"-fsr   ", {{"fsr", ""}}},
        {"-P -p", {{"P", ""}, {"p", ""}}},
        {"-k 1 -k 2", {{"k", "2"}}},
        {"-k v -k", {{"k", ""}}},
        {"  a   b  ", {{"0", "a"}, {"1", "b"}}},
        {"x -k", {{"0", "x"}, {"k", ""}}},
        {R"(-k "" y)", {{"k", ""}, {"0", "y"}}},
        {R"(-k 'a "b" c')", {{"k", R"(a "b" c)"}}},
        {R"("a"b)", {{"0", "a"}, {"1", "b"}}},
        {R"(-k "never closed)", {{"k", "never closed"}}},
        {R"(")", {{"0", ""}}},
        {"-k -", {{"k", ""}, {"", ""}}},
        {"-name=value", {{"name=value", ""}}},
        {"-k\tv", {{"k\tv", ""}}},
        {"-k a\tb c", {{"k", "a\tb"}, {"0", "c"}}},
        {"", {}},
        {"   ", {}},
        {"-セーブ 場所", {{"セーブ", "場所"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseCommandLine(c.text), c.expected) << c.text;
}

TEST(CommandLine, JoinedArgumentsParseBack)
{
    const std::vector<std::string> arguments = {"-fsr", "-name", "a b", "x", "", "'q", R"(say "hi")"};
    const ARGUMENT_MAP expected = {{"fsr", ""}, {"name", "a b"}, {"0", "x"}, {"1", ""},
                                   {"2", "'q"}, {"3", R"(say "hi")"}};
    EXPECT_EQ(parseCommandLine(joinArguments(arguments)), expected);
}

TEST(CommandLine, StoredAsApplicationArguments)
{
    CDynamicVariables store;
    storeCommandLine(store, "-fsr /s");
    EXPECT_TRUE(store.mapContains("ApplicationArguments", "fsr"));
    EXPECT_TRUE(store.mapContains("ApplicationArguments", "s"));
    // Switch names are matched case-sensitively.
    EXPECT_FALSE(store.mapContains("ApplicationArguments", "S"));
}

} // namespace
} // namespace velnora
