/*
 * Registers the engine's system tags. Most handlers only write the engine state that CModes reads
 * each frame, such as the right-click file, the avoid image, the hide layers and the automatic
 * mode settings, or they call the engine's window and mode setters. Handlers that need the host
 * services or the cache of native libraries capture a shared CSystemTags, which lives on only
 * through those captures; the rest capture the engine by reference. The exec tag posts requests
 * and yields one frame so that the next waiting pass serves them.
 */
#include "engine/system_tags.h"

#include "base/encoding.h"
#include "engine/engine_parts.h"
#include "engine/system_tags_channel.h"
#include "engine/velnora.h"
#include "host/console.h"
#include "host/dynamic_library.h"
#include "host/host_window.h"
#include "host/url_opener.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>

namespace velnora {

namespace {

// The same box as the debug reload key's.
constexpr const char* kReloadCaption = "デバッグ";
constexpr const char* kReloadText = "読み込み済みのスクリプトを全て破棄し、\n現在のスクリプトを再読み込みしました。\n"
                                    "スクリプトを編集した場合は、\n実行位置がずれることによって、\n"
                                    "異常な動作になることがあります。";

constexpr int32_t kServerPortMin = 1024;
constexpr int32_t kServerPortMax = 49151;

// e.g. "a,,b" gives a, an empty item and b; "a," ends with an empty item; empty text gives no
// items.
std::vector<std::string> splitList(const std::string& text)
{
    std::vector<std::string> items;
    if (text.empty())
        return items;
    size_t start = 0;
    for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
        items.push_back(text.substr(start, comma - start));
    items.push_back(text.substr(start));
    return items;
}

std::string toUtf8(const std::string& text)
{
    // When conversion fails, the original bytes are used as they stand.
    return engineToUtf8(text, processEncodingFallback(), os::CONVERT::REPLACE).value_or(text);
}

// The module's path under the game folder: never a search of the system's
// library folders. Windows separators become ours.
std::string modulePath(const std::string& folder, std::string name)
{
    for (char& c : name)
        if (c == '\\')
            c = '/';
    // Leading slashes are stripped so that the name always joins under the folder: with an empty
    // folder, \plugins\x.dll gives ./plugins/x.dll.
    while (!name.empty() && name.front() == '/')
        name.erase(0, 1);
    return (folder.empty() ? std::string(".") : folder) + "/" + name;
}

bool endsWithDll(const std::string& name)
{
    // The test ignores case, so X.DLL matches; names shorter than four characters never match.
    if (name.size() < 4)
        return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".dll";
}

class CSystemTags : public std::enable_shared_from_this<CSystemTags> {
public:
    CSystemTags(CVelnora& engine, CSystemHost host)
        : m_engine(engine)
        , m_host(std::move(host))
    {
    }

    void registerAll();

private:
    void debug(const CScriptBlock& block);
    void callNative(const CScriptBlock& block);
    host::IDynamicLibrary* library(const std::string& module);
    void mouse(const CScriptBlock& block);
    void automode(const CScriptBlock& block);
    void exec(const CScriptBlock& block);

