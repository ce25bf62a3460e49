#pragma once
// Roles (advance, cancel, backlog, skip...) and the keys that trigger them.
// The engine asks roles, never keys; scripts rebind roles with keyconfig.
#include <cstdint>
#include <map>
#include <set>

#include "input/input_base.h"
#include "bytes/serializer/serializable.h"

namespace velnora {

class CKeyConfig {
public:
    // `input` must outlive the configuration.
    explicit CKeyConfig(CInputBase& input)
        : m_input(input)
    {
    }
    virtual ~CKeyConfig() = default;

    // 136 and 137 set the role's wheel flags; other codes join its keys.
    void addKey(int32_t role, int32_t key);
    // Empties the role's keys and wheel flags (the role stays known).
    void clearRole(int32_t role);
    virtual bool isRoleDecided(int32_t role);
    bool isRoleDown(int32_t role);

    bool hasKey(int32_t role, int32_t key) const;
    const std::map<int32_t, std::set<int32_t>>& roles() const { return m_roles; }
    const std::map<int32_t, bool>& wheelUp() const { return m_wheelUp; }
    const std::map<int32_t, bool>& wheelDown() const { return m_wheelDown; }

protected:
    CInputBase& input() { return m_input; }
    void replaceRoles(
        std::map<int32_t, std::set<int32_t>> roles, std::map<int32_t, bool> wheelUp, std::map<int32_t, bool> wheelDown);

private:
    CInputBase& m_input;
    std::map<int32_t, std::set<int32_t>> m_roles;
    std::map<int32_t, bool> m_wheelUp;
    std::map<int32_t, bool> m_wheelDown;
};

// The engine's configuration: starts with the default roles and keeps Enter
// from deciding a role while Alt is down (Alt+Enter toggles full screen).
// Saved with the system data: the role map under key 1, the wheel flags under
// keys 2 (up) and 3 (down), so that a rebound wheel survives a restart.
class CVelnoraKeyConfig : public CKeyConfig, public ISerializable {
public:
    enum ROLE : int32_t {
        ROLE_ADVANCE = 0,
        ROLE_RCLICK_ENTER = 1,
        ROLE_RCLICK_LEAVE = 2,
        ROLE_HIDE = 3,
        ROLE_UNHIDE = 4,
        ROLE_BACKLOG_OPEN = 5,
        ROLE_BACKLOG_CLOSE = 6,
        ROLE_BACKLOG_BACK = 7,
        ROLE_BACKLOG_FORWARD = 8,
        ROLE_AUTO_ON = 9,
        ROLE_AUTO_OFF_BY_CLICK = 10,
        ROLE_AUTO_OFF = 11,
        ROLE_SKIP_ON = 12,
        ROLE_SKIP_OFF = 13,
        ROLE_SKIP_HOLD = 14,
        ROLE_AVOID_ENTER = 15,
        ROLE_AVOID_LEAVE = 16,
        ROLE_COUNT = 17,
    };

    explicit CVelnoraKeyConfig(CInputBase& input);

    bool isRoleDecided(int32_t role) override;
    // Back to the default roles.
    void setDefaults();

    void save(CSerializer& serializer) const override;
    // What the data holds replaces the current roles; the wheel flags keep
    // their values when the data has none.
    void load(CSerializer& serializer) override;
};

} // namespace velnora
