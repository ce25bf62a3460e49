/*
 * Builds the block list and label table of one scenario text from the callbacks the base parser
 * issues while scanning. If, elseif, else and loop tags are resolved as they close. The indexes
 * kept on m_ifStack, m_branchEnds and m_loopStack let the closing tags patch jump targets into
 * blocks already built. Directives starting with '&' change state that later lines depend on, such
 * as extra line-command prefixes and the text inserted at blank lines, line heads and line ends.
 * Messages carry the current line number and are capped.
 */
#include "script/velnora_parser.h"

#include "base/atoi.h"
#include "script/parser_messages.h"

#include <cstring>

namespace velnora {

namespace {

const std::string* find(const CScriptBlock::PARAMS& params, const char* key)
{
    auto it = params.find(key);
    return it == params.end() ? nullptr : &it->second;
}

} // namespace

CVelnoraParser::CVelnoraParser(ENCODING encoding, TAG_TABLE tags)
    : CScriptParser(encoding)
    , m_tags(std::move(tags))
{
    m_markers.add('@');
    m_lineCommands.add('*');
    setBracket('[', ']');
    setComments({"//", ";"}, {{"/*", "*/"}});
}

void CVelnoraParser::parseText(const char* start, const char* end)
{
    setText(start, end);
    parse();
}

void CVelnoraParser::reportMessage(std::string_view text)
{
    // Once the cap notice has been pushed the count exceeds MAX_MESSAGES, so later calls add
    // nothing. The entry that would be number MAX_MESSAGES+1 is the localised notice instead of
    // the text.
    if (m_data.messages.size() > MAX_MESSAGES)
        return;
    std::string line = "(" + std::to_string(m_line) + "): ";
    if (m_data.messages.size() == MAX_MESSAGES)
        line += parser_message::localise(parser_message::TOO_MANY_MESSAGES, m_encoding);
    else
        line += text;
    m_data.messages.push_back(std::move(line));
}

void CVelnoraParser::insert(const std::string& text)
{
    // A true result from parseInserted is reported only the first time, so insertions past the
    // limit add one message per parser rather than one per line.
    if (parseInserted(text) && !m_insertionLimitReported) {
        m_insertionLimitReported = true;
        reportMessage(parser_message::localise(parser_message::INSERTION_LIMIT, m_encoding));
    }
}

void CVelnoraParser::append(std::string name, CScriptBlock::PARAMS params, int32_t line)
{
    m_data.blocks.emplace_back(std::move(name), std::move(params), line);
}

void CVelnoraParser::appendJump(int32_t target)
{
    append(GOTO_BLOCK, {}, 0);
    m_data.blocks.back().setJumpTarget(target);
    m_data.blocks.back().decodeStoredForm();
}

void CVelnoraParser::setTarget(int32_t block, int32_t target)
{
    m_data.blocks[static_cast<size_t>(block)].setJumpTarget(target);
}

void CVelnoraParser::markerFound(char marker)
{
    append(std::string(1, marker), {}, m_line);
}

void CVelnoraParser::lineCommandDone(char prefix, const std::string& name, const ARGS& args)
{
    // A '*' line records its label as the index the next appended block will get, so jumping to
    // the label starts at the first block after it.
    if (prefix == '*')
        m_data.labels[name] = blockCount();
    else
        lineTag(name, args);
}

void CVelnoraParser::lineTag(const std::string& name, const ARGS& args)
{
    if (!args.empty() && !m_tags) {
        reportMessage(parser_message::localise(parser_message::LINETAG_NO_TABLE, m_encoding));
        return;
    }
    CScriptBlock::PARAMS params;
    for (size_t i = 0; i < args.size(); ++i) {
        // Argument i is named by key i under the tag's own section. For example, a tag "voice"
        // with two arguments looks up ("voice","0") and ("voice","1"); an unnamed argument drops
        // the whole tag.
        std::string key = m_tags(name, std::to_string(i));
        if (key.empty()) {
            reportMessage(parser_message::localise(parser_message::LINETAG_NO_SETTING, m_encoding));
            return;
        }
        params[std::move(key)] = args[i];
    }
    tagDone('[', ']', name, std::move(params));
}

void CVelnoraParser::tagDone(char, char, const std::string& name, CScriptBlock::PARAMS params)
{
    if (!name.empty() && name[0] == '&') {
        directive(name, params);
    } else if (name == "if") {
        // The if's index is pushed before it is appended, since its false-branch target is patched
        // later; the new empty list collects the jumps that end each of its branches.
        m_ifStack.push_back(blockCount());
        m_branchEnds.emplace_back();
        append(name, std::move(params), m_line);
    } else if (name == "elseif") {
        elseIf(name, std::move(params));
    } else if (name == "else") {
        elseBranch();
    } else if (name == "/if") {
        endIf();
    } else if (name == "loop") {
        m_loopStack.push_back(blockCount());
        append(name, std::move(params), m_line);
    } else if (name == "/loop") {
        endLoop();
    } else if (name == "lua") {
        luaSection(name, std::move(params));
    } else {
        append(name, std::move(params), m_line);
    }
}

void CVelnoraParser::elseIf(const std::string& name, CScriptBlock::PARAMS params)
{
    if (m_ifStack.empty())
        return reportMessage(parser_message::localise(parser_message::ELSEIF_WITHOUT_IF, m_encoding));
    if (m_ifStack.back() == -1)
        return reportMessage(parser_message::localise(parser_message::ELSEIF_AFTER_ELSE, m_encoding));
    // Example: an if at block 5 with a body at 6-7 gives n = 8. Block 8 becomes a jump to the end,
    // patched by endIf. The if's false branch is aimed at 9, and the elseif appended at 9 becomes
    // the open condition.
    const int32_t n = blockCount();
    m_branchEnds.back().push_back(n);
    appendJump(0);
    setTarget(m_ifStack.back(), n + 1);
    m_ifStack.back() = n + 1;
    append(name, std::move(params), m_line);
}

void CVelnoraParser::elseBranch()
{
    if (m_ifStack.empty())
        return reportMessage(parser_message::localise(parser_message::ELSE_WITHOUT_IF, m_encoding));
    if (m_ifStack.back() == -1)
        return reportMessage(parser_message::localise(parser_message::ELSE_AFTER_ELSE, m_encoding));
    // As in elseIf, the jump at n closes the previous branch and the open condition falls through
    // to n+1. Storing -1 marks that no condition remains open, which endIf and later else tags
    // check.
    const int32_t n = blockCount();
    m_branchEnds.back().push_back(n);
    appendJump(0);
    setTarget(m_ifStack.back(), n + 1);
    m_ifStack.back() = -1;
}

void CVelnoraParser::endIf()
{
    if (m_ifStack.empty())
        return reportMessage(parser_message::localise(parser_message::ENDIF_WITHOUT_IF, m_encoding));
    const int32_t n = blockCount();
    // Without an else, the last open condition's false branch goes to n, the first block after the
    // structure; after an else that target was already set.
    if (m_ifStack.back() != -1)
        setTarget(m_ifStack.back(), n);
    for (int32_t jump : m_branchEnds.back())
        setTarget(jump, n);
    m_ifStack.pop_back();
    m_branchEnds.pop_back();
}

void CVelnoraParser::endLoop()
{
    if (m_loopStack.empty())
        return reportMessage(parser_message::localise(parser_message::ENDLOOP_WITHOUT_LOOP, m_encoding));
    // Example: a loop at 3 with a body at 4-6 gives n = 7. The jump appended at 7 goes back to 3,
    // and the loop block's exit target becomes 8, just past that jump.
    const int32_t n = blockCount();
    appendJump(m_loopStack.back());
    setTarget(m_loopStack.back(), n + 1);
    m_loopStack.pop_back();
}

void CVelnoraParser::luaSection(const std::string& name, CScriptBlock::PARAMS params)
{
    static constexpr char closer[] = "[/lua]";
    static constexpr size_t closerLength = sizeof closer - 1;
    // Everything from here up to the closing [/lua] is kept raw as the script parameter, so tags
    // and comments inside are not parsed. If the text ends first, the block gets no script
    // parameter.
    const char* start = m_pos;
    while (current() != '\0') {
        if (*m_pos == '[' && static_cast<size_t>(m_end - m_pos) >= closerLength
            && std::memcmp(m_pos, closer, closerLength) == 0) {
            params["script"] = std::string(start, m_pos);
            for (size_t i = 0; i < closerLength; ++i)
                consume();
            break;
        }
        advanceChar();
    }
    append(name, std::move(params), m_line);
}

void CVelnoraParser::directive(const std::string& name, const CScriptBlock::PARAMS& params)
{
    if (name == "&linetag")
        lineTagDirective(params);
    else if (name == "&scpsupport")
        scpSupport(params);
    else if (name == "&autoinsert")
        autoInsert(params);
    else
        reportMessage(parser_message::localise(parser_message::UNKNOWN_DIRECTIVE_HEAD, m_encoding) + name
                      + parser_message::localise(parser_message::UNKNOWN_DIRECTIVE_TAIL, m_encoding));
}

void CVelnoraParser::lineTagDirective(const CScriptBlock::PARAMS& params)
{
    const std::string* allow = find(params, "allow");
    const std::string* prefix = find(params, "prefix");
    // For example, allow=1 with prefix="#" makes lines starting with '#' line tags. Any other
    // combination resets line commands to '*' alone, and m_lineTag becomes 1 only when allow is
    // nonzero.
    if (allow && atoi32(*allow) != 0 && prefix && !prefix->empty()) {
        m_lineCommands.add((*prefix)[0]);
        m_lineTag = 0;
        return;
    }
    m_lineCommands.clear();
    m_lineCommands.add('*');
    m_lineTag = allow && atoi32(*allow) != 0 ? 1 : 0;
}

void CVelnoraParser::scpSupport(const CScriptBlock::PARAMS& params)
{
    if (params.empty()) {
        m_lineEndTable.clear();
        return;
    }
    const std::string* mode = find(params, "mode");
    if (mode && *mode == "init") {
        m_lineEndTable.clear();
    } else if (mode && (*mode == "add" || *mode == "addsp")) {
        const std::string* command = find(params, "command");
        const std::string* key = find(params, "char");
        // A command starting with '@' adds just "@"; any other is wrapped in brackets. For
        // example, command=r under char=X appends "[r]" for lines ending in X. A missing char uses
        // the default key "", and add and addsp behave alike.
        std::string text = command && !command->empty() && (*command)[0] == '@' ? std::string("@")
                                                                                : "[" + (command ? *command : "") + "]";
        m_lineEndTable[key ? *key : std::string()] += text;
    } else {
        reportMessage(parser_message::localise(parser_message::SCPSUPPORT_BAD_MODE, m_encoding));
    }
}

void CVelnoraParser::autoInsert(const CScriptBlock::PARAMS& params)
{
    const std::string* target = find(params, "target");
    const std::string* command = find(params, "command");
    std::string text = command ? *command : std::string();
    if (!target)
        return;
    if (*target == "blankline")
        m_blankLineText = std::move(text);
    else if (*target == "linehead")
        m_lineHeadText = std::move(text);
    else if (*target == "lineend")
        m_lineEndText = std::move(text);
}

void CVelnoraParser::textLineStart()
{
    if (!m_lineHeadText.empty())
        insert(m_lineHeadText);
}

void CVelnoraParser::textDone(std::string text)
{
    // Drop the leading blanks, unless an escaped blank follows them.
    const char* source = runSource();
    size_t blanks = 0;
    while (source + blanks < runSourceEnd() && source[blanks] == ' ')
        ++blanks;
    size_t drop = blanks;
    // When the escape character and a blank follow the source blanks, only as many characters as
    // there were source blanks are cut from text, so the escaped blank stays.
    const bool escapedBlank = source + blanks + 1 < runSourceEnd() && source[blanks] == m_escape
        && source[blanks + 1] == ' ';
    if (!escapedBlank) {
        drop = text.find_first_not_of(' ');
        if (drop == std::string::npos)
            return;
    }
    if (drop >= text.size())
        return;
    text.erase(0, drop);
    CScriptBlock::PARAMS params;
    params.emplace("data", std::move(text));
    append("print", std::move(params), m_line);
}

void CVelnoraParser::lineEnd(const std::string& last)
{
    // Text inserted by this parser does not trigger line-end insertions itself, which keeps an
    // inserted line from inserting again.
    if (inserting())
        return;
    // The entry for the line's last character wins; the default entry "" applies only when that
    // character has none.
    auto it = m_lineEndTable.find(last);
    if (it == m_lineEndTable.end())
        it = m_lineEndTable.find(std::string());
    if (it != m_lineEndTable.end())
        insert(it->second);
    if (!m_lineEndText.empty())
        insert(m_lineEndText);
}

void CVelnoraParser::emptyLine()
{
    if (!m_blankLineText.empty())
        insert(m_blankLineText);
}

} // namespace velnora
