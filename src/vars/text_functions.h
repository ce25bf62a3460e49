#pragma once
// The text algorithms behind the var tag, free of any store or engine.
#include "base/encoding.h"
#include "os/charset.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velnora {

// Splits at every occurrence of `delimiter`; a byte found in `escape` makes the
// next byte plain (a line feed after it stays examined). Lead bytes travel with
// their trailing bytes. An empty delimiter never splits.
std::vector<std::string> explodeText(std::string_view source, std::string_view delimiter,
                                     std::string_view escape, ENCODING encoding);

// Number of characters by the multibyte rule of `encoding`.
size_t characterCount(std::string_view text, ENCODING encoding);

std::string urlEncode(std::string_view text);
// "+" is a space, "%" and two bytes give the byte they spell in hexadecimal
// (up to the first non-digit); a "%" with fewer than two bytes left stays.
std::string urlDecode(std::string_view text);

std::string base64Encode(std::string_view bytes);

// "&#n;" and "&#xh;" become the UTF-8 of the code unit n & 0xFFFF.
std::string characterReferencesToUtf8(std::string_view text);

struct CCalendarTime {
    int year = 1970;
    int month = 1; // 1-12
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Replaces yyyy/yy, MM/M, dd/d, hh/h, mm/m, ss/s in that order; a short form
// only when its long form does not occur. An empty format is the default.
std::string formatFileTime(std::string_view format, const CCalendarTime& time);
inline constexpr std::string_view kDefaultFileTimeFormat = "yyyy/MM/dd hh:mm:ss";

// Guesses the encoding of Japanese text from its first 8192 bytes.
enum class TEXT_ENCODING { SJIS, EUC, JIS, UTF8 };
TEXT_ENCODING detectEncoding(std::string_view text);
// "sjis", "euc", "jis", "utf8"; nullopt for anything else.
std::optional<TEXT_ENCODING> encodingByName(std::string_view name);
// The code page that carries an encoding.
os::CODEPAGE codePageOf(TEXT_ENCODING encoding);

// A floating value truncated toward zero, clamped to the 32-bit range (NaN 0).
int32_t truncateToInt(double value);

} // namespace velnora
