#include "net/debug/debug_json.h"

#include "base/encoding.h"

#include <nlohmann/json.hpp>

namespace velnora {

namespace {

using JSON = nlohmann::json;

// Invalid UTF-8 is replaced rather than thrown at.
std::string dumped(const JSON& value)
{
    return value.dump(-1, ' ', false, JSON::error_handler_t::replace);
}

JSON positions(const std::vector<std::pair<std::string, int32_t>>& list)
{
    JSON array = JSON::array();
    for (const auto& [file, line] : list)
        array.push_back({ { "file", file }, { "line", line } });
    return array;
}

void addLayer(JSON& array, const CDebugLayer& layer)
{
    JSON children = JSON::array();
    for (const CDebugLayer& child : layer.children)
        addLayer(children, child);
    array.push_back({ { "path", layer.path },
                      { "kind", layer.kind },
                      { "visible", layer.visible },
                      { "left", layer.left },
                      { "top", layer.top },
                      { "width", layer.width },
                      { "height", layer.height },
                      { "alpha", layer.alpha },
                      { "mode", layer.mode },
                      { "children", std::move(children) } });
}

} // namespace

std::string CDebugJson::state(const CDebugState& state)
{
    const JSON body = { { "status", state.status },
                        { "statusName", state.statusName },
                        { "paused", state.paused },
                        { "waits", state.waits },
                        { "file", state.stack.empty() ? std::string() : state.stack.front().first },
                        { "line", state.stack.empty() ? 0 : state.stack.front().second },
                        { "stack", positions(state.stack) },
                        { "breakpoints", positions(state.breakpoints) },
                        { "frame", state.frame },
                        { "width", state.width },
                        { "height", state.height } };
    return dumped(body);
}

std::string CDebugJson::layers(const std::vector<CDebugLayer>& roots)
{
    JSON array = JSON::array();
    for (const CDebugLayer& layer : roots)
        addLayer(array, layer);
    return dumped(JSON { { "layers", std::move(array) } });
}

std::string CDebugJson::variables(const std::vector<std::pair<std::string, std::string>>& variables)
{
    JSON body = JSON::object();
    for (const auto& [name, value] : variables)
        body[engineToUtf8(name, os::CONVERT::REPLACE).value_or(name)]
            = engineToUtf8(value, os::CONVERT::REPLACE).value_or(value);
    return dumped(body);
}

std::string CDebugJson::log(const std::vector<CDebugLogLine>& lines)
{
    JSON array = JSON::array();
    for (const CDebugLogLine& line : lines)
        array.push_back({ { "serial", line.serial }, { "level", line.level }, { "text", line.text } });
    return dumped(JSON { { "lines", std::move(array) } });
}

std::optional<CDebugJson::CBreakpoint> CDebugJson::breakpoint(const std::string& body)
{
    const JSON value = JSON::parse(body, nullptr, false);
    if (!value.is_object())
        return std::nullopt;
    const auto file = value.find("file");
    const auto line = value.find("line");
    const auto on = value.find("on");
    if (file == value.end() || !file->is_string() || file->get_ref<const std::string&>().empty()
        || line == value.end() || !line->is_number_integer() || (on != value.end() && !on->is_boolean()))
        return std::nullopt;
    const int64_t number = line->get<int64_t>();
    if (number < 1 || number > INT32_MAX)
        return std::nullopt;
    return CBreakpoint { file->get<std::string>(), static_cast<int32_t>(number),
                         on == value.end() || on->get<bool>() };
}

} // namespace velnora
