/*
 * Tests CVelnoraKeyConfig: the default keys of each role, how keys, clicks and the wheel decide
 * roles or hold them down, the keyconfig tag that rebinds a role, and save and load. roles() maps
 * each role to a set of key codes. Wheel codes are checked through hasKey.
 * DataWithoutWheelFlagsKeepsTheDefaults shows the wheel flag survives a load whose map lacks it.
 * Every test builds a fresh CInputRig, so the config reads an input that only the test's own
 * frames update.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "input/keyconfig_tag.h"
#include "input_rig.h"
#include "bytes/serializer/serializer.h"

namespace velnora {
namespace {

using test::CInputRig;

struct CRoleCase {
    int32_t role;
    std::set<int32_t> keys; // wheel codes included
};

// Merges roles() with the wheel codes that hasKey reports. This gives one set per role to compare,
// as in role 0's {1, 13, 137}.
std::set<int32_t> keysOf(const CKeyConfig& config, int32_t role)
{
    std::set<int32_t> keys;
    if (auto found = config.roles().find(role); found != config.roles().end())
        keys = found->second;
    for (int32_t wheel : { KEY_WHEEL_UP, KEY_WHEEL_DOWN }) {
        if (config.hasKey(role, wheel))
            keys.insert(wheel);
    }
    return keys;
}

TEST(KeyConfig, DefaultRoles)
{
    const std::set<int32_t> cancel { 2, 27, 139 };
    const std::set<int32_t> any { 1, 13, 2, 27, 32, 38, 40, 65, 16, 17, 139, 154, 151, 153, 143, 152, 140, 136, 137 };
    const std::vector<CRoleCase> cases {
        { 0, { 1, 13, 137 } },
        { 1, cancel },
        { 2, cancel },
        { 3, { 32, 154 } },
        { 4, any },
        { 5, { 38, 151, 136 } },
        { 6, cancel },
        { 7, { 38, 151, 136 } },
        { 8, { 40, 153, 137 } },
        { 9, { 65, 143 } },
        { 10, any },
        { 11, { 2, 27, 32, 38, 40, 65, 16, 17, 139, 154, 151, 153, 143, 152, 140, 136 } },
        { 12, { 16, 152 } },
        { 13, any },
        { 14, { 17, 140 } },
        { 15, {} },
        { 16, {} },
    };
    CInputRig rig;
    CVelnoraKeyConfig config(rig.input);
    // Roles 0 to 16 exist by default. Roles 15 and 16 start with no keys.
    EXPECT_EQ(config.roles().size(), 17u);
    for (const CRoleCase& c : cases)
        EXPECT_EQ(keysOf(config, c.role), c.keys) << "role " << c.role;
}

TEST(KeyConfig, ClickDecidesAdvanceAndEmptyRolesNever)
{
    CInputRig rig;
    CVelnoraKeyConfig config(rig.input);
    // A held left click decides ROLE_ADVANCE and holds ROLE_UNHIDE down. Roles without that button
    // are never decided, and the unknown role 99 simply reads false.
    rig.button(KEY_LBUTTON, true);
    rig.frame();
    EXPECT_TRUE(config.isRoleDecided(CVelnoraKeyConfig::ROLE_ADVANCE));
    EXPECT_TRUE(config.isRoleDown(CVelnoraKeyConfig::ROLE_UNHIDE));
    EXPECT_FALSE(config.isRoleDecided(CVelnoraKeyConfig::ROLE_HIDE));
    EXPECT_FALSE(config.isRoleDecided(CVelnoraKeyConfig::ROLE_AVOID_ENTER));
    EXPECT_FALSE(config.isRoleDecided(99));
}

TEST(KeyConfig, AltEnterDecidesNoRoleWithEnter)
{
    CInputRig rig;
    CVelnoraKeyConfig config(rig.input);
    rig.key(KEY_MENU, true);
    rig.key(KEY_RETURN, true);
    rig.frame();
    EXPECT_FALSE(config.isRoleDecided(CVelnoraKeyConfig::ROLE_ADVANCE));
    EXPECT_TRUE(config.isRoleDown(CVelnoraKeyConfig::ROLE_ADVANCE)); // only deciding is refused
    // a role without Enter still sees its keys
    rig.key(KEY_SPACE, true);
    // Space goes down, up and down again over three frames. The last press is a new decision for
    // ROLE_HIDE while Alt and Enter are still held.
    rig.frame();
    rig.key(KEY_SPACE, false);
    rig.frame();
    rig.key(KEY_SPACE, true);
    rig.frame();
    EXPECT_TRUE(config.isRoleDecided(CVelnoraKeyConfig::ROLE_HIDE));
    // without Alt, Enter decides
    rig.key(KEY_MENU, false);
    rig.key(KEY_RETURN, false);
    rig.frame();
    rig.key(KEY_RETURN, true);
    rig.frame();
    EXPECT_TRUE(config.isRoleDecided(CVelnoraKeyConfig::ROLE_ADVANCE));
}

TEST(KeyConfig, WheelIsReadOnlyByRolesThatHaveIt)
{
    CInputRig rig;
    CVelnoraKeyConfig config(rig.input);
    rig.input.setWheel(true);
    EXPECT_FALSE(config.isRoleDecided(CVelnoraKeyConfig::ROLE_ADVANCE)); // wheel down only
    // One wheel turn decides ROLE_BACKLOG_OPEN. Once read, it is gone, so ROLE_BACKLOG_BACK, asked
    // next, sees nothing.
    EXPECT_TRUE(config.isRoleDecided(CVelnoraKeyConfig::ROLE_BACKLOG_OPEN));
    EXPECT_FALSE(config.isRoleDecided(CVelnoraKeyConfig::ROLE_BACKLOG_BACK)); // consumed
}

// Each report is kept as "<level> <message>", so a case can compare the exact lines.
struct CCollectedReports : ITagReport {
    void report(LEVEL level, std::string_view message) override
    {
        lines.push_back(std::to_string(level) + " " + std::string(message));
    }
    std::vector<std::string> lines;
};

bool keyconfigTag(const CScriptBlock::PARAMS& parameters, CKeyConfig& config, ITagReport& report)
{
    // Wraps the parameters in a keyconfig script block. Returns true when the tag reports an
    // error.
    return runKeyConfigTag(CScriptBlock("keyconfig", parameters, 1), config, report);
}

struct CTagCase {
    std::map<std::string, std::string> parameters;
    int32_t role;
    std::set<int32_t> keys;
    bool error;
};

TEST(KeyConfig, KeyconfigTag)
{
    // Role and keys are read as leading integers: "7abc" is 7 and "40x" is 40. Empty items in "1,
    // 32,,256," are skipped. A missing or empty role is a level-1 error and leaves role 0 at its
    // default. A role given no keys becomes empty, and an unknown role such as 20 is created.
    const std::vector<CTagCase> cases {
        { { { "role", "5" }, { "keys", "136" } }, 5, { 136 }, false },
        { { { "role", "0" }, { "keys", "1, 32,,256," } }, 0, { 1, 32, 256 }, false },
        { { { "role", "3" } }, 3, {}, false }, // no keys: empty role
        { { { "role", "20" }, { "keys", "13" } }, 20, { 13 }, false }, // a new role
        { { { "role", "7abc" }, { "keys", "40x,137" } }, 7, { 40, 137 }, false }, // leading numbers
        { { { "keys", "13" } }, 0, { 1, 13, 137 }, true }, // no role: unchanged
        { { { "role", "" }, { "keys", "13" } }, 0, { 1, 13, 137 }, true },
    };
    for (const CTagCase& c : cases) {
        // A fresh rig and config for each case keep one case's bindings out of the next.
        CInputRig rig;
        CVelnoraKeyConfig config(rig.input);
        CCollectedReports reports;
        EXPECT_EQ(keyconfigTag(c.parameters, config, reports), c.error);
        EXPECT_EQ(keysOf(config, c.role), c.keys) << "role " << c.role;
        if (c.error)
            EXPECT_EQ(reports.lines, (std::vector<std::string> { "1 roleパラメータが必要です。" }));
        else
            EXPECT_TRUE(reports.lines.empty());
    }
}

TEST(KeyConfig, OnlyTheWheelOpensTheBacklogAfterRebinding)
{
    CInputRig rig;
    CVelnoraKeyConfig config(rig.input);
    CCollectedReports reports;
    // Binding role 5 to 136 alone drops its other default keys. KEY_UP then no longer decides
    // ROLE_BACKLOG_OPEN, while the wheel still does.
    keyconfigTag({ { "role", "5" }, { "keys", "136" } }, config, reports);
    rig.key(KEY_UP, true);
    rig.frame();
    EXPECT_FALSE(config.isRoleDecided(CVelnoraKeyConfig::ROLE_BACKLOG_OPEN));
    rig.input.setWheel(true);
    EXPECT_TRUE(config.isRoleDecided(CVelnoraKeyConfig::ROLE_BACKLOG_OPEN));
}

TEST(KeyConfig, SaveAndLoadKeepRolesAndWheelFlags)
{
    CInputRig rig;
    CVelnoraKeyConfig saved(rig.input);
    CCollectedReports reports;
    keyconfigTag({ { "role", "0" }, { "keys", "1" } }, saved, reports); // wheel down removed
    keyconfigTag({ { "role", "15" }, { "keys", "137,80" } }, saved, reports); // wheel added
    CSerializer writer;
    saved.save(writer);
    CMemory bytes = writer.finish();

    CVelnoraKeyConfig loaded(rig.input);
    CSerializer reader;
    // The bytes written above are read back in keyed form.
    ASSERT_FALSE(reader.open(CSerializer::FORM_KEYED, bytes));
    loaded.load(reader);
    // Both the key sets and the wheel flags survive: role 0 keeps wheel down removed, and role 15
    // keeps it added.
    EXPECT_EQ(loaded.roles(), saved.roles());
    EXPECT_EQ(keysOf(loaded, 0), (std::set<int32_t> { 1 }));
    EXPECT_EQ(keysOf(loaded, 15), (std::set<int32_t> { 80, 137 }));
}

TEST(KeyConfig, DataWithoutWheelFlagsKeepsTheDefaults)
{
    CInputRig rig;
    CSerializer writer;
    // Only entry 1, the role map, is written, with no wheel flags.
    writer.write(1, std::map<int32_t, std::set<int32_t>> { { 0, { 32 } } });
    CMemory bytes = writer.finish();
    CVelnoraKeyConfig loaded(rig.input);
    CSerializer reader;
    ASSERT_FALSE(reader.open(CSerializer::FORM_KEYED, bytes));
    loaded.load(reader);
    // 137 is not in the saved map, so it comes from the default wheel flag of role 0, which the
    // load left in place.
    EXPECT_EQ(keysOf(loaded, 0), (std::set<int32_t> { 32, 137 }));
    // The loaded map replaces all 17 default roles.
    EXPECT_EQ(loaded.roles().size(), 1u);
}

} // namespace
} // namespace velnora
