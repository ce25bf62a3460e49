#pragma once
// The command line as the settings store keeps it under ApplicationArguments.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velnora {

// Keys compared bytewise; a repeated key keeps its last value.
using ARGUMENT_MAP = std::map<std::string, std::string, std::less<>>;

// Parses the argument text after the program name. "/name" and "-name" are
// options taking the next word, or a quoted text, as value ("" when another
// option or the end follows); other words are positional, keyed "0", "1", ...
// Only spaces separate words; quotes (" or ') have no escapes.
ARGUMENT_MAP parseCommandLine(std::string_view text);

// Rebuilds one argument text from arguments the shell has already split,
// quoting those that hold spaces so that parseCommandLine sees them whole.
std::string joinArguments(const std::vector<std::string>& arguments);

class CDynamicVariables;

// Parses `text` and stores the map as ApplicationArguments of `store`.
void storeCommandLine(CDynamicVariables& store, std::string_view text);

} // namespace velnora
