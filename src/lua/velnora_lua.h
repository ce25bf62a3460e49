#pragma once
// The Lua bridge `CLua`: one Lua state per engine, the bridge object scripts
// receive, calls into Lua by dotted name, the event handlers, the tag, event
// and log filters, and the API table (lua_api*.cpp).
//
//   velnora_lua.cpp      state, bridge object, call and run, handlers, filters, log output
//   lua_api.cpp          the API: log, files, tags, variables, filters, handlers
//   lua_api_script.cpp   the API: statuses and the script position
//   lua_api_input.cpp    the API: input, touch, surfaces, clipboard, shell
#include "lua/lua_engine.h"
#include "lua/lua_state.h"
#include "tag/services.h"

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace velnora {

class CFileContext;

class CLua final : public IEngineLua {
public:
    using PARAMS = std::map<std::string, std::string>;

    explicit CLua(size_t memoryLimit = CLuaState::DEFAULT_MEMORY_LIMIT);
    ~CLua() override;
    CLua(const CLua&) = delete;
    CLua& operator=(const CLua&) = delete;

    // The engine the API acts on; until then only plain Lua runs. Both must
    // outlive the bridge (or a later attach).
    void attach(ILuaEngine& engine, std::shared_ptr<CFileContext> files);
    // Registers the calllua tag with the attached engine.
    void registerTags();

    // Calls the function at a dotted path with the bridge object and, when
    // `params` is not empty, a table of them. True on failure; the reason is
    // then the last message.
    [[nodiscard]] bool call(const std::string& name, const PARAMS& params);
    // Runs a chunk of Lua text; true on failure (the error is the last message).
    [[nodiscard]] bool run(const std::string& code, const std::string& chunkName = "=Lua");
    const std::string& lastMessage() const { return m_lastMessage; }
    void setLastMessage(std::string text) { m_lastMessage = std::move(text); }
    // The result of the last successful call: its number, 0 when it gave none.
    int32_t lastResult() const { return m_lastResult; }

    lua_State* state() const { return m_state.get(); }
    CLuaState& luaState() { return m_state; }
    ILuaEngine* engine() const { return m_engine; }
    const std::shared_ptr<CFileContext>& files() const { return m_files; }

    // IEngineLua
    std::optional<std::string> runSection(const std::string& code) override;
    std::optional<CLuaResult> tagFilter(const CScriptBlock& block) override;
    std::optional<CLuaResult> eventFilter(const CScriptBlock& block) override;
    std::optional<CLuaResult> logFilter(const std::string& line) override;
    CLuaResult callHandler(const std::string& name) override;
    CLuaResult callFileHandler(const std::string& name, const std::string& file) override;
    std::string runForServer(const std::string& code, const std::string& function) override;
    // How long runForServer's code may run before it fails with an error.
    void setServerTimeLimit(std::chrono::milliseconds limit) { m_serverTimeLimit = limit; }

    // For the API: writes a message to the engine's debug log at `level`
    // with the calling chunk's position (unless `raw`). `utf8` is one of our
    // messages; `text` is script text already in the engine encoding.
    void logMessage(int32_t level, const char* utf8);
    void logText(int32_t level, const std::string& text, bool raw);
    // The filters the API sets: the value at `index` replaces the old one
    // (nil clears it).
    enum FILTER { FILTER_TAG, FILTER_EVENT, FILTER_LOG, FILTER_COUNT };
    void setFilter(FILTER filter, int index);
    // Pushes the bridge object.
    void pushObject();

private:
    // Calls the function below its `arguments` on the stack with the bridge
    // object inserted first; pops them. The result number or the error text.
    CLuaResult protectedCall(int arguments);
    // Walks the dotted path from the globals; pushes the function and
    // returns true, or pushes nothing and returns false.
    bool pushFunction(const std::string& name);
    // After a failed call: frees what a memory error left behind.
    void recover(int status);
    std::string sourcePosition();
    void registerApi();
    static int registerApiProtected(lua_State* L);

    CLuaState m_state;
    ILuaEngine* m_engine = nullptr;
    std::shared_ptr<CFileContext> m_files;
    std::string m_lastMessage;
    int32_t m_lastResult = 0;
    std::chrono::milliseconds m_serverTimeLimit { 3000 };
    int m_object = LUA_NOREF;
    int m_filters[FILTER_COUNT] = { LUA_NOREF, LUA_NOREF, LUA_NOREF };
};

// The API tables register here (lua_api*.cpp); each closure has the bridge
// as its first upvalue.
void registerLuaApi(lua_State* L, int methods, CLua& bridge);
void registerLuaScriptApi(lua_State* L, int methods, CLua& bridge);
void registerLuaInputApi(lua_State* L, int methods, CLua& bridge);

} // namespace velnora
