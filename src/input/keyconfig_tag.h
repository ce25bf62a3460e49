#pragma once
// The keyconfig tag: role=N keys="K1,K2,..." rebinds one role. The engine's
// tag registry calls this with the block's parameters.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "input/key_config.h"

namespace velnora {

// Where the tag reports script errors; the engine adds file and line.
class IInputReport {
public:
    virtual ~IInputReport() = default;
    // `level` 1 error, 2 warning, 3 trace; `message` is UTF-8.
    virtual void report(int32_t level, std::string_view message) = 0;
};

// Clears the role, then adds every listed code. Without "role" it reports an
// error and changes nothing; without "keys" the role ends up empty. True when
// an error was reported.
bool runKeyConfigTag(const std::map<std::string, std::string>& parameters, CKeyConfig& config, IInputReport& report);

} // namespace velnora
