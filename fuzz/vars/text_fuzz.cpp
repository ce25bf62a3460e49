// The text algorithms of the var tag over arbitrary bytes: the first byte
// picks the encoding, the rest is split into source, delimiter and escape.
#include "vars/text_functions.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const auto encoding = static_cast<velnora::ENCODING>(data[0] % 3);
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t cut = text.find('\0');
    std::string_view source = text.substr(0, cut);
    std::string_view rest = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
    std::string_view delimiter = rest.substr(0, rest.find('\0'));
    velnora::explodeText(source, delimiter, "\\", encoding);
    velnora::explodeText(source, ",", delimiter, encoding);
    velnora::characterCount(source, encoding);
    velnora::urlDecode(source);
    velnora::urlEncode(source);
    velnora::base64Encode(source);
    velnora::characterReferencesToUtf8(source);
    velnora::formatFileTime(source, velnora::CCalendarTime{});
    velnora::detectEncoding(source);
    return 0;
}
