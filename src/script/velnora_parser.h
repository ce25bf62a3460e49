#pragma once
// The scenario parser: turns one file into blocks and labels, resolving
// if/loop structures into block indexes, capturing Lua sections, mapping line
// tags through tag.ini and applying the "&" directives.
#include "script/script_parser.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace velnora {

// The parsed form of one scenario file. Blocks are indexed by position; a
// deque keeps every block where it was built (a block holds a map, and moving
// hundreds of thousands of maps costs more than the whole parse).
struct CScriptData {
    std::deque<CScriptBlock> blocks;
    std::unordered_map<std::string, int32_t> labels; // label name -> first block after it
    std::vector<std::string> messages;               // "(line): text"
};

class CVelnoraParser : public CScriptParser {
public:
    // Looks up section and key of tag.ini; the empty text when missing.
    using TAG_TABLE = std::function<std::string(const std::string& section, const std::string& key)>;

    // `tags` is the tag.ini table, or empty when there is none; scripts are
    // in the game's `encoding`.
    explicit CVelnoraParser(ENCODING encoding, TAG_TABLE tags = {});

    // Parses a whole text (NUL or `end` ends it) into blocks and labels.
    void parseText(const char* start, const char* end);

    const std::deque<CScriptBlock>& blocks() const { return m_data.blocks; }
    const std::unordered_map<std::string, int32_t>& labels() const { return m_data.labels; }
    const std::vector<std::string>& messages() const { return m_data.messages; }
    CScriptData take() { return std::move(m_data); }

    // Appends "(line): text" in the parser's encoding. After MAX_MESSAGES
    // one last message says that the rest are left out.
    void reportMessage(std::string_view text);
    static constexpr size_t MAX_MESSAGES = 10000;

protected:
    void markerFound(char marker) override;
    void lineCommandDone(char prefix, const std::string& name, const ARGS& args) override;
    void tagDone(char open, char close, const std::string& name, CScriptBlock::PARAMS params) override;
    void textLineStart() override;
    void textDone(std::string text) override;
    void lineEnd(const std::string& last) override;
    void emptyLine() override;

private:
    int32_t blockCount() const { return static_cast<int32_t>(m_data.blocks.size()); }
    void append(std::string name, CScriptBlock::PARAMS params, int32_t line);
    void insert(const std::string& text);
    void appendJump(int32_t target);
    void setTarget(int32_t block, int32_t target);
    void lineTag(const std::string& name, const ARGS& args);
    void directive(const std::string& name, const CScriptBlock::PARAMS& params);
    void lineTagDirective(const CScriptBlock::PARAMS& params);
    void scpSupport(const CScriptBlock::PARAMS& params);
    void autoInsert(const CScriptBlock::PARAMS& params);
    void elseIf(const std::string& name, CScriptBlock::PARAMS params);
    void elseBranch();
    void endIf();
    void endLoop();
    void luaSection(const std::string& name, CScriptBlock::PARAMS params);

    CScriptData m_data;
    TAG_TABLE m_tags;
    std::vector<int32_t> m_ifStack;                 // block whose false branch is open, or -1 after else
    std::vector<std::vector<int32_t>> m_branchEnds; // jumps to the end of each open if
    std::vector<int32_t> m_loopStack;
    std::string m_blankLineText;
    std::string m_lineHeadText;
    std::string m_lineEndText;
    std::map<std::string, std::string> m_lineEndTable; // last character ("" = default) -> script text
    bool m_insertionLimitReported = false;
};

} // namespace velnora
