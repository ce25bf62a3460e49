// The API: statuses, waits and the script position.
#include "lua/lua_api_support.h"

namespace velnora {

using namespace lua;

namespace {

int getScriptStatus(lua_State* L)
{
    CLua& bridge = bridgeOf(L);
    if (!bridge.engine())
        return 0;
    // The engine status is pushed as its integer value, and setScriptStatus takes the same numbers
    // back.
    push(L, static_cast<int32_t>(bridge.engine()->context().status()));
    return 1;
}

int setScriptStatus(lua_State* L)
{
    CLua& bridge = bridgeOf(L);
    std::optional<double> status = toNumber(L, ARG);
    if (!status || !bridge.engine()) {
        bridge.logMessage(LOG_ERROR, "setScriptStatusの引数が不正です");
        return 0;
    }
    // Directly: no entry action runs (no handler, no automatic save).
    bridge.engine()->context().enterStatusDirectly(static_cast<ENGINE_STATUS>(static_cast<int32_t>(*status)));
    return 0;
}

int getScriptWaitReason(lua_State* L)
{
    CLua& bridge = bridgeOf(L);
    if (!bridge.engine())
        return 0;
    const ILuaEngine::CWaitReason reason = bridge.engine()->waitReason();
    // Only the waits that are active become fields, so an empty table means nothing is waited for.
    // The two tween waits show as the value 1.
    lua_newtable(L);
    if (reason.time)
        setField(L, -1, "time", *reason.time);
    if (reason.textTween)
        setField(L, -1, "textTween", int32_t(1));
    if (reason.textClearTween)
        setField(L, -1, "textClearTween", int32_t(1));
    if (reason.sound)
        setField(L, -1, "sound", *reason.sound);
    if (reason.video)
        setField(L, -1, "video", *reason.video);
    return 1;
}

int getScriptStack(lua_State* L)
{
    CLua& bridge = bridgeOf(L);
    if (!bridge.engine())
        return 0;
    const std::vector<ILuaEngine::CScriptFrame> frames = bridge.engine()->scriptStack();
    // Frames are listed from 1 in the order scriptStack returns them, each as {file, index,
    // reservedCommands}. reservedCommands holds the frame's reserved blocks, converted by
    // pushBlock.
    lua_createtable(L, static_cast<int>(frames.size()), 0);
    int number = 0;
    for (const ILuaEngine::CScriptFrame& frame : frames) {
        lua_createtable(L, 0, 3);
        setField(L, -1, "file", frame.file);
        setField(L, -1, "index", frame.index);
        lua_createtable(L, static_cast<int>(frame.reserved.size()), 0);
        int reserved = 0;
        for (const CScriptBlock& block : frame.reserved) {
            pushBlock(L, block);
            lua_rawseti(L, -2, ++reserved);
        }
        lua_setfield(L, -2, "reservedCommands");
        lua_rawseti(L, -2, ++number);
    }
    return 1;
}

int setScriptStack(lua_State* L)
{
    CLua& bridge = bridgeOf(L);
    if (lua_type(L, ARG) != LUA_TTABLE || !bridge.engine()) {
        bridge.logMessage(LOG_ERROR, "setScriptStackの引数が不正です");
        return 0;
    }
    const std::optional<std::string> file = textField(L, ARG, "file");
    const std::optional<double> index = numberField(L, ARG, "index");
    // Either field may be left out, and it is then passed as nullopt to setScriptPosition. A
    // fractional index is truncated.
    bridge.engine()->setScriptPosition(file, index ? std::optional<int32_t>(static_cast<int32_t>(*index)) : std::nullopt);
    return 0;
}

int getScriptBlock(lua_State* L)
{
    CLua& bridge = bridgeOf(L);
    std::optional<std::string> file = textField(L, ARG, "file");
    const std::optional<double> index = numberField(L, ARG, "index");
    if (!file || !index || !bridge.engine()) {
        bridge.logMessage(LOG_ERROR, "getScriptBlockの引数が不正です");
        return 0;
    }
    const CScriptData* script = bridge.engine()->script(*file);
    // The range is checked on the double before the cast, so negative or too large indices never
    // reach blocks. With three blocks, index 3 is rejected while 2.7 passes and reads block 2.
    if (!script || *index < 0 || *index >= static_cast<double>(script->blocks.size())) {
        bridge.logMessage(LOG_ERROR, "getScriptBlockの引数が不正です。指定されたブロックは見つかりません");
        return 0;
    }
    pushBlock(L, script->blocks[static_cast<size_t>(*index)]);
    return 1;
}

// index, else the first block of that source line, else the label's block;
// all in the current file.
int debugSkip(lua_State* L)
{
    CLua& bridge = bridgeOf(L);
    if (lua_type(L, ARG) != LUA_TTABLE || !bridge.engine()) {
        bridge.logMessage(LOG_ERROR, "debugSkipの引数が不正です");
        return 0;
    }
    std::optional<int32_t> target;
    // An explicit `index` wins even when `line` or `label` is also given, and it is passed on
    // without a range check against the current file.
    if (std::optional<double> index = numberField(L, ARG, "index")) {
        target = static_cast<int32_t>(*index);
    } else {
        const std::optional<double> line = numberField(L, ARG, "line");
        const std::optional<std::string> label = textField(L, ARG, "label");
        const CScriptData* script = bridge.engine()->script(bridge.engine()->context().currentFile());
        if (script && line) {
            // The loop stops at the first block whose line matches, so a source line split into
            // several blocks skips to its first one.
            for (size_t i = 0; i < script->blocks.size() && !target; ++i) {
                if (script->blocks[i].line() == static_cast<int32_t>(*line))
                    target = static_cast<int32_t>(i);
            }
        }
        // The label is consulted only when no line was given or no block matched it.
        if (script && !target && label) {
            auto it = script->labels.find(*label);
            if (it != script->labels.end())
                target = it->second;
        }
    }
    // Nothing changes when no target was found, including when the current file has no loaded
    // script.
    if (!target) {
        bridge.logMessage(LOG_ERROR,
            "debugSkipのターゲットを見つけられませんでした。lineパラメータまたはlabelパラメータを確認してください");
        return 0;
    }
    bridge.engine()->setDebugSkipTarget(*target);
    return 0;
}

} // namespace

// Registers the seven script functions the same way as the other API groups.
void registerLuaScriptApi(lua_State* L, int methods, CLua& bridge)
{
    const luaL_Reg functions[] = {
        { "getScriptStatus", getScriptStatus },
        { "setScriptStatus", setScriptStatus },
        { "getScriptWaitReason", getScriptWaitReason },
        { "getScriptStack", getScriptStack },
        { "setScriptStack", setScriptStack },
        { "getScriptBlock", getScriptBlock },
        { "debugSkip", debugSkip },
    };
    for (const luaL_Reg& entry : functions)
        addMethod(L, methods, bridge, entry.name, entry.func);
}

} // namespace velnora
