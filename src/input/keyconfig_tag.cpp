#include "input/keyconfig_tag.h"

#include <algorithm>
#include <cctype>

namespace velnora {
namespace {

constexpr std::string_view ROLE_REQUIRED = "roleパラメータが必要です。";

std::string_view parameter(const std::map<std::string, std::string>& parameters, const std::string& name)
{
    const auto found = parameters.find(name);
    return found == parameters.end() ? std::string_view() : std::string_view(found->second);
}

// atoi: optional blanks and sign, then digits up to the first other byte; 0
// without digits. Saturates instead of overflowing.
int32_t toInteger(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t(INT32_MAX) + 1);
    value = negative ? -value : value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

bool isBlankOnly(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

} // namespace

bool runKeyConfigTag(const std::map<std::string, std::string>& parameters, CKeyConfig& config, ITagReport& report)
{
    const std::string_view role = parameter(parameters, "role");
    if (role.empty()) {
        report.report(ITagReport::LEVEL_ERROR, ROLE_REQUIRED);
        return true;
    }
    const int32_t id = toInteger(role);
    config.clearRole(id);
    std::string_view keys = parameter(parameters, "keys");
    while (!keys.empty()) {
        const size_t comma = keys.find(',');
        const std::string_view item = keys.substr(0, comma);
        keys = comma == std::string_view::npos ? std::string_view() : keys.substr(comma + 1);
        // "1,,2" or a trailing comma names no key
        if (!isBlankOnly(item))
            config.addKey(id, toInteger(item));
    }
    return false;
}

} // namespace velnora
