#pragma once
// Game names to host paths and back. Game names use '\' and, unless the engine
// encoding is UTF-8, Shift-JIS; the host file system wants UTF-8 and '/'.
#include "base/encoding.h"

#include <string>
#include <string_view>

namespace velnora {

std::string hostPath(std::string_view name, ENCODING encoding);
// '\' to '/' in the name's own encoding, stepping over multibyte characters
// so that a trail byte 0x5C stays: a path as log lines show it.
std::string slashedPath(std::string_view name, ENCODING encoding);
std::string guestName(std::string_view hostName, ENCODING encoding);

} // namespace velnora
