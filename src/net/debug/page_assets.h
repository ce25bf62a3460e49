#pragma once
// The browser debugger's page, built into the program: index.html, its
// script and its style, served under /velnora/.
#include <cstddef>
#include <string_view>

namespace velnora {

struct CPageAsset {
    const char* name;
    const unsigned char* data;
    size_t size;
};

// The file of that name (no folders); null when there is none.
const CPageAsset* findPageAsset(std::string_view name);

} // namespace velnora
