// Untrusted bytes as a starting text (game text is not checked UTF-8) and a
// sequence of edits: nothing may read outside the text, and the caret, the
// selection and the composition cursor must stay inside what they index.
#include "app/native_input/line_editor.h"
#include "app/native_input/utf8_text.h"

#include <cstdlib>
#include <string_view>

using namespace velnora;

namespace {

// Aborts rather than asserting, so a broken invariant stops the run in any build and the fuzzer
// reports it.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The input splits at its first NUL: the bytes before it are the starting text and the bytes
    // after it are the edit stream. With no NUL, everything is text and no edits run. For example,
    // "ab\0\x41x" gives text "ab" and edits "\x41x".
    const size_t split = bytes.find('\0');
    const std::string_view text = bytes.substr(0, split);
    std::string_view ops = split == std::string_view::npos ? std::string_view() : bytes.substr(split + 1);

    CLineEditor editor(text);
    check(utf8::characterCount(text) <= text.size());
    for (ENCODING encoding : { ENCODING_SJIS, ENCODING_UTF8 })
        check(utf8::cutToCharacters(text, 7, encoding).size() <= text.size());
    while (!ops.empty()) {
        const auto op = static_cast<uint8_t>(ops.front());
        ops.remove_prefix(1);
        // Each op byte packs a payload length of 0-7 in bits 5-7, a select flag in bit 4 and a
        // command in bits 0-3. For example, 0x41 is insert (0) with a 2-byte payload. substr
        // shortens the payload when the stream runs out.
        const std::string_view piece = ops.substr(0, op >> 5);
        const bool select = (op & 0x10) != 0;
        switch (op & 0x0F) {
        case 0:
            editor.insert(piece);
            // Only commands that take a payload consume it. Other commands leave the following
            // bytes to be read as the next ops.
            ops.remove_prefix(piece.size());
            break;
        case 1:
            editor.backspace();
            break;
        case 2:
            editor.deleteForward();
            break;
        case 3:
            editor.moveLeft(select);
            break;
        case 4:
            editor.moveRight(select);
            break;
        case 5:
            editor.home(select);
            break;
        case 6:
            editor.end(select);
            break;
        case 7:
            editor.selectAll();
            break;
        case 8:
            editor.cutSelection();
            break;
        case 9:
            // The cursor is op >> 5 even when the stream ran short and piece is shorter. So the
            // requested cursor can lie past the end of the composition.
            editor.setComposition(piece, op >> 5);
            ops.remove_prefix(piece.size());
            break;
        case 10:
            editor.setComposition("", 0);
            break;
        // Commands 11-15 all replace the whole text with the payload.
        default:
            editor.setText(piece);
            ops.remove_prefix(piece.size());
            break;
        }
        // These bounds are checked after every single edit, not just at the end, so the first edit
        // that breaks one is the one reported.
        check(editor.caret() <= editor.text().size());
        check(editor.anchor() <= editor.text().size());
        check(editor.compositionCursor() <= editor.composition().size());
        check(editor.shownCaret() <= editor.shownText().size());
        check(editor.selectedText().size() <= editor.text().size());
        // Stepping back one character from any caret position must never land after the caret.
        const size_t back = utf8::previousCharacter(editor.text(), editor.caret());
        check(back <= editor.caret());
    }
    return 0;
}