    CVelnora& m_engine;
    CSystemHost m_host;
    std::map<std::string, std::unique_ptr<host::IDynamicLibrary>> m_libraries;
};

void CSystemTags::registerAll()
{
    CTagRegistry& tags = m_engine.registry();
    CVelnora& engine = m_engine;
    // Each handler shares the object, so it (and its libraries) lives while any is registered.
    std::shared_ptr<CSystemTags> self = shared_from_this();
    tags.add("debug", [self](CScriptBlock& block, bool) { self->debug(block); });
    // The message puts the running file and the tag's own line before the data text, at the level
    // the tag names.
    tags.add("debugprint", [&engine](CScriptBlock& block, bool) {
        engine.report(block.intParam("level"), "%s(%d): %s", engine.currentFile().c_str(), block.line(),
            block.param("data").c_str());
    });
    tags.add("debugreload", [&engine](CScriptBlock& block, bool) {
        engine.reloadScripts();
        // The box shows unless dialog is set false.
        if (block.flag("dialog", true))
            engine.window().messageBox(
                kReloadCaption, kReloadText, host::MESSAGE_BUTTONS::OK, host::MESSAGE_ICON::NONE);
    });
    tags.add("callnative", [self](CScriptBlock& block, bool) { self->callNative(block); });
    tags.add(
        "caption", [&engine](CScriptBlock& block, bool) { engine.window().setTitle(toUtf8(block.param("data"))); });
    tags.add("openbrowser", [self](CScriptBlock& block, bool) {
        if (self->m_host.urls)
            self->m_host.urls->openUrl(toUtf8(block.param("url")));
    });
    tags.add("mouse", [self](CScriptBlock& block, bool) { self->mouse(block); });
    tags.add("rclick", [&engine](CScriptBlock& block, bool) {
        // allow defaults to true; the routine's file is replaced only when the tag gives one.
        CEngineParts::state(engine).rightClick.allowed = block.flag("allow", true);
        if (block.has("file"))
            CEngineParts::state(engine).rightClick.file = block.param("file");
    });
    tags.add("avoid", [&engine](CScriptBlock& block, bool) {
        CEngineParts::state(engine).avoid.image = block.param("file");
        CEngineParts::state(engine).avoid.windowButton = block.intParam("windowbutton");
    });
    tags.add("automode", [self](CScriptBlock& block, bool) { self->automode(block); });
    tags.add("skip", [&engine](CScriptBlock& block, bool) {
        engine.setSkipEnabled(block.flag("allow", true));
        // Unread skipping is touched only when the tag names it.
        if (block.has("unread"))
            CEngineParts::state(engine).skip.unread = block.flag("unread", true);
    });
    tags.add("hide", [&engine](CScriptBlock& block, bool) {
        CEngineParts::state(engine).hide.allowed = block.flag("allow", true);
        // The hide layers are replaced only when the tag gives a window list.
        if (block.has("window"))
            CEngineParts::state(engine).hide.layers = splitList(block.param("window"));
    });
    tags.add("exec", [self](CScriptBlock& block, bool) { self->exec(block); });
}

void CSystemTags::debug(const CScriptBlock& block)
{
    CEngineLog& log = CEngineParts::log(m_engine);
    if (block.has("mode"))
        log.setMode(block.intParam("mode"));
    if (block.has("level"))
        log.setLevel(block.intParam("level"));
    // Console output is hooked only in console mode and only when the host has a console; the mode
    // and level parameters are each optional.
    if (log.mode() == CEngineLog::MODE_CONSOLE && m_host.console) {
        host::IConsole* console = m_host.console;
        log.setConsole([console](std::string_view utf8) { console->write(utf8); });
    }
    if (log.mode() == CEngineLog::MODE_DEBUGGER && m_host.debugger)
        m_host.debugger->open();
    // The server starts only for a port within the range above and only when the host provides a
    // starter.
    if (block.has("server")) {
        const int32_t port = static_cast<uint16_t>(block.intParam("server"));
        if (port >= kServerPortMin && port <= kServerPortMax && m_host.startServer)
            m_host.startServer(static_cast<uint16_t>(port), block.param("server_root"));
    }
}

host::IDynamicLibrary* CSystemTags::library(const std::string& module)
{
    // Libraries are cached under the name the script gave, not under the resolved path.
    auto found = m_libraries.find(module);
    if (found != m_libraries.end())
        return found->second.get();
    if (!m_host.libraries || module.empty())
        return nullptr;
    const std::string path = modulePath(m_host.gameFolder, module);
    std::unique_ptr<host::IDynamicLibrary> loaded = m_host.libraries->load(path);
    // e.g. when ./plugins/x.dll fails to load, it is tried again as ./plugins/x.so.
    if (!loaded && endsWithDll(path))
        loaded = m_host.libraries->load(path.substr(0, path.size() - 4) + ".so");
    // A failed load is not remembered: the next call tries again.
    if (!loaded)
        return nullptr;
    return (m_libraries[module] = std::move(loaded)).get();
}

void CSystemTags::callNative(const CScriptBlock& block)
{
    using METHOD = const char* (*)(const char*);
    using DELETE = void (*)(const char*);
    // With a result parameter the variable is always written, as an empty string when the module,
    // the method or Delete is missing.
    std::string result;
    if (host::IDynamicLibrary* native = library(block.param("module"))) {
        auto method = reinterpret_cast<METHOD>(native->findFunction(block.param("method")));
        if (method) {
            // The method takes the param text and returns text that the library owns until its
            // Delete releases it.
            const char* text = method(block.param("param").c_str());
            // Without "Delete" the text cannot be released, so it is not taken.
            auto release = reinterpret_cast<DELETE>(native->findFunction("Delete"));
            if (text && release) {
                result = text;
                release(text);
            }
        }
    }
    if (block.has("result"))
        m_engine.variables().setString(block.param("result"), result);
}

void CSystemTags::mouse(const CScriptBlock& block)
{
    host::IHostWindow& window = m_engine.window();
    CCursorState& cursor = CEngineParts::state(m_engine).cursor;
    // The mouse moves only when both left and top are given.
    if (block.has("left") && block.has("top"))
        m_engine.input().setWindowMousePos(
            static_cast<float>(block.intParam("left")), static_cast<float>(block.intParam("top")));
    if (block.has("hide")) {
        const bool hide = block.flag("hide", true);
        window.setCursorVisible(!hide);
        // scriptHidden keeps onMouseMove from showing the cursor again.
        cursor.scriptHidden = hide;
    }
    if (block.has("autohide")) {
        const int32_t timeout = block.intParam("autohide");
        // A zero or negative autohide turns auto-hide off and shows the cursor; e.g. -1 becomes 0.
        cursor.autoHideTimeout = timeout > 0 ? static_cast<uint32_t>(timeout) : 0;
        if (cursor.autoHideTimeout != 0) {
            // 0 means auto-hidden, so a start at time 0 is recorded as 1.
            cursor.lastMovement = m_engine.now() != 0 ? m_engine.now() : 1;
        } else {
            window.setCursorVisible(true);
        }
    }
}

void CSystemTags::automode(const CScriptBlock& block)
{
    CAutoModeState& autoMode = CEngineParts::state(m_engine).autoMode;
    const std::string layer = m_engine.services().messages->currentLayer();
    // The indicator belongs to the current message layer; a tag without layer removes that layer's
    // indicator.
    if (block.has("layer"))
        autoMode.indicators[layer] = block.param("layer");
    else
        autoMode.indicators.erase(layer);
    if (block.has("stopbyclick"))
        autoMode.stopByClick = block.flag("stopbyclick", true);
    if (block.has("stopbystop"))
        autoMode.stopByStop = block.flag("stopbystop", true);
    if (block.has("syncse"))
        autoMode.voices = splitList(block.param("syncse"));
    const bool allowed = block.flag("allow", true);
    // Disallowing stops automatic mode and touch hold at once; allowing does not start automatic
    // mode.
    if (!allowed) {
        m_engine.setAutoMode(false);
        m_engine.touch().setHoldEnabled(false);
    }
    autoMode.allowed = allowed;
}

void CSystemTags::exec(const CScriptBlock& block)
{
    const std::string& command = block.param("command");
    CRequests& requests = CEngineParts::state(m_engine).requests;
    // The three commands only raise a request flag; for rclick, rightClick serves it on a later
    // frame.
    if (command == "rclick" || command == "hide" || command == "backlog") {
        (command == "rclick" ? requests.rclick : command == "hide" ? requests.hide : requests.backlog) = true;
        // Yields for one frame so that the next waiting pass serves the request.
        if (m_engine.status() != STATUS_LOCKED) {
            m_engine.enterStatusDirectly(STATUS_WAITING);
            // A target time of now ends the wait on the next pass; a locked engine keeps its
            // status while the request waits.
            CEngineParts::interpreter(m_engine).caret().targetTime = m_engine.now();
        }
    } else if (command == "automode") {
        // Forced, so it works even where the automode tag disallowed automatic mode.
        m_engine.setAutoMode(block.flag("mode", true), true);
    } else if (command == "skip") {
        // Without a mode parameter, command skip toggles: on when it is off, off when it is on.
        const bool on = block.flag("mode", !CEngineParts::state(m_engine).skip.command);
        m_engine.setCommandSkip(on, true);
    } else if (command == "fullscreen") {
        // Under the software renderer the window stays as it is; the
        // player's own Alt+Enter still toggles it.
        if (m_engine.services().stage->drawsInSoftware())
            return;
        host::IHostWindow& window = m_engine.window();
        // Each call toggles, as minimize does between minimised and restored.
        window.setFullscreen(!window.isFullscreen());
    } else if (command == "minimize") {
        host::IHostWindow& window = m_engine.window();
        if (window.isMinimised())
            window.restore();
        else
            window.minimise();
    }
}

} // namespace

void registerSystemTags(CVelnora& engine, CSystemHost host)
{
    // The shared pointer made here is dropped on return; the handlers that captured self keep the
    // object alive.
    std::make_shared<CSystemTags>(engine, std::move(host))->registerAll();
}

} // namespace velnora
