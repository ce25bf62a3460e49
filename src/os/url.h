#pragma once
// [X] web addresses (http, https, ftp, mailto) through the desktop's opener
// [X] existing documents by path or file:// address  [ ] program files (refused)
// [X] no shell: the address is one argument, never a command line
#include <optional>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "host/url_opener.h"

namespace velnora::os {

enum class URL_KIND { ADDRESS, DOCUMENT, REFUSED };

// What the opener would do with `url`: a web or mail address is handed on as
// it stands; a file:// address or anything else must name an existing file
// that is not a program.
URL_KIND classifyUrl(std::string_view url);

class CUrlOpener : public host::IUrlOpener {
public:
    ~CUrlOpener() override;
    bool openUrl(std::string_view url) override;
    // The desktop's opener takes no start options; `block` waits for it.
    bool openDocument(std::string_view file, std::string_view option, bool block) override;

private:
    std::optional<pid_t> spawn(std::string_view url);
    void reap();
    std::vector<pid_t> m_children;
};

} // namespace velnora::os
