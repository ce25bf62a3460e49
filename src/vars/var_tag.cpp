/*
 * Runs the var tag. varTag either stores "data" directly or looks up "system" in a static name
 * table and calls the matching function with the result name. The table is built on first use and
 * only read afterwards. The store-level functions (existence, delete, array, random, os, exe
 * parameters) also live here. So does storeList, which other functions use to publish lists.
 */
#include "vars/var_tag.h"

#include "base/atoi.h"
#include "base/dynamic_variables.h"
#include "vars/var_functions.h"

#include <unordered_map>

namespace velnora {

namespace {

const std::unordered_map<std::string_view, VAR_FUNCTION>& functionTable()
{
    // Keys are string_views of literals, which live for the whole program. file_exists and
    // file_exist map to the same function.
    static const std::unordered_map<std::string_view, VAR_FUNCTION> table = {
        {"var_exist", var::varExist},
        {"delete", var::remove},
        {"array", var::array},
        {"random", var::random},
        {"length", var::length},
        {"find", var::find},
        {"substr", var::substr},
        {"implode", var::implode},
        {"explode", var::explode},
        {"convert_encoding", var::convertEncoding},
        {"to_utf8", var::toUtf8},
        {"to_sjis", var::toSjis},
        {"character_reference_to_utf8", var::characterReference},
        {"url_encode", var::urlEncode},
        {"url_decode", var::urlDecode},
        {"base64_encode", var::base64},
        {"hmac_sha1_base64", var::hmacSha1Base64},
        {"date", var::date},
        {"unixtime", var::unixTime},
        {"os", var::os},
        {"screen_width", var::screenWidth},
        {"screen_height", var::screenHeight},
        {"fullscreen", var::fullscreen},
        {"minimize", var::minimize},
        {"get_message_layer_width", var::messageLayerWidth},
        {"get_message_layer_height", var::messageLayerHeight},
        {"get_message_layer_line_width", var::messageLayerLineWidth},
        {"get_message_tags", var::messageTags},
        {"get_backlog_size", var::backlogSize},
        {"get_backlog_tags", var::backlogTags},
        {"get_layer_info", var::layerInfo},
        {"get_sound_info", var::soundInfo},
        {"file_exists", var::fileExists},
        {"file_exist", var::fileExists},
        {"file_update_time", var::fileUpdateTime},
        {"file_crc", var::fileCrc},
        {"get_exe_parameter", var::exeParameter},
        {"get_font", var::font},
    };
    return table;
}

} // namespace

VAR_FUNCTION findVarFunction(std::string_view system)
{
    const auto& table = functionTable();
    auto it = table.find(system);
    // An unknown system gives nullptr, and varTag then does nothing.
    return it == table.end() ? nullptr : it->second;
}

void varTag(const CScriptBlock& parameters, CVarTagContext& context)
{
    const std::string& name = parameters.param("name");
    // "data" takes precedence: when both are given, only the data is stored and "system" is
    // ignored.
    if (parameters.has("data")) {
        context.variables.setString(name, parameters.param("data"));
        return;
    }
    if (VAR_FUNCTION function = findVarFunction(parameters.param("system")))
        function(parameters, context, name);
}

int32_t drawRandom(std::mt19937& random)
{
    // Keeps the low 16 bits of one draw; since 65536 divides 2^32, each value 0-65535 is equally
    // likely.
    return static_cast<int32_t>(random() % 65536u);
}

namespace var {

void storeList(CVelnoraVariables& variables, const std::string& name, const std::vector<std::string>& items)
{
    // Elements are written before name.size. Entries beyond the new size, left over from a longer
    // earlier list, are not erased.
    for (size_t i = 0; i < items.size(); ++i)
        variables.setString(name + "." + std::to_string(i), items[i]);
    variables.setInt(name + ".size", static_cast<int32_t>(items.size()));
}

void varExist(const CScriptBlock& parameters, CVarTagContext& context, const std::string& name)
{
    const std::string& target = parameters.param("target");
    bool exists = false;
    if (parameters.flag("local")) {
        // "local" looks only in the innermost scope, not the global store. With no scope pushed,
        // the result is 0.
        const CVelnoraVariables* scope = context.variables.currentScope();
        exists = scope && scope->CVariables::find(target);
    } else {
        exists = context.variables.find(target) != nullptr;
    }
    context.variables.setInt(name, exists ? 1 : 0);
}

void remove(const CScriptBlock&, CVarTagContext& context, const std::string& name)
{
    context.variables.erase(name);
}

void array(const CScriptBlock&, CVarTagContext& context, const std::string& name)
{
    context.variables.setInt(name + ".size", 0);
}

void random(const CScriptBlock& parameters, CVarTagContext& context, const std::string& name)
{
    const int32_t r = drawRandom(context.random);
    if (!parameters.has("min") && !parameters.has("max")) {
        context.variables.setInt(name, r);
        return;
    }
    // A missing bound reads as 0; an empty or wrapped range gives min.
    const auto low = static_cast<uint32_t>(atoi32(parameters.param("min")));
    const auto high = static_cast<uint32_t>(atoi32(parameters.param("max")));
    // The bounds are unsigned, so high - low + 1 wraps instead of overflowing. min 10 and max 20
    // give range 11, and r % 11 adds 0-10. min 0 and max -1 give 0xFFFFFFFF - 0 + 1 = 0, so the
    // result is min.
    const auto range = static_cast<int32_t>(high - low + 1u);
    const auto offset = range == 0 ? 0u : static_cast<uint32_t>(r % range);
    context.variables.setInt(name, static_cast<int32_t>(low + offset));
}

void os(const CScriptBlock&, CVarTagContext& context, const std::string& name)
{
    // Scripts written for this engine test for exactly this text.
    context.variables.setString(name, "windows");
}

void exeParameter(const CScriptBlock&, CVarTagContext& context, const std::string& name)
{
    // Each application argument becomes its own variable, name.key.
    for (const auto& [key, value] : context.settings.getMap(SETTING_APPLICATION_ARGUMENTS))
        context.variables.setString(name + "." + key, value);
}

} // namespace var
} // namespace velnora
