#pragma once
// The scenario tokenizer. It walks a NUL-terminated byte text and calls its
// hooks for markers, tags, line commands and text runs; a derived parser turns
// those into blocks. The virtual operations are declared in slot order.
#include "base/encoding.h"
#include "script/char_set.h"
#include "script/script_block.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velnora {

class CScriptParser {
public:
    using ARGS = std::vector<std::string>;

    // `encoding` decides which bytes begin multibyte characters.
    explicit CScriptParser(ENCODING encoding);
    virtual ~CScriptParser();
    CScriptParser(const CScriptParser&) = delete;
    CScriptParser& operator=(const CScriptParser&) = delete;

    // The text ends at `end` or at its first NUL byte, whichever comes first.
    virtual void setText(const char* start, const char* end);
    virtual ENCODING encoding() const;
    virtual void setEncoding(ENCODING encoding);
    // The main loop over the current text.
    virtual void parse();

protected:
    virtual void markerFound(char marker);
    // `prefix` is the line-command character, or 0 for a bare line tag.
    virtual void lineCommandDone(char prefix, const std::string& name, const ARGS& args);
    virtual void tagDone(char open, char close, const std::string& name, CScriptBlock::PARAMS params);
    virtual void textLineStart();
    virtual void textDone(std::string text);
    // `last` is the last character of the run's text (whole multibyte character).
    virtual void lineEnd(const std::string& last);
    virtual void emptyLine();
    virtual void lineCommand(char prefix);
    virtual void tag(char open);
    virtual void textRun();
    // Skips tabs, carriage returns and comments, plus blanks and line feeds
    // when asked; true when something was skipped.
    virtual bool skipBlanks(bool spaces, bool lineFeeds);
    // Reads up to one of `delims`, with escapes, without comment handling.
    virtual std::string readUntil(const CCharSet& delims);
    // As readUntil, but also ends at tabs, carriage returns and comment openers.
    virtual std::string readToken(const CCharSet& delims);

    // Runs the main loop over `text`, then returns to where the outer text
    // was. Does nothing when already inside such a run. Inserted text is
    // limited to a multiple of the outer text's size, so that short texts
    // inserted at every line cannot multiply without bound; returns true
    // when `text` was refused for that reason.
    bool parseInserted(const std::string& text);
    bool inserting() const { return m_inserting; }

    char current() const { return m_pos < m_end ? *m_pos : '\0'; }
    // Consumes one byte, keeping the line and line-start counters.
    void consume();
    // Consumes the whole character at the position, appending it to `out`.
    void consumeChar(std::string* out);
    void advanceChar();
    size_t charLength() const;
    bool atCommentOpener() const;
    // The text of the current run from its first character (for textDone).
    const char* runSource() const { return m_runStart; }
    const char* runSourceEnd() const { return m_end; }

    void setBracket(char open, char close) { m_closers[static_cast<uint8_t>(open)] = close; }
    void setComments(std::vector<std::string> lineComments,
                     std::vector<std::pair<std::string, std::string>> blockComments);

    const char* m_start = nullptr;
    const char* m_pos = nullptr;
    const char* m_end = nullptr;
    int32_t m_line = 1;
    int32_t m_lineStart = 1;
    ENCODING m_encoding;
    std::array<uint8_t, 256> m_trailing{}; // bytes that follow each lead byte under m_encoding
    CCharSet m_markers;
    CCharSet m_lineCommands;
    std::array<char, 256> m_closers{}; // opening byte -> closing byte, 0 = not an opener
    uint8_t m_lineTag = 1;
    char m_escape = '\\';

private:
    void refreshStops();
    // The first position from here that is the end, in `stops` or special;
    // multibyte characters are stepped over whole. `last` receives the start
    // of the last character passed.
    const char* plainEnd(const CCharSet& stops, const char*& last) const;
    size_t charLengthAt(const char* p) const;
    size_t openerLength(const std::string& opener) const;
    bool skipComment();
    void readChars(const CCharSet& delims, bool token, std::string& out);

    std::vector<std::string> m_lineComments;
    std::vector<std::pair<std::string, std::string>> m_blockComments;
    CCharSet m_commentStarts; // first bytes of every comment opener
    CCharSet m_special;       // bytes the fast loops stop at: NUL, tab, CR, LF, escape, comment openers
    CCharSet m_textStops;     // markers and opening brackets
    char m_delimClose = 0;    // the closing bracket the two tag sets are built for
    CCharSet m_nameDelims;
    CCharSet m_keyDelims;
    const char* m_runStart = nullptr;
    size_t m_insertBudget = 0; // bytes of inserted text still allowed
    bool m_inserting = false;
};

} // namespace velnora
