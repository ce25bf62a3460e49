#pragma once
// Tag name (bytewise, case-sensitive) -> handler. Several names may share a
// handler; one that must tell them apart reads the block's name. A tag may
// declare hidden parameters (a password) whose values no log shows.
#include "script/script_block.h"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velnora {

class CTagRegistry {
public:
    // The block is the expanded copy; `direct` means no trace and no Lua filter.
    using HANDLER = std::function<void(CScriptBlock& block, bool direct)>;

    // A later registration of the same name replaces the earlier one, and
    // its hidden parameters with it.
    void add(std::string name, HANDLER handler, std::vector<std::string> hidden = {});
    void add(std::initializer_list<std::string_view> names, const HANDLER& handler);
    // nullptr for an unregistered name.
    const HANDLER* find(const std::string& name) const;
    // `key` of tag `name` is declared hidden.
    bool isHidden(const std::string& name, std::string_view key) const;
    size_t size() const { return m_handlers.size(); }
    // Every registered name, sorted.
    std::vector<std::string> names() const;

private:
    std::unordered_map<std::string, HANDLER> m_handlers;
    std::unordered_map<std::string, std::vector<std::string>> m_hidden;
};

} // namespace velnora
