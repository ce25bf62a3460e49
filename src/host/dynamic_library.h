#pragma once
// Native libraries that scripts call into. A library stays loaded as long as
// its object lives.
#include <memory>
#include <string_view>

namespace velnora::host {

class IDynamicLibrary {
public:
    // Generic function pointer; callers convert it back to the exported
    // function's real type before calling.
    using FUNCTION = void (*)();

    virtual ~IDynamicLibrary() = default;
    // Null when the library has no such export.
    virtual FUNCTION findFunction(std::string_view name) const = 0;
};

class ILibraryLoader {
public:
    virtual ~ILibraryLoader() = default;
    // Null when the library cannot be loaded.
    virtual std::unique_ptr<IDynamicLibrary> load(std::string_view path) = 0;
};

} // namespace velnora::host
