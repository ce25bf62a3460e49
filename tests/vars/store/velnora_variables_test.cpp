/*
 * Exercises CVelnoraVariables: a stack of macro scopes that shadows the store, name spaces chosen
 * by prefix (g., s., t. and unprefixed names), a flag that records real changes to g. values, and
 * saving and loading through CSerializer. saveOf and loadInto wrap the store under key 1 of a
 * keyed document, so the tests can also hand-build documents with missing or oversized keys.
 * Loading replaces the scopes and quote set, stores values as text, and leaves g. values in place
 * while dropping other names.
 */
#include "vars/velnora_variables.h"

#include "base/dynamic_variables.h"
#include "bytes/serializer/serializer.h"
#include "vars/system_variables.h"

#include <gtest/gtest.h>

namespace velnora {
namespace {

// Writes key 2 before the store under key 1, so the store is not the root's first entry.
CMemory saveOf(const CVelnoraVariables& variables)
{
    CSerializer writer;
    writer.write(2, 0); // the root holds a value before its first object
    writer.write(1, variables);
    return writer.finish();
}

void loadInto(CVelnoraVariables& variables, CMemory data)
{
    CSerializer reader;
    // The assertion expects open to return false on success. A failed ASSERT here returns only
    // from this helper, not from the test.
    ASSERT_FALSE(reader.open(CSerializer::FORM_KEYED, data));
    ASSERT_TRUE(reader.read(1, variables));
}

TEST(VelnoraVariables, MacroParameterShadowsUntilReturn)
{
    CVelnoraVariables vars{ENCODING_UTF8};
    vars.addQuote('\'');
    vars.pushScope();
    vars.currentScope()->setString("x", "param");
    // With a scope pushed, setString still writes to the store, but lookups see the scope's x
    // until the scope is popped.
    vars.setString("x", "stored"); // a var tag inside the macro
    EXPECT_EQ(vars.compute("x"), "param");
    EXPECT_EQ(vars.getString("x"), "param");
    vars.popScope();
    EXPECT_EQ(vars.compute("x"), "stored");
    // currentScope is null when no scope is pushed.
    EXPECT_EQ(vars.currentScope(), nullptr);
}

TEST(VelnoraVariables, OnlyTheCurrentScopeIsAsked)
{
    CVelnoraVariables vars{ENCODING_UTF8};
    vars.pushScope();
    vars.currentScope()->setInt("outer", 1);
    vars.pushScope();
    // A nested scope does not fall back to the scope under it.
    EXPECT_EQ(vars.find("outer"), nullptr);
    vars.popScope();
    vars.popScope();
    vars.popScope(); // popping an empty stack is harmless
    EXPECT_EQ(vars.scopeDepth(), 0u);
}

TEST(VelnoraVariables, GlobalsChangedOnlyOnADifferentValue)
{
    CVelnoraVariables vars{ENCODING_UTF8};
    vars.setInt("g.a", 5);
    EXPECT_TRUE(vars.globalsChanged());
    vars.clearGlobalsChanged();
    // Writing 5 as an int or as "5" over an existing 5 is not a change. "05" is different text, so
    // it counts.
    vars.setInt("g.a", 5);
    vars.setString("g.a", "5");
    EXPECT_FALSE(vars.globalsChanged());
    vars.setString("g.a", "05");
    EXPECT_TRUE(vars.globalsChanged());
    vars.clearGlobalsChanged();
    // Unprefixed and s. names never set the flag.
    vars.setInt("a", 1);
    vars.setInt("s.a", 1);
    EXPECT_FALSE(vars.globalsChanged());
    vars.addQuote('\'');
    vars.compute("g.unread"); // reading defines it as 0: a change
    EXPECT_TRUE(vars.globalsChanged());
}

TEST(VelnoraVariables, EqualValueKeepsTheStoredKind)
{
    CVelnoraVariables vars{ENCODING_UTF8};
    vars.setString("v", "5");
    // An int equal to the stored text leaves the entry as a string.
    vars.setInt("v", 5);
    EXPECT_TRUE(vars.find("v")->isString());
}

TEST(VelnoraVariables, EraseAndClearKeepTheRightNameSpaces)
{
    CVelnoraVariables vars{ENCODING_UTF8};
    for (const char* name : {"s.a", "g.a", "t.a", "a", "b.c"})
        vars.setInt(name, 1);
    // clearGameVariables drops t. and unprefixed names but keeps s. and g.
    vars.clearGameVariables();
    EXPECT_NE(vars.find("s.a"), nullptr);
    EXPECT_NE(vars.find("g.a"), nullptr);
    EXPECT_EQ(vars.find("t.a"), nullptr);
    EXPECT_EQ(vars.find("a"), nullptr);
    vars.setInt("a", 1);
    // erase("") removes g. and unprefixed names and keeps s. names.
    vars.erase("");
    EXPECT_NE(vars.find("s.a"), nullptr);
    EXPECT_EQ(vars.find("g.a"), nullptr);
    EXPECT_EQ(vars.find("a"), nullptr);
}

TEST(VelnoraVariables, SaveAndLoadRoundTrip)
{
    CVelnoraVariables vars{ENCODING_UTF8};
    vars.addQuote('\'');
    vars.addQuote('"');
    vars.setInt("n", 5);
    vars.setString("text", "日本語");
    vars.setInt("g.kept", 1);
    vars.setInt("s.kept", 2);
    vars.setInt("t.gone", 3);
    vars.pushScope();
    vars.currentScope()->setString("param", "p");
    const CMemory data = saveOf(vars);

    CVelnoraVariables loaded{ENCODING_UTF8};
    // g.own and stale are set before loading to show which of the target's own values loading
    // keeps.
    loaded.setInt("g.own", 7);
    loaded.setInt("stale", 1);
    loadInto(loaded, data);
    ASSERT_NE(loaded.find("n"), nullptr);
    // Values come back as text, yet they still compare and add as numbers.
    EXPECT_TRUE(loaded.find("n")->isString()); // loaded values are text
    EXPECT_EQ(loaded.getString("n"), "5");
    EXPECT_EQ(loaded.compute("n==5"), "1"); // "5" and 5 are the same text
    EXPECT_EQ(loaded.compute("n+1"), "6");
    EXPECT_EQ(loaded.getString("text"), "日本語");
    EXPECT_EQ(loaded.find("g.kept"), nullptr); // globals are not in slot data
    EXPECT_EQ(loaded.find("s.kept"), nullptr);
    EXPECT_EQ(loaded.find("t.gone"), nullptr);
    EXPECT_EQ(loaded.getInt("g.own"), 7);      // survives loading
    EXPECT_EQ(loaded.find("stale"), nullptr); // cleared
    EXPECT_EQ(loaded.quotes(), (std::set<char>{'"', '\''}));
    // The saved scope comes back with its parameter, and a plain getString finds it while the
    // scope is current.
    ASSERT_EQ(loaded.scopeDepth(), 1u);
    EXPECT_EQ(loaded.getString("param"), "p");
}

// Save files hold the variables sorted by name, so the same store gives the
// same bytes however its names were added.
TEST(VelnoraVariables, SavedBytesDoNotDependOnTheOrderOfTheNames)
{
    // Both stores get the same 200 names in opposite orders, and their saved bytes must match.
    CVelnoraVariables forward{ENCODING_UTF8}, backward{ENCODING_UTF8};
    for (int i = 0; i < 200; ++i) {
        forward.setInt("v" + std::to_string(i), i);
        backward.setInt("v" + std::to_string(199 - i), 199 - i);
    }
    const CMemory a = saveOf(forward), b = saveOf(backward);
    EXPECT_EQ(std::string(a.view()), std::string(b.view()));
}

TEST(VelnoraVariables, LoadReplacesScopesAndKeepsDefaultsForMissingKeys)
{
    // Loading an empty save leaves no scopes and an empty quote set, even though the target had
    // both.
    CVelnoraVariables empty{ENCODING_UTF8};
    const CMemory data = saveOf(empty);
    CVelnoraVariables vars{ENCODING_UTF8};
    vars.addQuote('\'');
    vars.pushScope();
    vars.pushScope();
    loadInto(vars, data);
    EXPECT_EQ(vars.scopeDepth(), 0u);
    EXPECT_TRUE(vars.quotes().empty()); // the saved (empty) set replaces it

    CSerializer writer; // an object that holds no key at all
    writer.write(2, 0);
    writer.beginObject(1);
    // The object holds only key 9, so the loader finds none of its keys and keeps the target's
    // quote set.
    writer.write(9, 0);
    writer.endObject();
    CVelnoraVariables other{ENCODING_UTF8};
    other.addQuote('\'');
    loadInto(other, writer.finish());
    EXPECT_EQ(other.quotes(), std::set<char>{'\''});
}

TEST(VelnoraVariables, ForgedScopeCountStopsAtTheData)
{
    CSerializer writer;
    writer.write(2, 0);
    writer.beginObject(1);
    // Key 3 claims a million entries, but nothing follows it, so loading stops with no scopes.
    writer.write(3, uint32_t{1000000});
    writer.endObject();
    CVelnoraVariables vars{ENCODING_UTF8};
    loadInto(vars, writer.finish());
    EXPECT_EQ(vars.scopeDepth(), 0u);
}

TEST(VelnoraVariables, BootVariables)
{
    CDynamicVariables settings;
    settings.setString(SETTING_GAME_DATA_PATH, "/games/x");
    settings.setString(SETTING_SAVE_DATA_PATH, "/saves/x");
    CVelnoraVariables vars{ENCODING_UTF8};
    // writeDefaultVolumes supplies s.bgmvol = 1000. writeBootVariables copies the save path and
    // registers ' as a quote, so 'a' computes to a.
    writeDefaultVolumes(vars);
    writeBootVariables(vars, settings, "6.1", true);
    EXPECT_EQ(vars.getInt("s.engineversion"), 2664);
    EXPECT_EQ(vars.getString("s.savepath"), "/saves/x");
    EXPECT_EQ(vars.getInt("s.bgmvol"), 1000);
    EXPECT_EQ(vars.getInt("s.windowstouch"), 1);
    EXPECT_EQ(vars.compute("'a'"), "a");
}

} // namespace
} // namespace velnora
