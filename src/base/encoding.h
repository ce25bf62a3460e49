#pragma once
// Encoding kinds and the multibyte stepping rule every text walker shares.
#include "os/charset.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velnora {

enum ENCODING : int32_t {
    ENCODING_SJIS = 0,  // Shift-JIS (CP932)
    ENCODING_EUCJP = 1, // EUC-JP
    ENCODING_UTF8 = 2,
};

// The encoding of the game started last in this process, kept only for the
// few readers that do not reach their game's context yet. Start-up sets it
// together with the context's.
ENCODING processEncodingFallback();
void setProcessEncodingFallback(ENCODING encoding);

// A value on one line: backslashes doubled, then line feeds as \n; trail
// bytes of multibyte characters (in `encoding`) are never touched.
std::string escapeValueLines(const std::string& value, ENCODING encoding);

// Whether `byte` begins a multibyte character under `encoding`; when it does,
// `trailing` receives the number of bytes that follow it. In UTF-8 a stray
// continuation byte counts as a lead byte with no trailing bytes.
bool isLeadByte(uint8_t byte, ENCODING encoding, int& trailing);

// Length in bytes of the character starting at text[pos], never past the end.
inline size_t charLength(std::string_view text, size_t pos, ENCODING encoding)
{
    int trailing = 0;
    if (pos >= text.size())
        return 0;
    if (!isLeadByte(static_cast<uint8_t>(text[pos]), encoding, trailing))
        return 1;
    size_t length = 1 + static_cast<size_t>(trailing);
    return pos + length <= text.size() ? length : text.size() - pos;
}

// The code page that carries an encoding kind (CP932 for Shift-JIS).
os::CODEPAGE codePage(ENCODING encoding);

// Converts between encoding kinds; same kinds pass the text through unchanged,
// unchecked. STRICT gives nullopt on an unconvertible character, REPLACE puts
// "?" in its place.
[[nodiscard]] std::optional<std::string> convertText(std::string_view text, ENCODING from, ENCODING to,
                                       os::CONVERT mode = os::CONVERT::STRICT);
// Between a game's encoding and UTF-8.
[[nodiscard]] std::optional<std::string> engineToUtf8(std::string_view text, ENCODING encoding,
                                                      os::CONVERT mode = os::CONVERT::STRICT);
[[nodiscard]] std::optional<std::string> utf8ToEngine(std::string_view utf8, ENCODING encoding,
                                                      os::CONVERT mode = os::CONVERT::STRICT);

// An engine message, written in UTF-8 in our sources, in the game's encoding.
std::string engineText(std::string_view utf8, ENCODING encoding);

} // namespace velnora
