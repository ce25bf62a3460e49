/*
 * Loads shared objects with dlopen and finds their exported functions with dlsym. Each loaded
 * library is owned by a CDynamicLibrary that closes its handle when destroyed, so functions found
 * through it stay usable only while it lives.
 */
#include "os/dynamic_library.h"

#include <cstring>
#include <string>

#include <dlfcn.h>

namespace velnora::os {
namespace {

class CDynamicLibrary : public host::IDynamicLibrary {
public:
    explicit CDynamicLibrary(void* handle)
        : m_handle(handle)
    {
    }
    ~CDynamicLibrary() override { dlclose(m_handle); }
    CDynamicLibrary(const CDynamicLibrary&) = delete;
    CDynamicLibrary& operator=(const CDynamicLibrary&) = delete;

    FUNCTION findFunction(std::string_view name) const override
    {
        const std::string symbol(name);
        // c_str would cut a name at an embedded NUL and look up a different symbol, so such a name
        // finds nothing.
        if (symbol.find('\0') != std::string::npos)
            return nullptr;
        void* address = dlsym(m_handle, symbol.c_str());
        FUNCTION function = nullptr;
        static_assert(sizeof(function) == sizeof(address));
        // Copying the bytes turns dlsym's object pointer into a function pointer without a direct
        // cast between the two kinds.
        std::memcpy(&function, &address, sizeof(function));
        return function;
    }

private:
    void* m_handle;
};

} // namespace

std::unique_ptr<host::IDynamicLibrary> CLibraryLoader::load(std::string_view path)
{
    const std::string file(path);
    if (file.empty() || file.find('\0') != std::string::npos)
        return nullptr;
    // RTLD_NOW resolves every symbol here, so a missing one fails the load instead of a later
    // call; RTLD_LOCAL keeps its symbols from later libraries.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    return std::make_unique<CDynamicLibrary>(handle);
}

} // namespace velnora::os
