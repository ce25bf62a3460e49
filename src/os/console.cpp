#include "os/console.h"

#include <cstdio>

namespace velnora::os {

void CConsole::write(std::string_view utf8)
{
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout); // a log line must survive a crash right after it
}

} // namespace velnora::os
