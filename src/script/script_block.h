#pragma once
// One scenario element: a tag, a text run ("print" with "data") or the
// click-wait marker "@". Tag handlers receive copies.
#include "save/serializer/serializable.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace velnora {

class CScriptBlock : public ISerializable {
public:
    // Keys compare bytewise; iteration order is the log and save order.
    using PARAMS = std::map<std::string, std::string>;

    CScriptBlock() = default;
    CScriptBlock(std::string name, PARAMS params, int32_t line)
        : m_name(std::move(name))
        , m_params(std::move(params))
        , m_line(line)
    {
    }
    ~CScriptBlock() override = default;
    CScriptBlock(const CScriptBlock&) = default;
    CScriptBlock& operator=(const CScriptBlock&) = default;
    CScriptBlock(CScriptBlock&&) noexcept = default;
    CScriptBlock& operator=(CScriptBlock&&) noexcept = default;

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    const PARAMS& params() const { return m_params; }
    PARAMS& params() { return m_params; }
    const std::string& sourceName() const { return m_sourceName; }
    void setSourceName(std::string name) { m_sourceName = std::move(name); }
    int32_t line() const { return m_line; }
    void setLine(int32_t line) { m_line = line; }

    // A missing parameter reads as "".
    const std::string& param(const std::string& key) const;
    bool has(const std::string& key) const { return m_params.count(key) != 0; }
    void set(std::string key, std::string value) { m_params[std::move(key)] = std::move(value); }

    // The log form: [name key="value" ...], parameters in key order.
    std::string render() const;

    // Line (key 2), name (key 3), parameters (key 1). Blocks of the old form
    // carry a zero text marker (key 4) and their text as the name.
    void save(CSerializer& serializer) const override;
    void load(CSerializer& serializer) override;

    bool operator==(const CScriptBlock& other) const
    {
        return m_name == other.m_name && m_params == other.m_params && m_sourceName == other.m_sourceName
            && m_line == other.m_line;
    }

private:
    std::string m_name;
    PARAMS m_params;
    std::string m_sourceName;
    int32_t m_line = 0;
};

} // namespace velnora
