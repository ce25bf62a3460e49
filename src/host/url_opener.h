#pragma once
// Hands an address or a document to the user's desktop (browser, viewer).
#include <string_view>

namespace velnora::host {

class IUrlOpener {
public:
    virtual ~IUrlOpener() = default;
    // True on failure. The engine ignores failures; they are for the log.
    virtual bool openUrl(std::string_view url) = 0;
    // A document with the start options of the shell; `block` waits until
    // the opener has handed it on. Openers without options open it plainly.
    virtual bool openDocument(std::string_view file, std::string_view option, bool block)
    {
        (void)option;
        (void)block;
        return openUrl(file);
    }
};

} // namespace velnora::host
