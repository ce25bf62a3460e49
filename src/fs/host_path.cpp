/*
 * hostPath turns game names into UTF-8 with '/' separators; guestName turns host names back into
 * the game encoding and leaves separators alone. Pure-ASCII names skip conversion.
 */
#include "fs/host_path.h"

#include "os/charset.h"

#include <algorithm>

namespace velnora {

namespace {

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
}

} // namespace

std::string slashedPath(std::string_view name, ENCODING encoding)
{
    std::string out(name);
    for (size_t i = 0; i < out.size();) {
        size_t length = charLength(out, i, encoding);
        if (length == 1 && out[i] == '\\')
            out[i] = '/';
        i += length;
    }
    return out;
}

std::string hostPath(std::string_view name, ENCODING encoding)
{
    // Any encoding other than UTF-8 is converted as CP932.
    if (encoding == ENCODING_UTF8 || isAscii(name))
        return slashedPath(name, ENCODING_UTF8);
    if (auto utf8 = os::convert(name, os::CODEPAGE::CP932, os::CODEPAGE::UTF8))
        return slashedPath(*utf8, ENCODING_UTF8);
    // If conversion fails, the raw bytes are kept and only separators change, stepping over
    // multibyte characters.
    return slashedPath(name, encoding);
}

std::string guestName(std::string_view hostName, ENCODING encoding)
{
    if (encoding == ENCODING_UTF8 || isAscii(hostName))
        return std::string(hostName);
    if (auto sjis = os::convert(hostName, os::CODEPAGE::UTF8, os::CODEPAGE::CP932))
        return *sjis;
    return std::string(hostName);
}

} // namespace velnora
