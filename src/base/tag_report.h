#pragma once
// Where a tag reports problems with the block being run. The engine adds the
// block's file and line and the call-stack indent; messages are UTF-8 as they
// stand in the sources and the log converts them to its encoding.
#include <cstdint>
#include <string_view>

namespace velnora {

class ITagReport {
public:
    enum LEVEL : int32_t { LEVEL_ERROR = 1, LEVEL_WARNING = 2, LEVEL_TRACE = 3 };
    virtual ~ITagReport() = default;
    virtual void report(LEVEL level, std::string_view message) = 0;
};

} // namespace velnora
