/*
 * Converts a UTF-8 message to code page 932 for a Shift-JIS parser, returning it unchanged for
 * other encodings or when conversion fails.
 */
#include "script/parser_messages.h"

#include "os/charset.h"

namespace velnora::parser_message {

std::string localise(std::string_view text, ENCODING encoding)
{
    if (encoding != ENCODING_SJIS)
        return std::string(text);
    // REPLACE lets unmappable characters be substituted; only a conversion that yields no value
    // falls back to the UTF-8 text.
    return os::convert(text, os::CODEPAGE::UTF8, os::CODEPAGE::CP932, os::CONVERT::REPLACE).value_or(std::string(text));
}

} // namespace velnora::parser_message
