/*
 * Implements CScriptBlock's typed parameter readings, colour and number parsing, the log rendering
 * and the serialized form. Loading reads the line, name and parameters, turns old-form text blocks
 * into "print" blocks, and then calls decodeStoredForm, which moves what the vertical-tab names
 * say into the kind and jump target. Saving reverses the expanded-text encoding, so that
 * decodeStoredForm can read the stored form back.
 */
#include "script/script_block.h"

#include "base/atoi.h"
#include "bytes/serializer/serializer.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace velnora {

const std::string& CScriptBlock::param(const std::string& key) const
{
    // A function-local static outlives the call, so a missing key can still be returned by
    // reference without allocating.
    static const std::string empty;
    auto it = m_params.find(key);
    return it == m_params.end() ? empty : it->second;
}

int32_t CScriptBlock::intParam(const std::string& key) const
{
    return atoi32(param(key));
}

bool CScriptBlock::flag(const std::string& key, bool absent) const
{
    auto it = m_params.find(key);
    // Only the exact text "0" is false, so "", "00" and " 0" all read as true.
    return it == m_params.end() ? absent : it->second != "0";
}

double CScriptBlock::toNumber(const std::string& text)
{
    // strtod reads the leading number and gives 0.0 when there is none. Infinity, NaN and
    // magnitudes beyond float range then become 0.0; for example "1e39" parses to 1e39, which is
    // above FLT_MAX (about 3.4e38), so the result is 0.0.
    const double value = std::strtod(text.c_str(), nullptr);
    return std::isfinite(value) && std::fabs(value) <= std::numeric_limits<float>::max() ? value : 0.0;
}

namespace {

// strtoul base 16 as a 32-bit unsigned long reads it: blanks, a sign, "0x",
// then digits; a magnitude past 32 bits saturates, a minus negates.
uint32_t hexValue(const std::string& text)
{
    size_t pos = 0;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    auto digit = [&](size_t at) {
        return at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at]));
    };
    // The prefix is skipped only when a hex digit follows it. So "0x" alone reads the single digit
    // 0, stops at 'x' and gives 0.
    if (pos + 1 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X') && digit(pos + 2))
        pos += 2;
    uint64_t value = 0;
    for (; digit(pos); ++pos) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[pos])));
        // c is already lower case, so a-f map to 10-15.
        value = value * 16 + static_cast<uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
        // The check runs after every digit, so the 64-bit accumulator never grows past 16 times
        // 2^32 and cannot wrap. The saturated value is returned without the sign being applied;
        // for example "-100000000" gives 0xFFFFFFFF.
        if (value > UINT32_MAX)
            return UINT32_MAX;
    }
    const auto result = static_cast<uint32_t>(value);
    // Negation wraps modulo 2^32, so "-1" gives 0xFFFFFFFF.
    return negative ? 0u - result : result;
}

} // namespace

uint32_t CScriptBlock::toColor(const std::string& text, COLOR_FORM form)
{
    const uint32_t value = hexValue(text);
    switch (form) {
    case COLOR_RGB:
        // For example, "80FF0000" gives 0x00FF0000.
        return value & 0xFFFFFFu;
    case COLOR_ARGB: {
        // Only exactly six characters, or "0x" plus six, are made opaque. "FF0000" gives
        // 0xFFFF0000, while " FF0000" (seven characters) stays 0x00FF0000 and "0000FF00" keeps its
        // zero alpha.
        const bool prefixed = text.size() == 8 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        return text.size() == 6 || prefixed ? value | 0xFF000000u : value;
    }
    case COLOR_AS_WRITTEN:
        break;
    }
    return value;
}

void CScriptBlock::completeTargetFile(const std::string& currentFile)
{
    // An explicit file is kept, and a block without a label is left alone.
    if (!has("file") && has("label"))
        set("file", currentFile);
}

void CScriptBlock::setJumpTarget(int32_t index)
{
    m_jumpTarget = index;
    // The index is mirrored under INDEX_KEY, so save writes it and decodeStoredForm restores
    // m_jumpTarget after a load.
    m_params[INDEX_KEY] = std::to_string(index);
}

void CScriptBlock::decodeStoredForm()
{
    // Stored expanded text has the reserved name and a vertical tab before its data. Both are
    // stripped, so the block reads as an ordinary "print" and only its kind remembers the
    // difference. Data without the leading tab is kept as it is.
    if (m_name == EXPANDED_PRINT_BLOCK) {
        m_name = "print";
        auto it = m_params.find("data");
        if (it != m_params.end() && it->second.starts_with('\v'))
            it->second.erase(0, 1);
        m_kind = KIND_EXPANDED_TEXT;
        return;
    }
    // Only GOTO_BLOCK becomes a jump, but every non-expanded block takes its target from
    // INDEX_KEY, so if, elseif and loop blocks get theirs too. A missing key gives 0.
    m_kind = m_name == GOTO_BLOCK ? KIND_JUMP : KIND_SCRIPT;
    auto it = m_params.find(INDEX_KEY);
    m_jumpTarget = it == m_params.end() ? 0 : atoi32(it->second);
}

std::string CScriptBlock::render() const
{
    // For example, name "wait" with time "100" renders as [wait time="100"], and a block with no
    // parameters renders as [wait].
    std::string out = "[" + m_name;
    for (const auto& [key, value] : m_params) {
        out += ' ';
        out += key;
        out += "=\"";
        out += value;
        out += '"';
    }
    out += ']';
    return out;
}

namespace {
// These numbers are stored with every block in compiled scripts and save files, so renumbering
// them changes what existing data loads as.
constexpr uint32_t KEY_PARAMS = 1;
constexpr uint32_t KEY_LINE = 2;
constexpr uint32_t KEY_NAME = 3;
constexpr uint32_t KEY_TEXT_MARKER = 4;
} // namespace

void CScriptBlock::save(CSerializer& serializer) const
{
    serializer.write(KEY_LINE, m_line);
    if (m_kind == KIND_EXPANDED_TEXT) {
        // A copy is changed so the live block keeps its plain text. When there is no "data",
        // operator[] creates one that holds only the tab.
        PARAMS params = m_params;
        params["data"].insert(0, 1, '\v');
        serializer.write(KEY_NAME, std::string(EXPANDED_PRINT_BLOCK));
        serializer.write(KEY_PARAMS, params);
        return;
    }
    serializer.write(KEY_NAME, m_name);
    serializer.write(KEY_PARAMS, m_params);
}

void CScriptBlock::load(CSerializer& serializer)
{
    serializer.read(KEY_LINE, m_line);
    serializer.read(KEY_NAME, m_name);
    serializer.read(KEY_PARAMS, m_params);
    // The marker defaults to 1, so blocks without key 4 load unchanged. Only an explicit 0 marks
    // the old form, whose name held the text; that text replaces any "data" parameter.
    uint8_t textMarker = 1;
    if (serializer.read(KEY_TEXT_MARKER, textMarker) && textMarker == 0) {
        m_params["data"] = std::move(m_name);
        m_name = "print";
    }
    // This runs last, so the kind and target follow the final name and parameters.
    decodeStoredForm();
}

} // namespace velnora
