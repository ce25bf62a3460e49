/*
 * Turns scenario files into cached CScriptData. load resolves the name, with or without ".iet",
 * reads its bytes through the opener, and either takes the precompiled form or parses the text
 * with the tag table. It then runs and blanks each Lua section, stores the script under the
 * resolved name, and finally passes the parser messages, prefixed with that name, to the reporter.
 */
#include "script/script_cache.h"

#include "fs/file_context.h"

#include "script/compiled_script.h"
#include "script/game_files.h"

namespace velnora {

CScriptData parseScript(std::string_view bytes, ENCODING encoding, CVelnoraParser::TAG_TABLE tags)
{
    // The signature is checked first, so tags go unused for precompiled input.
    if (isCompiledScript(bytes))
        return readCompiledScript(bytes, encoding);
    CVelnoraParser parser(encoding, std::move(tags));
    parser.parseText(bytes.data(), bytes.data() + bytes.size());
    return parser.take();
}

CScriptCache::CScriptCache(std::shared_ptr<CFileContext> files)
    : m_open([files](const std::string& name) { return readGameFile(files, name); })
    , m_tagTables([files] { return loadTagTable(files, files->encoding()); })
    , m_encoding(files->encoding())
{
}

CScriptCache::CScriptCache(OPENER opener, ENCODING encoding, TAG_TABLE_SOURCE tagTables)
    : m_open(std::move(opener))
    , m_tagTables(std::move(tagTables))
    , m_encoding(encoding)
{
}

const CScriptData* CScriptCache::find(const std::string& name) const
{
    auto it = m_scripts.find(name);
    return it == m_scripts.end() ? nullptr : &it->second;
}

bool CScriptCache::load(std::string& name)
{
    // A cached script returns success without being read again. When only the ".iet" form is
    // cached, the caller's name is rewritten to it, so load("a") after "a.iet" was cached sets
    // name to "a.iet".
    if (m_scripts.count(name))
        return false;
    const std::string extended = name + ".iet";
    if (m_scripts.count(extended)) {
        name = extended;
        return false;
    }
    // The bare name is tried before the extended one, and only the failure of both returns true.
    std::optional<std::string> bytes = m_open(name);
    if (!bytes) {
        bytes = m_open(extended);
        if (!bytes)
            return true;
        name = extended;
    }
    // tag.ini is read only for text that is parsed.
    CScriptData script = isCompiledScript(*bytes)
        ? readCompiledScript(*bytes, m_encoding)
        : parseScript(*bytes, m_encoding, m_tagTables ? m_tagTables() : CVelnoraParser::TAG_TABLE());
    // Lua runs before the script is stored, so each section executes once per load and the cached
    // block keeps an empty "script".
    runLua(name, script);
    // The messages are taken out first, so the cached copy holds none.
    std::vector<std::string> messages = std::move(script.messages);
    script.messages.clear();
    m_scripts[name] = std::move(script);
    // Without a reporter the messages are dropped. Each message is prefixed with the key the
    // script is cached under.
    if (m_report)
        for (const auto& message : messages)
            m_report(name + message);
    return false;
}

void CScriptCache::runLua(const std::string& name, CScriptData& script)
{
    for (auto& block : script.blocks) {
        if (block.name() != "lua" || !block.has("script"))
            continue;
        if (m_lua) {
            // A failure is reported as, for example, "a.iet(12): [Lua] text". Without a runner the
            // script is still blanked.
            if (auto error = m_lua(block.param("script")); error && m_report)
                m_report(name + "(" + std::to_string(block.line()) + "): [Lua] " + *error);
        }
        block.set("script", "");
    }
}

} // namespace velnora
