/*
 * Layers local scopes and save/load over the CVariables store. Reads look in the innermost pushed
 * scope first, then in this store. Writes always go to this store and only happen when the value
 * changes, flagging changes to global names. Scopes are an owned stack of nested
 * CVelnoraVariables. save writes the game variables and then each scope recursively; load rebuilds
 * them up to a fixed depth.
 */
#include "vars/velnora_variables.h"

#include "bytes/serializer/serializer.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velnora {

CVelnoraVariables::CVelnoraVariables(ENCODING encoding) : CCompute(encoding) {}

CVelnoraVariables::~CVelnoraVariables() = default;

const CVariant* CVelnoraVariables::find(std::string_view name) const
{
    // Only the innermost scope is consulted; outer scopes are skipped.
    if (!m_scopes.empty()) {
        if (const CVariant* local = m_scopes.back()->CVariables::find(name))
            return local;
    }
    return CVariables::find(name);
}

int32_t CVelnoraVariables::getInt(std::string_view name) const
{
    const CVariant* value = find(name);
    // Missing names read as 0 here and as an empty string in getString.
    return value ? value->getInt() : 0;
}

std::string CVelnoraVariables::getString(std::string_view name) const
{
    const CVariant* value = find(name);
    return value ? value->getString() : std::string();
}

void CVelnoraVariables::markGlobal(std::string_view name)
{
    if (isGlobalName(name))
        m_globalsChanged = true;
}

void CVelnoraVariables::setInt(std::string_view name, int32_t value)
{
    // Compares against this store only, not the scope. An unchanged value returns early, so
    // m_globalsChanged marks only real changes.
    const CVariant* current = CVariables::find(name);
    if (current && current->equalsInt(value))
        return;
    markGlobal(name);
    CVariables::setInt(name, value);
}

void CVelnoraVariables::setString(std::string_view name, std::string_view text)
{
    const CVariant* current = CVariables::find(name);
    if (current && current->getString() == text)
        return;
    markGlobal(name);
    CVariables::setString(name, text);
}

void CVelnoraVariables::erase(std::string_view name)
{
    // An empty name erases everything except system names, globals included.
    if (name.empty())
        eraseIf([](std::string_view key) { return !isSystemName(key); });
    else
        CVariables::erase(name);
}

void CVelnoraVariables::clearGameVariables()
{
    // Keeps global and system names, dropping only per-game data.
    eraseIf([](std::string_view key) { return !isGlobalName(key) && !isSystemName(key); });
}

void CVelnoraVariables::pushScope()
{
    m_scopes.push_back(std::make_unique<CVelnoraVariables>(encoding()));
}

void CVelnoraVariables::popScope()
{
    if (!m_scopes.empty())
        m_scopes.pop_back();
}

CVelnoraVariables* CVelnoraVariables::currentScope() const
{
    return m_scopes.empty() ? nullptr : m_scopes.back().get();
}

void CVelnoraVariables::save(CSerializer& serializer) const
{
    serializer.write(KEY_QUOTES, quotes());
    // The form of a map from name to text, sorted by name, written straight
    // from the store: a save snapshot is taken on the frame, and copying
    // thousands of strings into a map was most of its cost.
    std::vector<std::pair<std::string_view, const CVariant*>> game;
    // Global, system and temporary names are skipped. The stored pointers refer into map() and
    // stay valid because nothing writes during save.
    game.reserve(map().size());
    for (const auto& [name, value] : map())
        if (!isGlobalName(name) && !isSystemName(name) && !isTemporaryName(name))
            game.emplace_back(name, &value);
    // Sorting by name gives the order of a std::map, so load can read the same data back as
    // map<string, string>.
    std::sort(game.begin(), game.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    serializer.key(KEY_VARIABLES);
    serializer.write(0, static_cast<uint32_t>(game.size()));
    for (const auto& [name, value] : game) {
        serializer.write(0, name);
        // Every value is saved as text, so ints come back as strings through setString.
        serializer.write(0, value->getString());
    }
    serializer.write(KEY_SCOPES, static_cast<uint32_t>(m_scopes.size()));
    for (const auto& scope : m_scopes)
        serializer.write(0, *scope);
}

void CVelnoraVariables::load(CSerializer& serializer)
{
    loadAt(serializer, 0);
}

void CVelnoraVariables::loadAt(CSerializer& serializer, int depth)
{
    // Clears first, so game variables absent from the save do not survive the load.
    clearGameVariables();
    std::set<char> quoteSet;
    if (serializer.read(KEY_QUOTES, quoteSet))
        setQuotes(quoteSet);
    std::map<std::string, std::string> game;
    if (serializer.read(KEY_VARIABLES, game))
        for (const auto& [name, text] : game)
            setString(name, text);
    // Scopes are dropped even when the data holds no scope count.
    m_scopes.clear();
    uint32_t count = 0;
    // Stops at kMaxLoadDepth to bound recursion on deeply nested scope data.
    if (depth >= kMaxLoadDepth || !serializer.read(KEY_SCOPES, count))
        return;
    for (uint32_t i = 0; i < count; ++i) {
        auto scope = std::make_unique<CVelnoraVariables>(encoding());
        // The loop stops at the first missing object and keeps the scopes already loaded.
        if (!serializer.beginObject(0))
            break; // fewer objects than the count claims
        scope->loadAt(serializer, depth + 1);
        serializer.endObject();
        m_scopes.push_back(std::move(scope));
    }
}

} // namespace velnora
