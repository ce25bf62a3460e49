// The API: keys, the mouse, touches, surfaces, the clipboard and the shell.
#include "base/encoding.h"
#include "host/key_codes.h"
#include "lua/lua_api_support.h"

#include <cmath>

namespace velnora {

using namespace lua;

namespace {

using KEY_TEST = bool (CVelnoraInput::*)(int32_t);

// Shared body of the five key queries. The template argument picks the CVelnoraInput member, so
// the answer includes any override set with overrideKey for this frame. A fractional key number is
// truncated, and a bad argument or a missing engine logs `message` and returns nothing.
template <KEY_TEST test>
int keyState(lua_State* L, const char* message)
{
    CLua& bridge = bridgeOf(L);
    std::optional<double> key = toNumber(L, ARG);
    if (!key || !bridge.engine()) {
        bridge.logMessage(LOG_ERROR, message);
        return 0;
    }
    push(L, (bridge.engine()->context().input().*test)(static_cast<int32_t>(*key)));
    return 1;
}

// The Lua names map to the input queries as isPush to isPushed, isDownEdge to isPressed, isUpEdge
// to isReleased and isDecide to isDecided.
int isPush(lua_State* L) { return keyState<&CVelnoraInput::isPushed>(L, "isPushの引数が不正です"); }
int isDown(lua_State* L) { return keyState<&CVelnoraInput::isDown>(L, "isDownの引数が不正です"); }
int isDownEdge(lua_State* L) { return keyState<&CVelnoraInput::isPressed>(L, "isDownEdgeの引数が不正です"); }
int isUpEdge(lua_State* L) { return keyState<&CVelnoraInput::isReleased>(L, "isUpEdgeの引数が不正です"); }
int isDecide(lua_State* L) { return keyState<&CVelnoraInput::isDecided>(L, "isDecideの引数が不正です"); }

int getMousePoint(lua_State* L)
{
    CLua& bridge = bridgeOf(L);
    if (!bridge.engine())
        return 0;
    // Returns {x, y} from getMousePos, both as Lua numbers.
    const auto point = bridge.engine()->context().input().getMousePos();
    lua_createtable(L, 0, 2);
    setField(L, -1, "x", static_cast<double>(point.x));
    setField(L, -1, "y", static_cast<double>(point.y));
    return 1;
}

int getTouchCount(lua_State* L)
{
    CLua& bridge = bridgeOf(L);
    if (!bridge.engine())
        return 0;
    // Counts the touches currently tracked by the touch state.
    push(L, static_cast<int32_t>(bridge.engine()->context().touch().touches().size()));
    return 1;
}

// Window pixels to game pixels, as the mouse is mapped.
int getTouchPoint(lua_State* L)
{
    CLua& bridge = bridgeOf(L);
    if (!bridge.engine())
        return 0;
    ITagContext& context = bridge.engine()->context();
    CVelnoraInput& input = context.input();
    // The result is keyed by touch id rather than being a sequence, so scripts must iterate it
    // with pairs.
    lua_newtable(L);
    for (const auto& [id, touch] : context.touch().touches()) {
        lua_pushnumber(L, static_cast<lua_Number>(id));
        lua_createtable(L, 0, 2);
        // Subtracts the mouse offset, scales and rounds half up. With offset 10 and scale 0.5, a
        // window x of 111 gives floor(101 * 0.5 + 0.5) = 51, and 110 gives floor(50.5) = 50.
        const double x = std::floor((touch.last.x - input.getMouseOffsetX()) * input.getMouseScale() + 0.5);
        const double y = std::floor((touch.last.y - input.getMouseOffsetY()) * input.getMouseScale() + 0.5);
        setField(L, -1, "x", x);
        setField(L, -1, "y", y);
        lua_rawset(L, -3);
    }
    return 1;
}

int setUseMultiTouch(lua_State* L)
{
    CLua& bridge = bridgeOf(L);
    std::optional<double> count = toNumber(L, ARG);
    if (!count || !bridge.engine()) {
        bridge.logMessage(LOG_ERROR, "setUseMultiTouchの引数が不正です");
        return 0;
    }
    // The count is truncated to an integer before it reaches setMaxTouches.
    bridge.engine()->context().touch().setMaxTouches(static_cast<int32_t>(*count));
    return 0;
}

int setUseTouchHold(lua_State* L)
{
    CLua& bridge = bridgeOf(L);
    // Only a real boolean is accepted, so 0 or 1 is rejected rather than read as a flag.
    if (lua_type(L, ARG) != LUA_TBOOLEAN || !bridge.engine()) {
        bridge.logMessage(LOG_ERROR, "setUseTouchHoldの引数が不正です");
        return 0;
    }
    bridge.engine()->context().touch().setHoldEnabled(lua_toboolean(L, ARG) != 0);
    return 0;
}

int setFlickSensitivity(lua_State* L)
{
    CLua& bridge = bridgeOf(L);
    std::optional<double> pixels = toNumber(L, ARG);
    if (!pixels || !bridge.engine()) {
        bridge.logMessage(LOG_ERROR, "setFlickSensitivityの引数が不正です");
        return 0;
    }
    bridge.engine()->context().touch().setFlickSensitivity(static_cast<int32_t>(*pixels));
    return 0;
}

int overrideKey(lua_State* L)
{
    CLua& bridge = bridgeOf(L);
    if (lua_type(L, ARG) != LUA_TTABLE || !bridge.engine()) {
        bridge.logMessage(LOG_ERROR, "overrideKeyの引数が不正です");
        return 0;
    }
    // A missing `key` means every key and a missing `status` means no override, so overrideKey({})
    // clears the override on all keys. Keys below -1, or at KEY_CODE_COUNT and above, are
    // rejected.
    const int32_t key = static_cast<int32_t>(numberField(L, ARG, "key").value_or(-1));
    const int32_t status = static_cast<int32_t>(numberField(L, ARG, "status").value_or(-1));
    if (key < -1 || key >= KEY_CODE_COUNT) {
        bridge.logMessage(LOG_ERROR, "overrideKeyの引数が不正です");
        return 0;
    }
    CVelnoraInput& input = bridge.engine()->context().input();
    // Word 0 lacks OVERRIDE_SET and so removes the override, while any other status is translated
    // by overrideForState. Since update clears every word, a script has to set overrides again
    // each frame to keep them.
    const uint8_t word = status == -1 ? uint8_t(0) : CVelnoraInput::overrideForState(status);
    if (key == -1) {
        for (int32_t k = 0; k < KEY_CODE_COUNT; ++k)
            input.setOverride(k, word);
    } else {
        input.setOverride(key, word);
    }
    return 0;
}

template <bool async>
int bindSurface(lua_State* L)
{
    CLua& bridge = bridgeOf(L);
    std::optional<std::string> name = toText(L, ARG);
    // bindSurface returns true on failure, which is logged with the same invalid-argument message
    // as a bad name. The call returns nothing either way.
    if (!name || !bridge.engine() || bridge.engine()->bindSurface(*name, async))
        bridge.logMessage(LOG_ERROR, async ? "bindSurfaceAsyncの引数が不正です" : "bindSurfaceの引数が不正です");
    return 0;
}

int unbindSurface(lua_State* L)
{
    CLua& bridge = bridgeOf(L);
    std::optional<std::string> name = toText(L, ARG);
    if (!name || !bridge.engine()) {
        bridge.logMessage(LOG_ERROR, "unbindSurfaceの引数が不正です");
        return 0;
    }
    bridge.engine()->unbindSurface(*name);
    return 0;
}

int clearSurfaceLoadQueue(lua_State* L)
{
    if (CLua& bridge = bridgeOf(L); bridge.engine())
        bridge.engine()->clearSurfaceLoadQueue();
    return 0;
}

int isLoadingSurface(lua_State* L)
{
    CLua& bridge = bridgeOf(L);
    std::optional<std::string> name = toText(L, ARG);
    // Unlike the other calls, a bad name or a missing engine is not logged and simply reads as
    // false.
    push(L, name && bridge.engine() && bridge.engine()->isLoadingSurface(*name));
    return 1;
}

int callShellExecute(lua_State* L)
{
    CLua& bridge = bridgeOf(L);
    std::optional<std::string> file = textField(L, ARG, "file");
    if (!file || !bridge.engine()) {
        bridge.logMessage(LOG_ERROR, "callShellExecuteの引数が不正です");
        return 0;
    }
    const std::string option = textField(L, ARG, "option").value_or("");
    // A number is a flag too: 0 does not block, though Lua takes it for true.
    getField(L, ARG, "block");
    // A boolean is taken as is. For anything else numberField decides, and a missing field counts
    // as 0, which means no blocking.
    const bool block = lua_isboolean(L, -1) ? lua_toboolean(L, -1) != 0 : numberField(L, ARG, "block").value_or(0) != 0;
    lua_pop(L, 1);
    // Both strings are converted to UTF-8 from the engine encoding with replacement characters. If
    // no result comes back, the original bytes are passed on.
    const std::string name = engineToUtf8(*file, processEncodingFallback(), os::CONVERT::REPLACE).value_or(*file);
    const std::string options = engineToUtf8(option, processEncodingFallback(), os::CONVERT::REPLACE).value_or(option);
    (void)bridge.engine()->openDocument(name, options, block);
    return 0;
}

int writeClipboard(lua_State* L)
{
    CLua& bridge = bridgeOf(L);
    std::optional<std::string> text = toText(L, ARG);
    if (!text || !bridge.engine()) {
        bridge.logMessage(LOG_ERROR, "writeClipboardの引数が不正です");
        return 0;
    }
    // Uses the same conversion as callShellExecute, and a clipboard failure is not reported to the
    // script.
    const std::string utf8 = engineToUtf8(*text, processEncodingFallback(), os::CONVERT::REPLACE).value_or(*text);
    (void)bridge.engine()->context().window().setClipboardText(utf8);
    return 0;
}

} // namespace

// bindSurface and bindSurfaceAsync are one template, instantiated with async false and true.
void registerLuaInputApi(lua_State* L, int methods, CLua& bridge)
{
    const luaL_Reg functions[] = {
        { "isPush", isPush },
        { "isDown", isDown },
        { "isDownEdge", isDownEdge },
        { "isUpEdge", isUpEdge },
        { "isDecide", isDecide },
        { "getMousePoint", getMousePoint },
        { "getTouchCount", getTouchCount },
        { "getTouchPoint", getTouchPoint },
        { "setUseMultiTouch", setUseMultiTouch },
        { "setUseTouchHold", setUseTouchHold },
        { "setFlickSensitivity", setFlickSensitivity },
        { "overrideKey", overrideKey },
        { "bindSurface", bindSurface<false> },
        { "bindSurfaceAsync", bindSurface<true> },
        { "unbindSurface", unbindSurface },
        { "clearSurfaceLoadQueue", clearSurfaceLoadQueue },
        { "isLoadingSurface", isLoadingSurface },
        { "callShellExecute", callShellExecute },
        { "writeClipboard", writeClipboard },
    };
    for (const luaL_Reg& entry : functions)
        addMethod(L, methods, bridge, entry.name, entry.func);
}

} // namespace velnora
