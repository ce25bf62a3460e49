/*
 * Parses INI text into sections of trimmed key/value pairs and answers lookups on them.
 * CIni::parse drops everything from the first NUL, clears the old contents and runs CParser, a
 * byte-driven state machine that writes straight into CIni's section map. The getters then go
 * through find and findSection, which look up by string_view without building a std::string. The
 * encoding's lead bytes make both the parser and the trimming step over a whole multibyte
 * character at once.
 */
#include "base/ini.h"

#include "base/atoi.h"

namespace velnora {

namespace {

// Only these four ASCII bytes count as blanks; other control bytes such as form feed stay in keys
// and values.
bool isBlank(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// Strips blanks at both ends. Trailing ones are found by walking characters
// from the start, so a trail byte is never taken for a blank.
std::string trimmed(std::string_view text, ENCODING encoding)
{
    size_t begin = 0;
    while (begin < text.size() && isBlank(text[begin]))
        ++begin;
    // Starting end at begin makes an all-blank text give an empty string.
    size_t end = begin;
    for (size_t pos = begin; pos < text.size();) {
        const size_t length = charLength(text, pos, encoding);
        pos += length;
        // end moves past each character that is multibyte or non-blank, so for "ab  " it stops at
        // 2 and the two spaces are cut.
        if (length > 1 || !isBlank(text[pos - 1]))
            end = pos;
    }
    return std::string(text.substr(begin, end - begin));
}

// The five-state reader. Every state but COMMENT copies a multibyte character
// whole into the string being built, so its bytes never act as "]", "=", "\"
// or ";".
class CParser {
public:
    CParser(std::string_view text, ENCODING encoding, CIni::SECTIONS& sections)
        : m_text(text), m_encoding(encoding), m_sections(sections)
    {
    }

    void run()
    {
        // The comment state is left out here because its characters are skipped, not copied, so
        // stepComment measures them itself.
        while (m_pos < m_text.size()) {
            int trailing = 0;
            if (m_state != STATE_COMMENT && isLeadByte(byte(), m_encoding, trailing))
                takeMultibyte();
            else
                step();
        }
        // Text that ends without a final newline still gets its last pair and section stored here.
        finish();
    }

private:
    enum STATE { STATE_IDLE, STATE_SECTION, STATE_KEY, STATE_VALUE, STATE_COMMENT };

    uint8_t byte() const { return static_cast<uint8_t>(m_text[m_pos]); }

    // IDLE and COMMENT fall to m_key; takeMultibyte switches IDLE to KEY before asking, and
    // COMMENT never gets here.
    std::string& target()
    {
        switch (m_state) {
        case STATE_SECTION: return m_sectionName;
        case STATE_VALUE: return m_value;
        default: return m_key;
        }
    }

    // Appends the character at m_pos, all its bytes up to the end of the text.
    void appendChar(std::string& to)
    {
        const size_t length = charLength(m_text, m_pos, m_encoding);
        to.append(m_text.substr(m_pos, length));
        m_pos += length;
    }

    void takeMultibyte()
    {
        // A line may begin with a multibyte character, which then starts a key just as a single
        // byte does in stepIdle.
        if (m_state == STATE_IDLE)
            m_state = STATE_KEY;
        appendChar(target());
    }

    // "\" makes the following character literal; at the end of text it is dropped.
    void escape(std::string& to)
    {
        ++m_pos;
        if (m_pos < m_text.size())
            appendChar(to);
    }

    void step()
    {
        switch (m_state) {
        case STATE_IDLE: return stepIdle();
        case STATE_SECTION: return stepSection();
        case STATE_KEY: return stepKey();
        case STATE_VALUE: return stepValue();
        case STATE_COMMENT: return stepComment();
        }
    }

    void stepIdle()
    {
        const char c = m_text[m_pos];
        if (isBlank(c)) {
            ++m_pos;
        } else if (c == ';') {
            ++m_pos;
            m_state = STATE_COMMENT;
        } else if (c == '[') {
            ++m_pos;
            // The pairs gathered so far go under the current name, so the "" section is stored at
            // the first header, or at the end when there is none, even when it holds no pairs.
            storeSection();
            m_sectionName.clear();
            m_state = STATE_SECTION;
        } else {
            // Any other byte starts the key and is kept as it is, so a leading '\' is not an
            // escape and a leading '=' becomes part of the key.
            m_key += c;
            ++m_pos;
            m_state = STATE_KEY;
        }
    }

    void stepSection()
    {
        const char c = m_text[m_pos];
        if (c == '\\')
            return escape(m_sectionName);
        ++m_pos;
        // Only ']' ends a name; newlines are kept in it, so a header without ']' runs on across
        // lines.
        if (c == ']')
            m_state = STATE_IDLE;
        else if (c != '\r')
            m_sectionName += c;
    }

    void stepKey()
    {
        const char c = m_text[m_pos];
        if (c == '\\')
            return escape(m_key);
        ++m_pos;
        // A newline does not end a key: a line with no '=' is joined with the lines after it into
        // one key until an '=' appears.
        if (c == '=')
            m_state = STATE_VALUE;
        else if (c != '\r')
            m_key += c;
    }

    void stepValue()
    {
        const char c = m_text[m_pos++];
        // Values take no escapes and no comments: '\', ';' and '[' are kept, and only a newline
        // ends them.
        if (c == '\n') {
            storePair();
            m_state = STATE_IDLE;
        } else if (c != '\r') {
            m_value += c;
        }
    }

    void stepComment()
    {
        int trailing = 0;
        // Skipping multibyte characters whole means their trail bytes are never compared with
        // '\n'.
        if (isLeadByte(byte(), m_encoding, trailing)) {
            m_pos += charLength(m_text, m_pos, m_encoding);
            return;
        }
        if (m_text[m_pos++] == '\n')
            m_state = STATE_IDLE;
    }

    void storePair()
    {
        // Keys and values are trimmed here, and a repeated key in a section keeps the last value;
        // for "  a = 1 \r\n" the pair is a mapped to 1.
        m_pairs.insert_or_assign(trimmed(m_key, m_encoding), trimmed(m_value, m_encoding));
        m_key.clear();
        m_value.clear();
    }

    // A section met again replaces what its earlier occurrence gathered.
    void storeSection()
    {
        m_sections.insert_or_assign(m_sectionName, std::move(m_pairs));
        // m_pairs is cleared because a moved-from map is left in an unspecified state.
        m_pairs.clear();
    }

    void finish()
    {
        // A last line without '=' still yields a pair, with an empty value.
        if (!m_key.empty())
            storePair();
        storeSection();
    }

    std::string_view m_text;
    ENCODING m_encoding;
    CIni::SECTIONS& m_sections;
    size_t m_pos = 0;
    STATE m_state = STATE_IDLE;
    std::string m_sectionName;
    std::string m_key;
    std::string m_value;
    CIni::SECTION m_pairs;
};

} // namespace

CIni::CIni(ENCODING encoding)
    : m_encoding(encoding)
{
}

void CIni::parse(std::string_view text)
{
    m_sections.clear();
    // find gives npos when there is no NUL, and substr then keeps the whole text.
    CParser(text.substr(0, text.find('\0')), m_encoding, m_sections).run();
}

const std::string* CIni::find(std::string_view section, std::string_view key) const
{
    const SECTION* pairs = findSection(section);
    if (!pairs)
        return nullptr;
    const auto it = pairs->find(key);
    return it == pairs->end() ? nullptr : &it->second;
}

const CIni::SECTION* CIni::findSection(std::string_view section) const
{
    const auto it = m_sections.find(section);
    return it == m_sections.end() ? nullptr : &it->second;
}

std::string CIni::getValue(std::string_view section, std::string_view key) const
{
    const std::string* value = find(section, key);
    return value ? *value : std::string();
}

std::string CIni::getValueOr(std::string_view section, std::string_view key, std::string_view fallback) const
{
    const std::string* value = find(section, key);
    return value ? *value : std::string(fallback);
}

int32_t CIni::getIntOr(std::string_view section, std::string_view key, int32_t fallback) const
{
    const std::string* value = find(section, key);
    return value && !value->empty() ? atoi32(*value) : fallback;
}

bool CIni::getBoolOr(std::string_view section, std::string_view key, bool fallback) const
{
    const std::string* value = find(section, key);
    return value && !value->empty() ? atoi32(*value) != 0 : fallback;
}

} // namespace velnora
