/*
 * Turns the text of an input script into host events stamped with their frame. parseInputLine
 * strips the comment and blanks, reads the frame number and event name, and looks the name up in
 * EVENTS, whose handler turns the arguments into one or more events, some landing on the next
 * frame. CInputScript::parse runs every line, keeping the events of good lines and one error per
 * bad line, then sorts by frame and notes any controller event. eventsBetween serves a range of
 * frames from the sorted list, and loadInputFile reads a file and prefixes each error with its
 * path.
 */
#include "platform/headless/input_script.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <iterator>

#include "host/controller_state.h"
#include "host/key_codes.h"

namespace velnora::headless {
namespace {

using host::CHostEvent;
using host::EVENT;
using ERROR_TEXT = std::optional<std::string>;

constexpr int64_t LAST_FRAME = int64_t(1) << 40; // FRAME + 1 must stay representable

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Carriage returns are stripped along with blanks, so a file with CRLF line ends parses like one
// with LF.
std::string_view trim(std::string_view text)
{
    while (!text.empty() && (isBlank(text.front()) || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (isBlank(text.back()) || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// A "#" counts only at the start or after a space or tab, so "a#b" stays whole and the escape "\#"
// in text is never taken for a comment.
std::string_view stripComment(std::string_view line)
{
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '#' && (i == 0 || isBlank(line[i - 1])))
            return line.substr(0, i);
    }
    return line;
}

// Splits off the first blank-separated word.
std::string_view takeWord(std::string_view& text)
{
    // Both ends are trimmed, so the remainder never starts with a blank and an empty word means
    // nothing is left.
    text = trim(text);
    size_t end = 0;
    while (end < text.size() && !isBlank(text[end]))
        ++end;
    std::string_view word = text.substr(0, end);
    text = trim(text.substr(end));
    return word;
}

std::vector<std::string_view> words(std::string_view text)
{
    std::vector<std::string_view> result;
    for (std::string_view word = takeWord(text); !word.empty(); word = takeWord(text))
        result.push_back(word);
    return result;
}

std::string quoted(std::string_view text)
{
    // At most 40 bytes of the text are shown, keeping messages short for long or garbled words.
    return "\"" + std::string(text.substr(0, 40)) + "\"";
}

std::optional<int64_t> parseNumber(std::string_view word, int64_t min, int64_t max)
{
    int64_t value = 0;
    const char* end = word.data() + word.size();
    auto [ptr, error] = std::from_chars(word.data(), end, value);
    // The whole word must be digits with an optional leading minus: "12px", "+5" and "" all fail,
    // as do values outside min..max.
    if (word.empty() || error != std::errc() || ptr != end || value < min || value > max)
        return std::nullopt;
    return value;
}

CScriptedEvent at(int64_t frame, CHostEvent event)
{
    return { frame, std::move(event) };
}

ERROR_TEXT expectCount(
    std::string_view name, const std::vector<std::string_view>& args, size_t count, std::string_view usage)
{
    if (args.size() == count)
        return std::nullopt;
    return quoted(name) + " takes " + std::string(usage);
}

ERROR_TEXT parsePoint(const std::vector<std::string_view>& args, size_t first, int32_t& x, int32_t& y)
{
    // The caller guarantees two arguments from index first; both are parsed before either is
    // checked, and the first bad one is named.
    const auto px = parseNumber(args[first], INT32_MIN, INT32_MAX);
    const auto py = parseNumber(args[first + 1], INT32_MIN, INT32_MAX);
    if (!px)
        return "bad coordinate " + quoted(args[first]);
    if (!py)
        return "bad coordinate " + quoted(args[first + 1]);
    x = static_cast<int32_t>(*px);
    y = static_cast<int32_t>(*py);
    return std::nullopt;
}

// The raw event that makes key code `key` go down or up.
CHostEvent keyEvent(int32_t key, bool down)
{
    // Codes fall into consecutive ranges: plain keys, controller buttons numbered from 0, axis
    // directions, then hat directions.
    if (key < KEY_PAD_BUTTON_FIRST)
        return CHostEvent::key(down, key);
    if (key <= KEY_PAD_BUTTON_LAST)
        return CHostEvent::controllerButton(down, key - KEY_PAD_BUTTON_FIRST);
    if (key <= KEY_PAD_AXIS_LAST) {
        // An axis code pulls its axis fully to one side while down and returns it to 0 when
        // released.
        const host::CAxisCode code = host::CONTROLLER_AXIS_CODES[static_cast<size_t>(key - KEY_PAD_AXIS_FIRST)];
        const int32_t value = !down ? 0 : code.positive ? host::AXIS_RANGE : -host::AXIS_RANGE;
        return CHostEvent::controllerAxis(code.axis, value);
    }
    // Hat codes come four to a hat: index % 4 picks the direction and index / 4 the hat, so
    // KEY_PAD_HAT_FIRST + 5 is hat 1 at HAT_ANGLES[1]; release centres the hat.
    const int32_t index = key - KEY_PAD_HAT_FIRST;
    const int32_t angle = down ? host::HAT_ANGLES[static_cast<size_t>(index % 4)] : host::HAT_CENTRED;
    return CHostEvent::controllerHat(index / 4, angle);
}

ERROR_TEXT parseKey(std::string_view word, int32_t& key)
{
    const auto value = parseNumber(word, INT32_MIN, INT32_MAX);
    if (!value)
        return "bad key code " + quoted(word);
    if (!isKeyCode(static_cast<int32_t>(*value)))
        return "key code " + std::string(word) + " is outside 0-319";
    key = static_cast<int32_t>(*value);
    if (key == KEY_WHEEL_UP || key == KEY_WHEEL_DOWN)
        return "key codes 136 and 137 are the wheel: use \"wheel up\" or \"wheel down\"";
    return std::nullopt;
}

bool isValidUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte fixes the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three,
        // 11110xxx four; anything else, a stray continuation byte included, is invalid.
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        // 0x7F >> length keeps the lead's payload bits: 5 for two bytes, 4 for three, 3 for four.
        uint32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3Fu);
        }
        constexpr std::array<uint32_t, 5> SMALLEST { 0, 0, 0x80, 0x800, 0x10000 };
        // Overlong forms, values past U+10FFFF and surrogates are refused; C0 80 decodes to 0,
        // below 0x80, and fails, while C3 A9 gives 0xE9 and passes.
        if (code < SMALLEST[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

ERROR_TEXT unescape(std::string_view raw, std::string& text)
{
    // Appends to text rather than replacing it; a backslash at the very end is an unknown escape.
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            text += raw[i];
            continue;
        }
        const char next = i + 1 < raw.size() ? raw[i + 1] : '\0';
        // FROM and TO pair by position, so "\s" becomes a space; it keeps blanks at the ends of
        // the text that trimming would otherwise drop.
        constexpr std::string_view FROM = "\\#nts";
        constexpr std::string_view TO = "\\#\n\t ";
        const size_t which = next == '\0' ? std::string_view::npos : FROM.find(next);
        if (which == std::string_view::npos)
            return "unknown escape in text (use \\\\ \\# \\n \\t \\s)";
        text += TO[which];
        ++i;
    }
    return std::nullopt;
}

// ---- events -------------------------------------------------------------

using HANDLER
    = ERROR_TEXT (*)(std::string_view name, int64_t frame, std::string_view args, std::vector<CScriptedEvent>& out);

ERROR_TEXT onClick(std::string_view name, int64_t frame, std::string_view rest, std::vector<CScriptedEvent>& out)
{
    const auto args = words(rest);
    int32_t x = 0, y = 0;
    if (auto error = expectCount(name, args, 2, "X Y"))
        return error;
    if (auto error = parsePoint(args, 0, x, y))
        return error;
    // Any name routed here other than "click" means the right button.
    const int32_t button = name == "click" ? KEY_LBUTTON : KEY_RBUTTON;
    // The move comes first so the press lands where the cursor is; the release follows one frame
    // later.
    out.push_back(at(frame, CHostEvent::mouseMove(x, y)));
    out.push_back(at(frame, CHostEvent::mouseButton(true, button, x, y)));
    out.push_back(at(frame + 1, CHostEvent::mouseButton(false, button, x, y)));
    return std::nullopt;
}

ERROR_TEXT onKey(std::string_view name, int64_t frame, std::string_view rest, std::vector<CScriptedEvent>& out)
{
    const auto args = words(rest);
    int32_t key = 0;
    if (auto error = expectCount(name, args, 1, "a key code"))
        return error;
    if (auto error = parseKey(args[0], key))
        return error;
    // "press" gives only the down event, "release" only the up, and "key" both, with the up one
    // frame later.
    if (name != "release")
        out.push_back(at(frame, keyEvent(key, true)));
    if (name != "press")
        out.push_back(at(name == "key" ? frame + 1 : frame, keyEvent(key, false)));
    return std::nullopt;
}

ERROR_TEXT onMove(std::string_view name, int64_t frame, std::string_view rest, std::vector<CScriptedEvent>& out)
{
    const auto args = words(rest);
    int32_t x = 0, y = 0;
    if (auto error = expectCount(name, args, 2, "X Y"))
        return error;
    if (auto error = parsePoint(args, 0, x, y))
        return error;
    out.push_back(at(frame, CHostEvent::mouseMove(x, y)));
    return std::nullopt;
}

ERROR_TEXT onWheel(std::string_view name, int64_t frame, std::string_view rest, std::vector<CScriptedEvent>& out)
{
    const auto args = words(rest);
    if (args.size() != 1 || (args[0] != "up" && args[0] != "down"))
        return quoted(name) + " takes up or down";
    out.push_back(at(frame, CHostEvent::wheel(args[0] == "up" ? 1 : -1)));
    return std::nullopt;
}

ERROR_TEXT onText(std::string_view name, int64_t frame, std::string_view rest, std::vector<CScriptedEvent>& out)
{
    std::string text;
    if (rest.empty())
        return quoted(name) + " takes the text to type";
    // The remainder is used as it stands, so blanks inside the text survive; only its ends were
    // trimmed.
    if (auto error = unescape(rest, text))
        return error;
    if (!isValidUtf8(text))
        return "text is not valid UTF-8";
    out.push_back(at(frame, CHostEvent::textInput(std::move(text))));
    return std::nullopt;
}

// "compose CURSOR [TEXT]": the input method's composition with its cursor in
// characters; without text the composition ends.
ERROR_TEXT onCompose(std::string_view name, int64_t frame, std::string_view rest, std::vector<CScriptedEvent>& out)
{
    const std::string_view cursorWord = takeWord(rest);
    // The cursor cannot be negative; an empty remainder after it is allowed and sends an empty
    // composition, which ends it.
    const auto cursor = parseNumber(cursorWord, 0, INT32_MAX);
    if (!cursor)
        return quoted(name) + " takes a cursor position (characters) and the composition text";
    std::string text;
    if (auto error = unescape(rest, text))
        return error;
    if (!isValidUtf8(text))
        return "text is not valid UTF-8";
    out.push_back(at(frame, CHostEvent::textEditing(std::move(text), static_cast<int32_t>(*cursor))));
    return std::nullopt;
}

ERROR_TEXT onWindow(std::string_view name, int64_t frame, std::string_view rest, std::vector<CScriptedEvent>& out)
{
    if (!rest.empty())
        return quoted(name) + " takes no arguments";
    // Only close, minimise and maximise reach this handler, so anything else is maximise.
    const EVENT type = name == "close" ? EVENT::WINDOW_CLOSE
        : name == "minimise"           ? EVENT::WINDOW_MINIMISE
                                       : EVENT::WINDOW_MAXIMISE;
    out.push_back(at(frame, CHostEvent::simple(type)));
    return std::nullopt;
}

ERROR_TEXT onTouch(std::string_view name, int64_t frame, std::string_view rest, std::vector<CScriptedEvent>& out)
{
    const auto args = words(rest);
    int32_t x = 0, y = 0;
    if (auto error = expectCount(name, args, 3, "ID X Y"))
        return error;
    const auto id = parseNumber(args[0], 0, INT32_MAX);
    if (!id)
        return "bad touch id " + quoted(args[0]);
    if (auto error = parsePoint(args, 1, x, y))
        return error;
    const EVENT type = name == "touchdown" ? EVENT::TOUCH_DOWN
        : name == "touchmove"              ? EVENT::TOUCH_MOVE
                                           : EVENT::TOUCH_UP;
    out.push_back(at(frame, CHostEvent::touch(type, *id, x, y)));
    return std::nullopt;
}

struct CEventKind {
    std::string_view name;
    HANDLER handler;
};

// Names match exactly; several names share a handler that tells them apart by name, so a new name
// needs an entry here and a branch in its handler.
constexpr std::array<CEventKind, 15> EVENTS { {
    { "click", onClick },
    { "rclick", onClick },
    { "press", onKey },
    { "release", onKey },
    { "key", onKey },
    { "move", onMove },
    { "wheel", onWheel },
    { "text", onText },
    { "compose", onCompose },
    { "close", onWindow },
    { "minimise", onWindow },
    { "maximise", onWindow },
    { "touchdown", onTouch },
    { "touchmove", onTouch },
    { "touchup", onTouch },
} };

} // namespace

std::optional<std::string> parseInputLine(std::string_view line, std::vector<CScriptedEvent>& out)
{
    std::string_view rest = trim(stripComment(line));
    // Empty and comment-only lines give no events and no error.
    if (rest.empty())
        return std::nullopt;
    const std::string_view frameWord = takeWord(rest);
    const auto frame = parseNumber(frameWord, 0, LAST_FRAME);
    if (!frame)
        return "expected a frame number (0 or more), found " + quoted(frameWord);
    const std::string_view name = takeWord(rest);
    if (name.empty())
        return "missing event after the frame number";
    const auto kind = std::find_if(EVENTS.begin(), EVENTS.end(), [&](const CEventKind& k) { return k.name == name; });
    if (kind == EVENTS.end())
        return "unknown event " + quoted(name);
    // Events collect in a local vector first, so a line that fails adds nothing to out.
    std::vector<CScriptedEvent> events;
    if (auto error = kind->handler(name, *frame, rest, events))
        return error;
    out.insert(out.end(), std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()));
    return std::nullopt;
}

