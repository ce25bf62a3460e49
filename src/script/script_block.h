#pragma once
// One scenario element: a tag, a text run ("print" with "data") or the
// click-wait marker "@". Tag handlers receive copies.
#include "bytes/serializer/serializable.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace velnora {

// Stored names no script can write (they begin with a vertical tab). The
// compiled form and save files keep them, so they stay as they are; a loaded
// block keeps what they say in its kind and jump target instead.
inline constexpr const char* GOTO_BLOCK = "\vgoto";
inline constexpr const char* INDEX_KEY = "\vindex";
inline constexpr const char* EXPANDED_PRINT_BLOCK = "\vprint";

class CScriptBlock : public ISerializable {
public:
    // Keys compare bytewise; iteration order is the log and save order.
    using PARAMS = std::map<std::string, std::string>;
    enum KIND : uint8_t {
        KIND_SCRIPT,        // what a scenario wrote (or a handler made of it)
        KIND_JUMP,          // the preprocessor's unconditional jump
        KIND_EXPANDED_TEXT, // "print" whose text was already expanded: no "$" expansion, no trace
    };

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

    KIND kind() const { return m_kind; }
    void setKind(KIND kind) { m_kind = kind; }
    // Engine-made blocks: the tracer leaves them out.
    bool isInternal() const { return m_kind != KIND_SCRIPT; }
    // The block index a jump continues at (the preprocessor's jumps, and
    // if/elseif/loop when their condition is false); 0 without a target.
    int32_t jumpTarget() const { return m_jumpTarget; }
    // Sets the target and its stored parameter.
    void setJumpTarget(int32_t index);
    // Reads kind and jump target from the stored names; every loader calls it.
    void decodeStoredForm();

    // A missing parameter reads as "".
    const std::string& param(const std::string& key) const;
    bool has(const std::string& key) const { return m_params.count(key) != 0; }
    void set(std::string key, std::string value) { m_params[std::move(key)] = std::move(value); }

    // Typed readings of a parameter; a missing one reads as "".
    // The leading decimal integer as atoi reads it, saturated at 32 bits.
    int32_t intParam(const std::string& key) const;
    // The tags' boolean: anything but exactly "0"; `absent` when missing.
    bool flag(const std::string& key, bool absent = false) const;
    // The leading decimal number as atof reads it; 0 when there is none, and
    // for what no float holds ("inf", "nan", 1e39): every such value ends in one.
    double numberParam(const std::string& key) const { return toNumber(param(key)); }
    static double toNumber(const std::string& text);

    // How a colour's alpha byte is read.
    enum COLOR_FORM : uint8_t {
        COLOR_AS_WRITTEN, // the value as it stands (link colours, colormultiply)
        COLOR_RGB,        // 0xRRGGBB: an alpha byte is dropped (text colours)
        COLOR_ARGB,       // six digits (or "0x" and six) are opaque, anything else 0xAARRGGBB
    };
    // Hexadecimal as strtoul base 16 reads it ("0x" allowed, 0 when none),
    // saturated at 32 bits, then taken in `form`.
    uint32_t colorParam(const std::string& key, COLOR_FORM form) const { return toColor(param(key), form); }
    static uint32_t toColor(const std::string& text, COLOR_FORM form);
    // An event or jump target copied into a handler block: a label without
    // a file means the file it was written in, which may no longer be
    // current when the block runs.
    void completeTargetFile(const std::string& currentFile);

    // The log form: [name key="value" ...], parameters in key order.
    std::string render() const;

    // Line (key 2), name (key 3), parameters (key 1). Blocks of the old form
    // carry a zero text marker (key 4) and their text as the name. Expanded
    // text is stored as before: named "\vprint", its text led by "\v".
    void save(CSerializer& serializer) const override;
    void load(CSerializer& serializer) override;

    bool operator==(const CScriptBlock& other) const
    {
        return m_name == other.m_name && m_params == other.m_params && m_sourceName == other.m_sourceName
            && m_line == other.m_line && m_kind == other.m_kind;
    }

private:
    std::string m_name;
    PARAMS m_params;
    std::string m_sourceName;
    int32_t m_line = 0;
    KIND m_kind = KIND_SCRIPT;
    int32_t m_jumpTarget = 0;
};

} // namespace velnora
