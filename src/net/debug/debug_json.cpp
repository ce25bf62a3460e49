/*
 * Builds the browser debugger's JSON answers from the target's structures with CJsonWriter, and
 * parses its breakpoint request with nlohmann::json. Each builder opens one top-level object,
 * fills it and returns the text with take().
 */
#include "net/debug/debug_json.h"

#include "base/encoding.h"
#include "net/debug/json_writer.h"

#include <nlohmann/json.hpp>

namespace velnora {

namespace {

// Writes a list of positions as [{"file": ..., "line": ...}, ...]; an empty list gives [].
void writePositions(CJsonWriter& json, const std::vector<std::pair<std::string, int32_t>>& list)
{
    json.beginArray();
    for (const auto& [file, line] : list)
        json.beginObject().key("file").value(file).key("line").value(line).endObject();
    json.endArray();
}

// Children are written recursively inside "children", so the nesting depth follows the layer tree.
void writeLayer(CJsonWriter& json, const CDebugLayer& layer)
{
    json.beginObject()
        .key("path").value(layer.path)
        .key("kind").value(layer.kind)
        .key("visible").value(layer.visible)
        .key("left").value(layer.left)
        .key("top").value(layer.top)
        .key("width").value(layer.width)
        .key("height").value(layer.height)
        .key("alpha").value(layer.alpha)
        .key("mode").value(layer.mode)
        .key("children").beginArray();
    for (const CDebugLayer& child : layer.children)
        writeLayer(json, child);
    json.endArray().endObject();
}

} // namespace

std::string CDebugJson::state(const CDebugState& state)
{
    CJsonWriter json;
    json.beginObject()
        .key("status").value(state.status)
        .key("statusName").value(state.statusName)
        .key("paused").value(state.paused)
        .key("waits").beginArray();
    for (const std::string& wait : state.waits)
        json.value(wait);
    // The top "file" and "line" repeat the stack's first entry; an empty stack gives "" and 0.
    json.endArray()
        .key("file").value(state.stack.empty() ? std::string() : state.stack.front().first)
        .key("line").value(state.stack.empty() ? 0 : state.stack.front().second)
        .key("stack");
    writePositions(json, state.stack);
    json.key("breakpoints");
    writePositions(json, state.breakpoints);
    json.key("frame").value(state.frame).key("width").value(state.width).key("height").value(state.height).endObject();
    return json.take();
}

std::string CDebugJson::layers(const std::vector<CDebugLayer>& roots)
{
    CJsonWriter json;
    // Reserves room up front, since a layer tree's body can be large.
    json.reserve(64 * 1024);
    json.beginObject().key("layers").beginArray();
    for (const CDebugLayer& layer : roots)
        writeLayer(json, layer);
    json.endArray().endObject();
    return json.take();
}

std::string CDebugJson::variables(const std::vector<std::pair<std::string, std::string>>& variables)
{
    CJsonWriter json;
    json.beginObject();
    // A text that does not convert is written as its original bytes.
    for (const auto& [name, value] : variables)
        json.key(engineToUtf8(name, processEncodingFallback(), os::CONVERT::REPLACE).value_or(name))
            .value(engineToUtf8(value, processEncodingFallback(), os::CONVERT::REPLACE).value_or(value));
    json.endObject();
    return json.take();
}

std::string CDebugJson::log(const std::vector<CDebugLogLine>& lines)
{
    CJsonWriter json;
    json.beginObject().key("lines").beginArray();
    for (const CDebugLogLine& line : lines)
        json.beginObject().key("serial").value(line.serial).key("level").value(line.level).key("text").value(line.text).endObject();
    json.endArray().endObject();
    return json.take();
}

std::optional<CDebugJson::CBreakpoint> CDebugJson::breakpoint(const std::string& body)
{
    // parsed without exceptions: a bad body is a discarded value
    const nlohmann::json value = nlohmann::json::parse(body, nullptr, false);
    // A body that fails to parse is a discarded value, which is not an object, so it is refused
    // here too.
    if (!value.is_object())
        return std::nullopt;
    const auto file = value.find("file");
    const auto line = value.find("line");
    const auto on = value.find("on");
    if (file == value.end() || !file->is_string() || file->get_ref<const std::string&>().empty()
        || line == value.end() || !line->is_number_integer() || (on != value.end() && !on->is_boolean()))
        return std::nullopt;
    const int64_t number = line->get<int64_t>();
    // Lines are counted from 1; 0, negatives and values above INT32_MAX are refused.
    if (number < 1 || number > INT32_MAX)
        return std::nullopt;
    // A missing "on" means true: {"file": "a.txt", "line": 3} sets a breakpoint.
    return CBreakpoint { file->get<std::string>(), static_cast<int32_t>(number),
                         on == value.end() || on->get<bool>() };
}

} // namespace velnora
