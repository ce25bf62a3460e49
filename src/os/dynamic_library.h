#pragma once
// [X] load a shared object by path or by the loader's search rules
// [X] exported functions by name  [ ] Windows module names (.dll) translated
#include "host/dynamic_library.h"

namespace velnora::os {

class CLibraryLoader : public host::ILibraryLoader {
public:
    // Names without a slash follow the system loader's search (never the
    // current folder); the caller decides which path to pass.
    std::unique_ptr<host::IDynamicLibrary> load(std::string_view path) override;
};

} // namespace velnora::os
