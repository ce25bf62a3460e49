/*
 * Splits an argument text into a key-to-value map and rebuilds such a text from arguments already
 * split apart. CScanner walks the text by position. parseCommandLine uses it to read either an
 * option name with a value or nothing, or a positional value, and inserts each into the map, so a
 * later key overwrites an earlier one.
 */
#include "base/command_line.h"

#include "base/dynamic_variables.h"

namespace velnora {

namespace {

class CScanner {
public:
    explicit CScanner(std::string_view text)
        : m_text(text)
    {
    }

    bool atEnd() const { return m_pos >= m_text.size(); }
    // Precondition: not atEnd(), since the index is not checked.
    char peek() const { return m_text[m_pos]; }
    void skip() { ++m_pos; }

    void skipBlanks()
    {
        while (!atEnd() && peek() == ' ')
            ++m_pos;
    }

    bool atOptionStart() const { return !atEnd() && (peek() == '/' || peek() == '-'); }

    // Reads up to the next space; quotes inside a word are kept as ordinary bytes.
    std::string word()
    {
        const size_t begin = m_pos;
        while (!atEnd() && peek() != ' ')
            ++m_pos;
        return std::string(m_text.substr(begin, m_pos - begin));
    }

    // A quoted value runs to the same quote (or the end when it is never closed).
    std::string value()
    {
        const char quote = peek();
        if (quote != '"' && quote != '\'')
            return word();
        const size_t begin = ++m_pos;
        const size_t close = m_text.find(quote, begin);
        m_pos = close == std::string_view::npos ? m_text.size() : close + 1;
        // For an unclosed quote, close is npos and min takes the rest of the text: an unclosed "a
        // b yields a b.
        return std::string(m_text.substr(begin, std::min(close, m_text.size()) - begin));
    }

private:
    std::string_view m_text;
    size_t m_pos = 0;
};

} // namespace

ARGUMENT_MAP parseCommandLine(std::string_view text)
{
    ARGUMENT_MAP arguments;
    CScanner scan(text);
    int positional = 0;
    scan.skipBlanks();
    while (!scan.atEnd()) {
        std::string key;
        if (scan.atOptionStart()) {
            // Drops the / or -; a lone - followed by a space gives an empty key.
            scan.skip();
            key = scan.word();
            scan.skipBlanks();
            // A following option or the end makes the option a flag: "/w /h 600" gives w = "" and
            // h = "600".
            if (scan.atEnd() || scan.atOptionStart()) {
                arguments.insert_or_assign(std::move(key), std::string());
                continue;
            }
        } else {
            // Only positional words advance the counter: "a /x 1 b" gives 0 = a, x = 1, 1 = b.
            key = std::to_string(positional++);
        }
        arguments.insert_or_assign(std::move(key), scan.value());
        scan.skipBlanks();
    }
    return arguments;
}

std::string joinArguments(const std::vector<std::string>& arguments)
{
    std::string text;
    for (const std::string& argument : arguments) {
        if (!text.empty())
            text += ' ';
        // An empty argument is quoted so the parser still sees a value, and one with a leading
        // quote is wrapped so that its own quote is not taken as the opening one.
        const bool needsQuotes = argument.empty() || argument.find(' ') != std::string::npos ||
                                 argument.front() == '"' || argument.front() == '\'';
        if (!needsQuotes) {
            text += argument;
            continue;
        }
        // Uses double quotes unless the argument already contains one, then single quotes.
        const char quote = argument.find('"') == std::string::npos ? '"' : '\'';
        text += quote;
        text += argument;
        text += quote;
    }
    return text;
}

void storeCommandLine(CDynamicVariables& store, std::string_view text)
{
    store.setMap(SETTING_APPLICATION_ARGUMENTS, parseCommandLine(text));
}

} // namespace velnora
