/*
 * Checks CDynamicVariables, a store of named values typed as bool, int, string or map, where each
 * getter can read whatever type was set. A missing name reads as false, 0, an empty string or an
 * empty map, and typeOf reports TYPE_NONE for it. Setting a name replaces both its value and its
 * type.
 */
#include "base/dynamic_variables.h"

#include <gtest/gtest.h>

namespace velnora {
namespace {

class DynamicVariables : public ::testing::Test {
protected:
    CDynamicVariables& store() { return m_store; }

    CDynamicVariables m_store;
};

TEST_F(DynamicVariables, MissingNamesReadEmpty)
{
    EXPECT_FALSE(store().getBool("none"));
    EXPECT_EQ(store().getInt("none"), 0);
    EXPECT_EQ(store().getString("none"), "");
    EXPECT_TRUE(store().getMap("none").empty());
    EXPECT_EQ(store().getMapValue("none", "k"), "");
    EXPECT_FALSE(store().mapContains("none", "k"));
    EXPECT_EQ(store().typeOf("none"), CDynamicVariables::TYPE_NONE);
}

TEST_F(DynamicVariables, ConversionsBetweenTypes)
{
    store().setBool("bool", true);
    store().setInt("int", -12);
    store().setInt("zero", 0);
    store().setString("text", " 34px");
    store().setString("word", "true");
    store().setMap("map", {{"k", "v"}});
    struct Case {
        const char* name;
        bool asBool;
        int32_t asInt;
        const char* asString;
        CDynamicVariables::TYPE type;
    };
    // Strings convert to int by skipping leading blanks and stopping at the first non-digit, so "
    // 34px" gives 34 and "true" gives 0. In these cases a string's bool follows that int. A bool
    // reads as 1 and "1", and a map reads as false, 0 and empty.
    const Case cases[] = {
        {"bool", true, 1, "1", CDynamicVariables::TYPE_BOOL},
        {"int", true, -12, "-12", CDynamicVariables::TYPE_INT},
        {"zero", false, 0, "0", CDynamicVariables::TYPE_INT},
        {"text", true, 34, " 34px", CDynamicVariables::TYPE_STRING},
        {"word", false, 0, "true", CDynamicVariables::TYPE_STRING},
        {"map", false, 0, "", CDynamicVariables::TYPE_MAP},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(store().getBool(c.name), c.asBool) << c.name;
        EXPECT_EQ(store().getInt(c.name), c.asInt) << c.name;
        EXPECT_EQ(store().getString(c.name), c.asString) << c.name;
        EXPECT_EQ(store().typeOf(c.name), c.type) << c.name;
        EXPECT_EQ(store().getMap(c.name).empty(), c.type != CDynamicVariables::TYPE_MAP) << c.name;
    }
    EXPECT_EQ(store().getMapValue("map", "k"), "v");
    EXPECT_EQ(store().getMapValue("map", "x"), "");
}

TEST_F(DynamicVariables, SettingReplacesValueAndType)
{
    store().setString("name", "7");
    store().setBool("name", false);
    EXPECT_EQ(store().typeOf("name"), CDynamicVariables::TYPE_BOOL);
    EXPECT_EQ(store().getString("name"), "0");
    store().erase("name");
    EXPECT_FALSE(store().contains("name"));
}

TEST_F(DynamicVariables, StoresAreApartAndClearEmptiesOne)
{
    store().setInt("ini.Width", 1280);
    // Separate instances share nothing, and clear empties only the store it is called on.
    CDynamicVariables other;
    EXPECT_FALSE(other.contains("ini.Width"));
    store().clear();
    EXPECT_FALSE(store().contains("ini.Width"));
}

} // namespace
} // namespace velnora
