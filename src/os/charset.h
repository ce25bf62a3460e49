#pragma once
// Character-set conversion between the code pages game data uses.
#include <optional>
#include <string>
#include <string_view>

namespace velnora::os {

enum class CODEPAGE {
    CP932,     // Shift-JIS with the Windows extensions
    EUCJP,
    ISO2022JP,
    UTF8,
    UTF16LE,   // two bytes a code unit, little-endian, no byte-order mark
};

enum class CONVERT {
    STRICT,   // any byte sequence that does not convert fails the whole call
    REPLACE,  // each unconvertible character becomes "?" (U+003F) and conversion goes on
};

// Converts `text` from one code page to another. With STRICT, returns nullopt
// when some input is invalid, truncated or has no equivalent in `to`; with
// REPLACE, each such character becomes one "?" and the call fails only when
// the platform lacks one of the code pages. Thread-safe; no state carries over
// from one call to the next.
std::optional<std::string> convert(std::string_view text, CODEPAGE from, CODEPAGE to,
                                   CONVERT mode = CONVERT::STRICT);

} // namespace velnora::os
