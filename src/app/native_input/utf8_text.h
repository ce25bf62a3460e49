#pragma once
// UTF-8 stepping for the editors. Text may come from a UTF-8 game unchecked,
// so every step tolerates broken sequences: a byte that does not start a
// complete sequence counts as one character.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/encoding.h"

namespace velnora::utf8 {

// Bytes of the character at `pos` (1 for a broken sequence, 0 at the end).
size_t characterLength(std::string_view text, size_t pos);
// Start of the character that ends at `pos`; 0 at the start.
size_t previousCharacter(std::string_view text, size_t pos);
// The code point at `pos` (U+FFFD for a broken sequence).
char32_t decode(std::string_view text, size_t pos);
size_t characterCount(std::string_view text);
// Byte offset of the character `index`, clamped to the text's end.
size_t offsetOfCharacter(std::string_view text, size_t index);
// Without C0 controls and DEL: a one-line editor keeps no line breaks or tabs.
std::string withoutControls(std::string_view text);
// At most `count` characters of `text` in `encoding`, never cutting one apart.
std::string cutToCharacters(std::string_view text, size_t count, ENCODING encoding);

} // namespace velnora::utf8
