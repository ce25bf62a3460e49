/*
 * Runs the keyconfig tag: it reads the role number and a comma-separated key list from the block,
 * clears the role, then binds each listed code.
 */
#include "input/keyconfig_tag.h"

#include "base/atoi.h"

#include <algorithm>
#include <cctype>

namespace velnora {
namespace {

constexpr std::string_view ROLE_REQUIRED = "roleパラメータが必要です。";

bool isBlankOnly(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

} // namespace

bool runKeyConfigTag(const CScriptBlock& block, CKeyConfig& config, ITagReport& report)
{
    const std::string& role = block.param("role");
    if (role.empty()) {
        report.report(ITagReport::LEVEL_ERROR, ROLE_REQUIRED);
        return true;
    }
    const int32_t id = atoi32(role);
    config.clearRole(id);
    std::string_view keys = block.param("keys");
    // Each item runs up to the next comma, and the last one to the end: "1,13,,136" yields "1",
    // "13", "" and "136", and the empty item is skipped.
    while (!keys.empty()) {
        const size_t comma = keys.find(',');
        const std::string_view item = keys.substr(0, comma);
        keys = comma == std::string_view::npos ? std::string_view() : keys.substr(comma + 1);
        // "1,,2" or a trailing comma names no key
        if (!isBlankOnly(item))
            config.addKey(id, atoi32(item));
    }
    return false;
}

} // namespace velnora
