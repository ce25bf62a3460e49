#pragma once
// The tag names the engine registers. Lint runs without an engine, so it
// keeps this list; tests/engine/known_tags_test.cpp compares it with the
// registry of a real session.
#include <string_view>
#include <unordered_set>

namespace velnora::tool {

const std::unordered_set<std::string_view>& knownTagNames();

} // namespace velnora::tool
