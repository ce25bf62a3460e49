// The API: the log, files, tags, variables, filters and handler names.
#include "base/encoding.h"
#include "fs/file_context.h"
#include "fs/velnora_pack_file.h"
#include "gfx/image/png.h"
#include "lua/lua_api_support.h"
#include "os/charset.h"
#include "vars/text_functions.h"
#include "vars/var_tag.h"

namespace velnora {

using namespace lua;

namespace {

// Runs another script file in the same Lua state. Every failure is logged at LOG_ERROR and none is
// raised as a Lua error, so the calling script always continues and gets no return values.
int include(lua_State* L)
{
    CLua& bridge = bridgeOf(L);
    std::optional<std::string> name = toText(L, ARG);
    if (!name) {
        bridge.logMessage(LOG_ERROR, "includeの引数が不正です");
        return 0;
    }
    std::optional<std::string> code = readPlainOrGameFile(bridge, *name);
    if (!code) {
        bridge.logMessage(LOG_ERROR, "includeで対象のファイルが見つかりません");
        return 0;
    }
    // The chunk name gets an "@" so the chunk counts as a file chunk, which lets a halt name it
    // either as "@name" or as the bare name. A true result from run means the chunk failed, and
    // its message is then logged with raw set to false.
    if (bridge.run(*code, "@" + *name))
        bridge.logText(LOG_ERROR, bridge.lastMessage(), false);
    return 0;
}

int debugLog(lua_State* L)
{
    CLua& bridge = bridgeOf(L);
    // A plain text argument is logged at level 0 and not raw. Anything else must be a table with a
    // text `data` field, plus an optional `level` and `raw`.
    if (std::optional<std::string> text = toText(L, ARG)) {
        bridge.logText(0, *text, false);
        return 0;
    }
    std::optional<std::string> data = textField(L, ARG, "data");
    if (!data) {
        bridge.logMessage(LOG_ERROR, "debugの引数が不正です");
        return 0;
    }
    // A missing `level` becomes 0, and a fractional level is truncated by the cast, so 2.9 logs at
    // level 2.
    const int32_t level = static_cast<int32_t>(numberField(L, ARG, "level").value_or(0));
    getField(L, ARG, "raw");
    // Lua truthiness decides `raw`, so any value but nil and false, including 0, turns raw on.
    const bool raw = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    bridge.logText(level, *data, raw);
    return 0;
}

int setHttpResponse(lua_State* L)
{
    CLua& bridge = bridgeOf(L);
    if (std::optional<std::string> text = toText(L, ARG))
        bridge.setLastMessage(std::move(*text));
    else
        bridge.logMessage(LOG_ERROR, "setHttpResponseの引数が不正です");
    return 0;
}

int now(lua_State* L)
{
    CLua& bridge = bridgeOf(L);
    // The system timer, not the frame time: a loop waiting on it must end.
    const uint32_t time = bridge.engine() ? bridge.engine()->timerTime() : 0;
    // The top bit is masked off so the value stays non-negative as an int32_t. A timer of
    // 0x80000005 reads as 5, so a script comparing times sees a jump back once the timer passes
    // that bit.
    push(L, static_cast<int32_t>(time & 0x7fffffffu));
    return 1;
}

int random(lua_State* L)
{
    CLua& bridge = bridgeOf(L);
    // Without an engine nothing is pushed, and the Lua caller gets nil.
    if (!bridge.engine())
        return 0;
    push(L, drawRandom(bridge.engine()->context().random()));
    return 1;
}

// As the var tag's convert_encoding: `from` defaults to what the text looks
// like, and text that does not convert stays as it is.
int convertEncoding(lua_State* L)
{
    CLua& bridge = bridgeOf(L);
    std::optional<std::string> source = textField(L, ARG, "source");
    std::optional<std::string> toName = textField(L, ARG, "to");
    std::optional<TEXT_ENCODING> to = toName ? encodingByName(*toName) : std::nullopt;
    if (!source || !to) {
        bridge.logMessage(LOG_ERROR, "convertEncodingの引数が不正です");
        return 0;
    }
    const std::optional<std::string> fromName = textField(L, ARG, "from");
    // An unknown `from` name falls back to detection just like a missing one, whereas an unknown
    // `to` name has already been rejected above.
    const TEXT_ENCODING from
        = (fromName ? encodingByName(*fromName) : std::nullopt).value_or(detectEncoding(*source));
    // Encodings that share a code page skip conversion, and a failed conversion pushes the source
    // unchanged instead of failing the call.
    std::optional<std::string> converted = codePageOf(from) == codePageOf(*to)
        ? source
        : os::convert(*source, codePageOf(from), codePageOf(*to));
    push(L, converted.value_or(*source));
    return 1;
}

int file(lua_State* L)
{
    CLua& bridge = bridgeOf(L);
    std::optional<std::string> name = toText(L, ARG);
    if (!name) {
        bridge.logMessage(LOG_ERROR, "fileの引数が不正です");
        return 0;
    }
    std::optional<std::string> bytes = readGameFile(bridge, *name);
    if (!bytes) {
        bridge.logMessage(LOG_ERROR, "指定されたファイルが見つかりません");
        return 0;
    }
    push(L, *bytes);
    return 1;
}

int isFileExists(lua_State* L)
{
    CLua& bridge = bridgeOf(L);
    std::optional<std::string> name = toText(L, ARG);
    if (!name) {
        bridge.logMessage(LOG_ERROR, "isFileExistsの引数が不正です");
        return 0;
    }
    bool exists = false;
    if (bridge.files()) {
        CVelnoraPackFile probe(bridge.files());
        // open reports success with a false result, so the file exists exactly when open returns
        // false, and only then is it closed. Without a file context the answer is false.
        exists = !probe.open(*name);
        if (exists)
            (void)probe.close();
    }
    push(L, exists);
    return 1;
}

// {alias = ..., folder = ...} or {alias, folder}.
int setMagicPath(lua_State* L)
{
    CLua& bridge = bridgeOf(L);
    std::optional<std::string> alias = textField(L, ARG, "alias");
    std::optional<std::string> folder = textField(L, ARG, "folder");
    // The positional form is tried only when neither named field is present. A table with just
    // `alias` set takes the named path, leaves `folder` empty and is rejected below.
    if (lua_type(L, ARG) == LUA_TTABLE && !alias && !folder) {
        lua_rawgeti(L, ARG, 1);
        alias = toText(L, -1);
        lua_rawgeti(L, ARG, 2);
        folder = toText(L, -1);
        lua_pop(L, 2);
    }
    if (!alias || !folder || !bridge.files()) {
        bridge.logMessage(LOG_ERROR, "setMagicPathの引数が不正です");
        return 0;
    }
    bridge.files()->setMagicPath(*alias, *folder);
    return 0;
}

int tag(lua_State* L)
{
    CLua& bridge = bridgeOf(L);
    std::optional<CScriptBlock> block = tagArgument(L, ARG, bridge);
    if (!block || !bridge.engine()) {
        bridge.logMessage(LOG_ERROR, "tagの引数が不正です");
        return 0;
    }
    // tag hands the block straight to dispatch, while enqueueTag below passes it to enqueue. Both
    // parse the argument through tagArgument and share its checks.
    bridge.engine()->dispatch(*block);
    return 0;
}

int enqueueTag(lua_State* L)
{
    CLua& bridge = bridgeOf(L);
    std::optional<CScriptBlock> block = tagArgument(L, ARG, bridge);
    if (!block || !bridge.engine()) {
        bridge.logMessage(LOG_ERROR, "tagの引数が不正です");
        return 0;
    }
    bridge.engine()->enqueue(std::move(*block));
    return 0;
}

int var(lua_State* L)
{
    CLua& bridge = bridgeOf(L);
    std::optional<std::string> expression = toText(L, ARG);
    if (!expression || !bridge.engine()) {
        bridge.logMessage(LOG_ERROR, "varの引数が不正です");
        return 0;
    }
    // The expression is evaluated by the engine's variable store, and its result is pushed as is.
    push(L, bridge.engine()->context().variables().compute(*expression));
    return 1;
}

// Nil removes the filter; otherwise the value must be of `type`.
int setFilter(lua_State* L, CLua::FILTER filter, int type, const char* message)
{
    CLua& bridge = bridgeOf(L);
    // Nil passes the type test, so setTagFilter(nil) reaches setFilter and removes the tag filter.
    // Calling setTagFilter with a function is logged and leaves the filter unchanged.
    if (lua_type(L, ARG) != type && !lua_isnil(L, ARG)) {
        bridge.logMessage(LOG_ERROR, message);
        return 0;
    }
    bridge.setFilter(filter, ARG);
    return 0;
}

int setTagFilter(lua_State* L)
{
    return setFilter(L, CLua::FILTER_TAG, LUA_TTABLE, "setTagFilterの引数が不正です");
}

int setEventFilter(lua_State* L)
{
    return setFilter(L, CLua::FILTER_EVENT, LUA_TFUNCTION, "setEventFilterの引数が不正です");
}

int setLogFilter(lua_State* L)
{
    return setFilter(L, CLua::FILTER_LOG, LUA_TFUNCTION, "setLogFilterの引数が不正です");
}

int setEventHandler(lua_State* L)
{
    CLua& bridge = bridgeOf(L);
    if (lua_type(L, ARG) != LUA_TTABLE || !bridge.engine()) {
        bridge.logMessage(LOG_ERROR, "setEventHandlerの引数が不正です");
        return 0;
    }
    // Each string field of the table names a handler function. The key onClickWait is stored under
    // onClickWaitIn, and a key for which handlerName returns null is skipped without a message.
    for (auto& [key, function] : stringFields(L, ARG)) {
        if (std::string* name = bridge.engine()->handlerName(key == "onClickWait" ? "onClickWaitIn" : key))
            *name = function;
    }
    return 0;
}

int restoreFontCache(lua_State* L)
{
    CLua& bridge = bridgeOf(L);
    std::optional<std::string> name = toText(L, ARG);
    if (!name || !bridge.engine()) {
        bridge.logMessage(LOG_ERROR, "loadFontCacheの引数が不正です");
        return 0;
    }
    // A cache that is missing or unreadable leaves the glyphs as they were.
    (void)bridge.engine()->loadFontCache(*name);
    return 0;
}

int loadPngComments(lua_State* L)
{
    CLua& bridge = bridgeOf(L);
    std::optional<std::string> name = toText(L, ARG);
    if (!name || !bridge.files()) {
        bridge.logMessage(LOG_ERROR, "loadPngCommentsの引数が不正です");
        return 0;
    }
    CVelnoraPackFile file(bridge.files());
    // As with isFileExists, a true open result is a failure. The file is closed before the read
    // result is checked, so both the success and failure paths release it.
    if (file.open(*name)) {
        bridge.logMessage(LOG_ERROR, "loadPngCommentsで対象のファイルが見つかりません");
        return 0;
    }
    CPng png;
    CPng::Comments comments;
    const bool failed = png.readComments(file, comments);
    (void)file.close();
    if (failed) {
        bridge.logMessage(LOG_ERROR, "loadPngCommentsで対象のファイルからコメントを読み込めません");
        return 0;
    }
    push(L, comments);
    return 1;
}

int dumpMemoryStatus(lua_State* L)
{
    // Always logs an error and returns no values.
    bridgeOf(L).logMessage(LOG_ERROR, "dumpMemoryStatusはVitaのみをサポートします");
    return 0;
}

} // namespace

// Passes each function in the table, with its Lua name and `bridge`, to addMethod for the methods
// table at stack index `methods`. The range-for needs no terminating null entry.
void registerLuaApi(lua_State* L, int methods, CLua& bridge)
{
    const luaL_Reg functions[] = {
        { "include", include },
        { "debug", debugLog },
        { "setHttpResponse", setHttpResponse },
        { "now", now },
        { "random", random },
        { "convertEncoding", convertEncoding },
        { "file", file },
        { "isFileExists", isFileExists },
        { "setMagicPath", setMagicPath },
        { "tag", tag },
        { "enqueueTag", enqueueTag },
        { "var", var },
        { "setTagFilter", setTagFilter },
        { "setEventFilter", setEventFilter },
        { "setLogFilter", setLogFilter },
        { "setEventHandler", setEventHandler },
        { "restoreFontCache", restoreFontCache },
        { "loadPngComments", loadPngComments },
        { "dumpMemoryStatus", dumpMemoryStatus },
    };
    for (const luaL_Reg& entry : functions)
        addMethod(L, methods, bridge, entry.name, entry.func);
}

} // namespace velnora
