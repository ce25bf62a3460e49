#pragma once
// Secrets of one run and the folders they may live in.
//   [X] a per-user runtime folder only its owner can enter
//   [X] files readable by their owner only
//   [X] bytes from the system's random source
//   [X] paths with their links resolved
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velnora::os {

// "velnora" in the user's private runtime folder (`runtimeDirectory`):
// created with mode 0700 and checked to be a real folder of this user that
// nobody else can enter. `base` replaces the runtime folder (tests). nullopt
// when no such folder can be had.
std::optional<std::string> privateRuntimeFolder(const std::optional<std::string>& base = std::nullopt);

// Replaces `path` with `bytes` in a file of mode 0600 (written beside it,
// then renamed; a link at `path` is replaced, not followed). True on failure.
[[nodiscard]] bool writePrivateFile(const std::string& path, std::string_view bytes);

// `count` bytes from the kernel's random source; nullopt when it fails.
std::optional<std::string> randomBytes(size_t count);

// The absolute path with ".", ".." and every link resolved; nullopt when it
// does not exist.
std::optional<std::string> resolvedPath(const std::string& path);

} // namespace velnora::os
