/*
 * Maps role numbers to sets of key codes, with the two wheel codes kept apart as per-role flags,
 * and answers a role query by asking the input about each bound key. The base class binds and
 * looks up keys. The engine subclass fills the default table, saves and loads the three maps
 * through the serializer, and withholds roles bound to KEY_RETURN while KEY_MENU is down.
 */
#include "input/key_config.h"

#include <vector>

#include "bytes/serializer/serializer.h"

namespace velnora {

void CKeyConfig::addKey(int32_t role, int32_t key)
{
    // Wheel codes only set a flag and never enter the key set; a duplicate key is absorbed by the
    // set.
    if (key == KEY_WHEEL_UP)
        m_wheelUp[role] = true;
    else if (key == KEY_WHEEL_DOWN)
        m_wheelDown[role] = true;
    else
        m_roles[role].insert(key);
}

void CKeyConfig::clearRole(int32_t role)
{
    // operator[] creates missing entries, so a cleared role stays in all three maps with no keys.
    m_roles[role].clear();
    m_wheelUp[role] = false;
    m_wheelDown[role] = false;
}

bool CKeyConfig::hasKey(int32_t role, int32_t key) const
{
    // A missing flag and a false flag both mean unbound.
    if (key == KEY_WHEEL_UP || key == KEY_WHEEL_DOWN) {
        const auto& flags = key == KEY_WHEEL_UP ? m_wheelUp : m_wheelDown;
        const auto found = flags.find(role);
        return found != flags.end() && found->second;
    }
    const auto found = m_roles.find(role);
    return found != m_roles.end() && found->second.contains(key);
}

// The wheel is asked only when the role has it: reading it consumes it.
bool CKeyConfig::isRoleDecided(int32_t role)
{
    if (hasKey(role, KEY_WHEEL_UP) && m_input.isDecided(KEY_WHEEL_UP))
        return true;
    if (hasKey(role, KEY_WHEEL_DOWN) && m_input.isDecided(KEY_WHEEL_DOWN))
        return true;
    const auto found = m_roles.find(role);
    if (found == m_roles.end())
        return false;
    // Returns at the first key that decides, so the keys after it are not queried in this call.
    for (int32_t key : found->second) {
        if (m_input.isDecided(key))
            return true;
    }
    return false;
}

bool CKeyConfig::isRoleDown(int32_t role)
{
    if (hasKey(role, KEY_WHEEL_UP) && m_input.isDown(KEY_WHEEL_UP))
        return true;
    if (hasKey(role, KEY_WHEEL_DOWN) && m_input.isDown(KEY_WHEEL_DOWN))
        return true;
    const auto found = m_roles.find(role);
    if (found == m_roles.end())
        return false;
    // Same order as isRoleDecided: the wheel first, then each bound key.
    for (int32_t key : found->second) {
        if (m_input.isDown(key))
            return true;
    }
    return false;
}

void CKeyConfig::replaceRoles(
    std::map<int32_t, std::set<int32_t>> roles, std::map<int32_t, bool> wheelUp, std::map<int32_t, bool> wheelDown)
{
    m_roles = std::move(roles);
    m_wheelUp = std::move(wheelUp);
    m_wheelDown = std::move(wheelDown);
}

CVelnoraKeyConfig::CVelnoraKeyConfig(CInputBase& input)
    : CKeyConfig(input)
{
    setDefaults();
}

void CVelnoraKeyConfig::setDefaults()
{
    // Emptying every map first drops roles that are absent from the table, such as roles added by
    // a script.
    replaceRoles({}, {}, {});
    const std::vector<int32_t> cancel { 2, 27, 139 };
    // every key that brings a hidden message window back
    const std::vector<int32_t> any { 1, 13, 2, 27, 32, 38, 40, 65, 16, 17, 139, 154, 151, 153, 143, 152, 140,
        KEY_WHEEL_UP, KEY_WHEEL_DOWN };
    const std::map<int32_t, std::vector<int32_t>> defaults {
        { ROLE_ADVANCE, { 1, 13, KEY_WHEEL_DOWN } },
        { ROLE_RCLICK_ENTER, cancel },
        { ROLE_RCLICK_LEAVE, cancel },
        { ROLE_HIDE, { 32, 154 } },
        { ROLE_UNHIDE, any },
        { ROLE_BACKLOG_OPEN, { 38, 151, KEY_WHEEL_UP } },
        { ROLE_BACKLOG_CLOSE, cancel },
        { ROLE_BACKLOG_BACK, { 38, 151, KEY_WHEEL_UP } },
        { ROLE_BACKLOG_FORWARD, { 40, 153, KEY_WHEEL_DOWN } },
        { ROLE_AUTO_ON, { 65, 143 } },
        { ROLE_AUTO_OFF_BY_CLICK, any },
        { ROLE_AUTO_OFF, { 2, 27, 32, 38, 40, 65, 16, 17, 139, 154, 151, 153, 143, 152, 140, KEY_WHEEL_UP } },
        { ROLE_SKIP_ON, { 16, 152 } },
        { ROLE_SKIP_OFF, any },
        { ROLE_SKIP_HOLD, { 17, 140 } },
        { ROLE_AVOID_ENTER, {} },
        { ROLE_AVOID_LEAVE, {} },
    };
    for (const auto& [role, keys] : defaults) {
        // Clearing before adding keeps roles with empty lists, such as the two avoid roles,
        // present in the maps with no keys.
        clearRole(role);
        for (int32_t key : keys)
            addKey(role, key);
    }
}

namespace {
// Saved data is written under these values, so changing them makes earlier saves load no bindings.
enum KEYCONFIG_KEY : uint32_t { KEY_ROLES = 1, KEY_WHEEL_UP_ROLES = 2, KEY_WHEEL_DOWN_ROLES = 3 };
} // namespace

void CVelnoraKeyConfig::save(CSerializer& serializer) const
{
    serializer.write(KEY_ROLES, roles());
    serializer.write(KEY_WHEEL_UP_ROLES, wheelUp());
    serializer.write(KEY_WHEEL_DOWN_ROLES, wheelDown());
}

void CVelnoraKeyConfig::load(CSerializer& serializer)
{
    // Copies of the current maps serve as the read targets, which is how a missing wheel entry
    // keeps today's flags; the three maps are then swapped in together.
    auto loadedRoles = roles();
    auto loadedUp = wheelUp();
    auto loadedDown = wheelDown();
    serializer.read(KEY_ROLES, loadedRoles);
    serializer.read(KEY_WHEEL_UP_ROLES, loadedUp);
    serializer.read(KEY_WHEEL_DOWN_ROLES, loadedDown);
    replaceRoles(std::move(loadedRoles), std::move(loadedUp), std::move(loadedDown));
}

bool CVelnoraKeyConfig::isRoleDecided(int32_t role)
{
    // isDecided on KEY_RETURN is asked only while KEY_MENU is down. The veto covers the whole role
    // for that call, even when another bound key decided.
    if (hasKey(role, KEY_RETURN) && input().isDown(KEY_MENU) && input().isDecided(KEY_RETURN))
        return false;
    return CKeyConfig::isRoleDecided(role);
}

} // namespace velnora