bool CInputScript::parse(std::string_view text, std::vector<CInputScriptError>& errors)
{
    // Earlier events are dropped but errors are only appended, so failure is judged against the
    // count found on entry.
    m_events.clear();
    const size_t firstError = errors.size();
    int32_t lineNumber = 0;
    while (!text.empty() || lineNumber == 0) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        if (auto error = parseInputLine(line, m_events))
            errors.push_back({ lineNumber, std::move(*error) });
    }
    // The sort is stable, so within a frame events keep the order they were produced: a release at
    // frame 5 from a click at frame 4 comes before an event written for frame 5 on a later line.
    std::stable_sort(m_events.begin(), m_events.end(),
        [](const CScriptedEvent& a, const CScriptedEvent& b) { return a.frame < b.frame; });
    m_usesController = std::any_of(m_events.begin(), m_events.end(), [](const CScriptedEvent& e) {
        // Relies on every controller event type lying between CONTROLLER_BUTTON_DOWN and
        // CONTROLLER_HAT in EVENT.
        return e.event.type >= EVENT::CONTROLLER_BUTTON_DOWN && e.event.type <= EVENT::CONTROLLER_HAT;
    });
    return errors.size() != firstError;
}

std::span<const CScriptedEvent> CInputScript::eventsBetween(int64_t first, int64_t last) const
{
    const auto byFrame = [](const CScriptedEvent& e, int64_t frame) { return e.frame < frame; };
    // lower_bound needs the frame order parse leaves; the end is then found by walking forward,
    // and first > last gives an empty span. With events at frames 3, 3, 5, eventsBetween(4, 5)
    // yields the one at 5.
    const auto begin = std::lower_bound(m_events.begin(), m_events.end(), first, byFrame);
    auto end = begin;
    while (end != m_events.end() && end->frame <= last)
        ++end;
    return { begin, end };
}

std::string formatInputError(std::string_view fileName, const CInputScriptError& error)
{
    return std::string(fileName) + ":" + std::to_string(error.line) + ": " + error.message;
}

bool loadInputFile(const std::string& path, CInputScript& script, std::vector<std::string>& messages)
{
    // 64 << 20 bytes is 64 MiB.
    constexpr std::streamoff LARGEST = 64 << 20; // far beyond any hand-written run
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        messages.push_back(path + ": cannot read the input file");
        return true;
    }
    const std::streamoff size = in.tellg();
    if (size < 0 || size > LARGEST) {
        messages.push_back(path + ": the input file is larger than 64 MiB");
        return true;
    }
    std::string text(static_cast<size_t>(size), '\0');
    in.seekg(0);
    if (!in.read(text.data(), size)) {
        messages.push_back(path + ": cannot read the input file");
        return true;
    }
    std::vector<CInputScriptError> errors;
    const bool failed = script.parse(text, errors);
    for (const CInputScriptError& error : errors)
        messages.push_back(formatInputError(path, error));
    return failed;
}

} // namespace velnora::headless
