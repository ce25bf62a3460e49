#pragma once
// CIni: sections of key=value lines (system.ini, tag.ini, font settings).
#include "base/encoding.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace velnora {

class CIni {
public:
    // Names and values are byte strings compared bytewise, case-sensitively.
    using SECTION = std::map<std::string, std::string, std::less<>>;
    using SECTIONS = std::map<std::string, SECTION, std::less<>>;

    // The encoding kind decides which bytes begin multibyte characters.
    explicit CIni(ENCODING encoding);

    // Replaces all contents by the sections found in `text`. The text ends at
    // its first NUL byte, if any. Keys before the first section header belong
    // to the section named "".
    void parse(std::string_view text);

    // The value, or "" when the section or the key is missing.
    std::string getValue(std::string_view section, std::string_view key) const;
    // The value when section and key exist (even when empty), else `fallback`.
    std::string getValueOr(std::string_view section, std::string_view key, std::string_view fallback) const;
    // When the value is non-empty, its leading integer read as atoi does (0 for
    // "abc"), else `fallback`.
    int32_t getIntOr(std::string_view section, std::string_view key, int32_t fallback) const;
    // When the value is non-empty, whether atoi reads it as non-zero ("true"
    // is false, "2" is true), else `fallback`.
    bool getBoolOr(std::string_view section, std::string_view key, bool fallback) const;

    // The whole section, or nullptr when it does not exist.
    const SECTION* findSection(std::string_view section) const;
    const SECTIONS& sections() const { return m_sections; }
    ENCODING encoding() const { return m_encoding; }

private:
    const std::string* find(std::string_view section, std::string_view key) const;

    ENCODING m_encoding;
    SECTIONS m_sections;
};

} // namespace velnora
