#pragma once
// The engine's variable store: name spaces chosen by prefix ("s." system,
// "g." global, "t." temporary, anything else a game variable), a stack of
// local scopes for calls and macros, and its own saving.
#include "bytes/serializer/serializable.h"
#include "vars/expr/compute.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>

namespace velnora {

class CVelnoraVariables : public CCompute, public ISerializable {
public:
    explicit CVelnoraVariables(ENCODING encoding);
    ~CVelnoraVariables() override;

    // Reads see the current local scope first (never outer scopes); writes
    // always go to the main map.
    const CVariant* find(std::string_view name) const override;
    int32_t getInt(std::string_view name) const override;
    std::string getString(std::string_view name) const override;
    void setInt(std::string_view name, int32_t value) override;
    void setString(std::string_view name, std::string_view text) override;
    // The empty name keeps the "s." variables.
    void erase(std::string_view name) override;
    // Removes everything but the "g." and "s." variables.
    virtual void clearGameVariables();

    void pushScope();
    void popScope();
    CVelnoraVariables* currentScope() const;
    size_t scopeDepth() const { return m_scopes.size(); }

    bool globalsChanged() const { return m_globalsChanged; }
    void clearGlobalsChanged() { m_globalsChanged = false; }

    // Quote set, game variables as text (not "g.", "s." or "t."), local scopes.
    void save(CSerializer& serializer) const override;
    // Clears the game variables first; every loaded value is text.
    void load(CSerializer& serializer) override;

    // Scopes nested deeper than this in save data are not read (only a
    // forged file has scopes inside scopes).
    static constexpr int kMaxLoadDepth = 4;

private:
    enum KEY : uint32_t { KEY_QUOTES = 1, KEY_VARIABLES = 2, KEY_SCOPES = 3 };

    void loadAt(CSerializer& serializer, int depth);
    void markGlobal(std::string_view name);

    std::deque<std::unique_ptr<CVelnoraVariables>> m_scopes;
    bool m_globalsChanged = false;
};

// True for names in the "g." name space, and so on.
inline bool isGlobalName(std::string_view name) { return startsWith(name, "g."); }
inline bool isSystemName(std::string_view name) { return startsWith(name, "s."); }
inline bool isTemporaryName(std::string_view name) { return startsWith(name, "t."); }

} // namespace velnora
