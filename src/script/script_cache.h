#pragma once
// The interpreter's script cache: scenario name -> parsed blocks and labels.
// Loading opens the name, or the name with ".iet", reads the precompiled
// form or parses the text, runs the Lua sections once and reports the
// parser messages.
#include "script/velnora_parser.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velnora {

// Parses a whole file's bytes: the precompiled form when it carries the
// signature, scenario text otherwise (which ends at its first NUL byte).
CScriptData parseScript(std::string_view bytes, ENCODING encoding, CVelnoraParser::TAG_TABLE tags = {});

class CFileContext;

class CScriptCache {
public:
    // Reads a whole game file; nullopt when it cannot be opened.
    using OPENER = std::function<std::optional<std::string>(const std::string& name)>;
    // Runs a Lua section; returns the error text when it fails.
    using LUA_RUNNER = std::function<std::optional<std::string>(const std::string& script)>;
    // Receives an error-level log line.
    using REPORTER = std::function<void(const std::string& line)>;
    // Gives the tag.ini table for a new parser (empty when there is none).
    using TAG_TABLE_SOURCE = std::function<CVelnoraParser::TAG_TABLE()>;

    // Game files and tag.ini come through the file layer, in the game's file
    // context `files`.
    explicit CScriptCache(std::shared_ptr<CFileContext> files);
    CScriptCache(OPENER opener, ENCODING encoding, TAG_TABLE_SOURCE tagTables = {});

    void setLuaRunner(LUA_RUNNER runner) { m_lua = std::move(runner); }
    void setReporter(REPORTER reporter) { m_report = std::move(reporter); }

    // Makes `name` available; true when neither it nor name + ".iet" can be
    // opened. On success `name` is the name the script is cached under.
    [[nodiscard]] bool load(std::string& name);
    // The cached script, or nullptr.
    const CScriptData* find(const std::string& name) const;
    void clear() { m_scripts.clear(); }

private:
    void runLua(const std::string& name, CScriptData& script);

    OPENER m_open;
    LUA_RUNNER m_lua;
    REPORTER m_report;
    TAG_TABLE_SOURCE m_tagTables;
    ENCODING m_encoding;
    std::unordered_map<std::string, CScriptData> m_scripts;
};

} // namespace velnora
