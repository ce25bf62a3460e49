#pragma once
// Writing a whole buffer to a descriptor, through short writes and signals.
#include <cstddef>

namespace velnora::os {

// True on failure (errno tells why).
[[nodiscard]] bool writeAll(int fd, const void* bytes, size_t size);

} // namespace velnora::os
