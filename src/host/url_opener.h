#pragma once
// Hands an address or a document to the user's desktop (browser, viewer).
#include <string_view>

namespace velnora::host {

class IUrlOpener {
public:
    virtual ~IUrlOpener() = default;
    // True on failure. The engine ignores failures; they are for the log.
    virtual bool openUrl(std::string_view url) = 0;
};

} // namespace velnora::host
