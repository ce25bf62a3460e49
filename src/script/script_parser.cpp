/*
 * Tokenizes scenario bytes into hook calls. parse sends each position to a marker, bracketed tag,
 * line command, bare line tag, empty line or text run; all readers share one cursor (m_pos, m_end)
 * and the line and line-start counters that consume keeps. The byte sets built by refreshStops let
 * the scanning loops pass plain spans in one step, and m_trailing steps over multibyte characters
 * whole. setText must come before parse. parseInserted swaps the cursor to parse nested text, then
 * restores it.
 */
#include "script/script_parser.h"

#include <climits>
#include <cstring>

namespace velnora {

namespace {

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

CScriptParser::CScriptParser(ENCODING encoding)
{
    // Builds the lead-byte table so character lengths work before any text is set.
    setEncoding(encoding);
}

CScriptParser::~CScriptParser() = default;

void CScriptParser::setText(const char* start, const char* end)
{
    m_start = start;
    m_pos = start;
    m_end = end;
    m_line = 1;
    // m_lineStart is nonzero while only blanks and line feeds have been seen since the last other
    // byte, that is, at a line start.
    m_lineStart = 1;
    // This is the parseInserted budget: eight times the text size plus 65536 bytes. A 1000-byte
    // text allows 73536 inserted bytes in total.
    m_insertBudget = static_cast<size_t>(end - start) * 8 + (size_t(1) << 16);
    refreshStops();
}

// The sets read m_escape, m_markers and m_closers, so changes to those after setText or
// setComments take effect in the fast loops only after one of these runs again.
void CScriptParser::refreshStops()
{
    m_special.clear();
    m_textStops.clear();
    // The escape is special so that the loops stop at it and can drop it.
    for (char c : {'\0', '\t', '\r', '\n', m_escape})
        m_special.add(c);
    for (int byte = 0; byte < 0x100; ++byte) {
        const char c = static_cast<char>(byte);
        if (m_commentStarts.contains(c))
            m_special.add(c);
        if (m_markers.contains(c) || m_closers[static_cast<uint8_t>(byte)] != 0)
            m_textStops.add(c);
    }
}

const char* CScriptParser::plainEnd(const CCharSet& stops, const char*& last) const
{
    const char* p = m_pos;
    while (p < m_end) {
        // Bytes from 0x80 up never stop a span. The whole character is stepped over, so a trail
        // byte that equals an ASCII stop cannot end the span.
        if (static_cast<uint8_t>(*p) >= 0x80) {
            last = p;
            p += charLengthAt(p);
        } else if (!m_special.contains(*p) && !stops.contains(*p)) {
            last = p++;
        } else {
            break;
        }
    }
    return p;
}

ENCODING CScriptParser::encoding() const
{
    return m_encoding;
}

void CScriptParser::setEncoding(ENCODING encoding)
{
    m_encoding = encoding;
    for (int byte = 0; byte < 0x100; ++byte) {
        int trailing = 0;
        m_trailing[static_cast<size_t>(byte)]
            = isLeadByte(static_cast<uint8_t>(byte), encoding, trailing) ? static_cast<uint8_t>(trailing) : 0;
    }
}

void CScriptParser::setComments(std::vector<std::string> lineComments,
                                std::vector<std::pair<std::string, std::string>> blockComments)
{
    m_lineComments = std::move(lineComments);
    m_blockComments = std::move(blockComments);
    m_commentStarts.clear();
    for (const auto& opener : m_lineComments)
        if (!opener.empty())
            m_commentStarts.add(opener[0]);
    for (const auto& pair : m_blockComments)
        if (!pair.first.empty())
            m_commentStarts.add(pair.first[0]);
    refreshStops();
}

void CScriptParser::parse()
{
    // current() gives '\0' at m_end as well, so the loop ends at the end of the text or at its
    // first NUL.
    while (current() != '\0') {
        // Only tabs, carriage returns and comments are skipped here; spaces reach textRun as text.
        skipBlanks(false, false);
        char c = current();
        if (c == '\0')
            break;
        if (m_markers.contains(c)) {
            markerFound(c);
            // The hook runs while m_pos still points at the marker.
            consume();
        } else if (m_closers[static_cast<uint8_t>(c)] != 0) {
            consume();
            tag(c);
        } else if (c == '\n') {
            // A line feed at a line start means nothing but blanks came since the previous one, so
            // it counts as an empty line. A line feed after a tag does not, because consuming the
            // closer cleared m_lineStart.
            if (m_lineStart != 0)
                emptyLine();
            consume();
        } else if (m_lineStart != 0 && c != m_escape && m_lineCommands.contains(c)) {
            consume();
            lineCommand(c);
        } else if (m_lineStart != 0 && c != m_escape && m_lineTag != 0 && (isAsciiLetter(c) || c == '&')) {
            lineCommand(0);
        } else {
            textRun();
        }
    }
}

// The default hooks do nothing; a derived parser overrides the ones it needs.
void CScriptParser::markerFound(char) { }
void CScriptParser::lineCommandDone(char, const std::string&, const ARGS&) { }
void CScriptParser::tagDone(char, char, const std::string&, CScriptBlock::PARAMS) { }
void CScriptParser::textLineStart() { }
void CScriptParser::textDone(std::string) { }
void CScriptParser::lineEnd(const std::string&) { }
void CScriptParser::emptyLine() { }

void CScriptParser::lineCommand(char prefix)
{
    static const CCharSet nameDelims{' ', '\n'};
    static const CCharSet argDelims{',', '\r', '\n'};
    std::string name = readToken(nameDelims);
    ARGS args;
    const int32_t line = m_line;
    if (current() != '\n') {
        skipBlanks(true, false);
        // Only blanks or a comment left: no arguments, so that CRLF lines
        // and trailing comments do not invent an empty one.
        if (current() != '\n' && current() != '\0') {
            for (;;) {
                // Arguments are not trimmed, so "x, y" gives "x" and " y".
                args.push_back(readUntil(argDelims));
                char c = current();
                if (c == ',') {
                    consume();
                    continue;
                }
                // After a carriage return the line feed is left for parse, where the cleared
                // m_lineStart keeps it from counting as an empty line.
                if (c == '\r' || c == '\n')
                    consume();
                break;
            }
        }
    }
    // The hook sees the line of the command, not the next one.
    const int32_t consumed = m_line - line;
    m_line = line;
    lineCommandDone(prefix, name, args);
    m_line += consumed;
}

void CScriptParser::tag(char open)
{
    const char close = m_closers[static_cast<uint8_t>(open)];
    // The delimiter sets are cached per closing byte and rebuilt only when the bracket kind
    // changes.
    if (close != m_delimClose) {
        m_delimClose = close;
        m_nameDelims = CCharSet{' ', '\n', close};
        m_keyDelims = CCharSet{' ', '\n', '=', close};
    }
    const CCharSet& nameDelims = m_nameDelims;
    const CCharSet& keyDelims = m_keyDelims;
    static const CCharSet quote{'"'};

    skipBlanks(true, false);
    std::string name = readToken(nameDelims);
    CScriptBlock::PARAMS params;
    // A name-only tag such as [l] reports no parameters, while [] reports nothing at all.
    if (current() == close) {
        consume();
        if (!name.empty())
            tagDone(open, close, name, {});
        return;
    }
    skipBlanks(true, true);
    // A key without '=' gets a positional name. For example, [x a b=1 c] gives 0="a", b="1" and
    // 1="c".
    size_t position = 0;
    while (current() != '\0' && current() != close) {
        std::string key = readToken(keyDelims);
        if (current() == close) {
            if (!key.empty())
                params[std::to_string(position)] = std::move(key);
            break;
        }
        skipBlanks(true, true);
        if (current() != '=') {
            params[std::to_string(position++)] = std::move(key);
            continue;
        }
        consume();
        skipBlanks(true, true);
        std::string value;
        if (current() == '"') {
            consume();
            // A quoted value may contain spaces, brackets and line feeds, and an escaped quote is
            // kept. Without a closing quote the value runs to the end of the text.
            value = readUntil(quote);
            if (current() == '"')
                consume();
        } else {
            // An unquoted value ends where a name does, or at a tab, carriage return or comment
            // opener.
            value = readToken(nameDelims);
            if (current() == close) {
                if (!key.empty())
                    params[std::move(key)] = std::move(value);
                break;
            }
        }
        // An empty key, as in "=v", drops its value, and a repeated key keeps its last value.
        if (!key.empty())
            params[std::move(key)] = std::move(value);
        skipBlanks(true, true);
    }
    if (current() == '\0')
        return; // unterminated: dropped
    consume();
    tagDone(open, close, name, std::move(params));
}

void CScriptParser::textRun()
{
    if (m_lineStart != 0)
        textLineStart();
    // Hooks can read the raw source from here, including the comments and escapes that the text
    // leaves out.
    m_runStart = m_pos;
    std::string text;
    // Plain characters are copied a span at a time.
    const char* span = m_pos;
    size_t lastStart = std::string::npos;
    for (;;) {
        const char* last = nullptr;
        if (const char* p = plainEnd(m_textStops, last); p != m_pos) {
            // last points into the source. Its distance from span, added to the length text
            // already has, gives the character's offset in the finished text.
            lastStart = text.size() + static_cast<size_t>(last - span);
            m_pos = p;
            m_lineStart = 0;
        }
        char c = current();
        // A marker or opener is left unconsumed for parse to handle next, and lineEnd is not
        // called.
        if (c == '\0' || m_markers.contains(c) || m_closers[static_cast<uint8_t>(c)] != 0) {
            text.append(span, m_pos);
            textDone(std::move(text));
            return;
        }
        if (c == '\n') {
            text.append(span, m_pos);
            // For example, "abc\n" gives "c"; a run in which no character was kept gives "".
            std::string last = lastStart == std::string::npos ? std::string() : text.substr(lastStart);
            textDone(std::move(text));
            lineEnd(last);
            consume();
            return;
        }
        if (c == '\t' || c == '\r' || m_commentStarts.contains(c)) {
            // Tabs, carriage returns and comments are left out of the text.
            text.append(span, m_pos);
            // When something was skipped the loop rescans. A comment-start byte that opens no
            // comment falls through and is kept as text.
            const bool skipped = skipBlanks(false, false);
            span = m_pos;
            if (skipped)
                continue;
        }
        // The escape byte is dropped, and the advanceChar below takes the next character
        // literally, even a marker, opener or line feed. An escape at the very end of the text is
        // simply dropped.
        if (c == m_escape) {
            text.append(span, m_pos);
            consume();
            span = m_pos;
            if (current() == '\0')
                continue;
        }
        lastStart = text.size() + static_cast<size_t>(m_pos - span);
        advanceChar();
    }
}

bool CScriptParser::skipBlanks(bool spaces, bool lineFeeds)
{
    bool skipped = false;
    for (;;) {
        char c = current();
        if (c == '\t' || c == '\r' || (c == ' ' && spaces) || (c == '\n' && lineFeeds)) {
            consume();
        } else if (!(m_commentStarts.contains(c) && skipComment())) {
            return skipped;
        }
        skipped = true;
    }
}

// Length of `opener` when the text continues with it at the position, else 0.
size_t CScriptParser::openerLength(const std::string& opener) const
{
    size_t n = opener.size();
    // The length check keeps memcmp inside the text, and an empty opener never matches.
    if (n == 0 || static_cast<size_t>(m_end - m_pos) < n || std::memcmp(m_pos, opener.data(), n) != 0)
        return 0;
    return n;
}

bool CScriptParser::atCommentOpener() const
{
    // It only tests and moves nothing; readToken uses it to stop before a comment.
    if (!m_commentStarts.contains(current()))
        return false;
    for (const auto& opener : m_lineComments)
        if (openerLength(opener) != 0)
            return true;
    for (const auto& pair : m_blockComments)
        if (openerLength(pair.first) != 0)
            return true;
    return false;
}

bool CScriptParser::skipComment()
{
    // Line comments are tried before block comments, and the first opener that matches wins. A
    // line comment stops before its line feed, so that line feed still ends the line.
    for (const auto& opener : m_lineComments) {
        if (openerLength(opener) == 0)
            continue;
        while (current() != '\0' && current() != '\n')
            consumeChar(nullptr);
        return true;
    }
    for (const auto& [opener, closer] : m_blockComments) {
        size_t n = openerLength(opener);
        if (n == 0)
            continue;
        for (size_t i = 0; i < n; ++i)
            consume();
        // An unclosed block comment runs to the end of the text. Characters are stepped over
        // whole, so a closer byte inside a multibyte character is not matched.
        while (current() != '\0') {
            if (size_t k = openerLength(closer)) {
                for (size_t i = 0; i < k; ++i)
                    consume();
                break;
            }
            consumeChar(nullptr);
        }
        return true;
    }
    return false;
}

std::string CScriptParser::readUntil(const CCharSet& delims)
{
    std::string out;
    readChars(delims, false, out);
    return out;
}

std::string CScriptParser::readToken(const CCharSet& delims)
{
    std::string out;
    readChars(delims, true, out);
    return out;
}

void CScriptParser::readChars(const CCharSet& delims, bool token, std::string& out)
{
    const char* span = m_pos;
    for (;;) {
        const char* last = nullptr;
        if (const char* p = plainEnd(delims, last); p != m_pos) {
            m_pos = p;
            m_lineStart = 0;
        }
        char c = current();
        if (c == '\0' || delims.contains(c))
            break;
        if (token && (c == '\t' || c == '\r' || atCommentOpener()))
            break;
        if (c == m_escape) {
            out.append(span, m_pos);
            consume();
            span = m_pos;
            if (current() == '\0')
                break;
        }
        advanceChar();
    }
    out.append(span, m_pos);
}

void CScriptParser::consume()
{
    // This requires m_pos < m_end; callers check current() first.
    char c = *m_pos++;
    if (c == '\n') {
        // Inserted text keeps the line of the place it was inserted at.
        if (!m_inserting && m_line < INT32_MAX)
            ++m_line;
        // Tabs and carriage returns leave the line-start count unchanged. Both counters stop at
        // INT32_MAX instead of overflowing.
        if (m_lineStart < INT32_MAX)
            ++m_lineStart;
    } else if (c != '\t' && c != '\r') {
        m_lineStart = 0;
    }
}

size_t CScriptParser::charLength() const
{
    return charLengthAt(m_pos);
}

size_t CScriptParser::charLengthAt(const char* p) const
{
    // A trail byte is never NUL and never past the end: the text ends there.
    size_t trailing = m_trailing[static_cast<uint8_t>(*p)];
    size_t n = 1;
    // For example, a lead byte that needs one trail byte but is the last byte of the text gives
    // length 1.
    while (trailing-- > 0 && p + n < m_end && p[n] != '\0')
        ++n;
    return n;
}

void CScriptParser::advanceChar()
{
    size_t n = charLength();
    if (n == 1) {
        consume();
        return;
    }
    // A multibyte character moves the cursor directly and ends a line start like any other
    // non-blank byte.
    m_pos += n;
    m_lineStart = 0;
}

void CScriptParser::consumeChar(std::string* out)
{
    if (out)
        out->append(m_pos, charLength());
    advanceChar();
}

bool CScriptParser::parseInserted(const std::string& text)
{
    // Nested insertion is refused by returning false without parsing.
    if (m_inserting)
        return false;
    // A refused text leaves the budget untouched; all accepted texts draw on the one budget that
    // setText set.
    if (text.size() > m_insertBudget)
        return true;
    m_insertBudget -= text.size();
    const char* pos = m_pos;
    const char* end = m_end;
    const char* runStart = m_runStart;
    int32_t line = m_line;
    int32_t lineStart = m_lineStart;
    // The hooks may replace the text being inserted; parse a private copy.
    const std::string copy = text;
    m_inserting = true;
    m_pos = copy.c_str();
    m_end = m_pos + copy.size();
    // parse stops at the copy's end or its first NUL. Any text run inside it overwrites
    // m_runStart, which is why m_runStart is restored afterwards.
    parse();
    m_inserting = false;
    m_pos = pos;
    m_end = end;
    m_runStart = runStart;
    m_line = line;
    // Restoring m_lineStart lets the outer text resume with the line-start state it had before the
    // insertion.
    m_lineStart = lineStart;
    return false;
}

} // namespace velnora
