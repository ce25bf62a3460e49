/*
 * Opens web addresses and local documents by spawning xdg-open directly, with no shell, once
 * classifyUrl has refused anything that could pass as an option, holds a control character, or is
 * neither one of four schemes nor an existing non-executable regular file. Each spawned child is
 * kept and reaped without blocking before every open and on destruction.
 */
#include "platform/os/url.h"

#include <algorithm>
#include <cctype>
#include <string>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velnora::os {
namespace {

constexpr std::string_view OPENER = "xdg-open";
constexpr std::string_view SCHEMES[] = { "http:", "https:", "ftp:", "mailto:" };

bool hasControlCharacter(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

bool startsWithScheme(std::string_view url, std::string_view scheme)
{
    // The address must run past its scheme, so a bare "http:" is refused; the address is lowered
    // for comparison, the scheme is already lower case.
    if (url.size() <= scheme.size())
        return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i])
            return false;
    }
    return true;
}

} // namespace

URL_KIND classifyUrl(std::string_view url)
{
    // a leading "-" would reach the opener as an option
    if (url.empty() || url.front() == '-' || hasControlCharacter(url))
        return URL_KIND::REFUSED;
    for (std::string_view scheme : SCHEMES) {
        if (startsWithScheme(url, scheme))
            return URL_KIND::ADDRESS;
    }
    const std::string path(url);
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return URL_KIND::REFUSED;
    if ((info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0)
        return URL_KIND::REFUSED;
    return URL_KIND::DOCUMENT;
}

CUrlOpener::~CUrlOpener() { reap(); }

bool CUrlOpener::openUrl(std::string_view url)
{
    reap();
    if (classifyUrl(url) == URL_KIND::REFUSED)
        return true;
    std::string program(OPENER);
    std::string argument(url);
    // The address goes as one argument, spaces and quotes included.
    char* argv[] = { program.data(), argument.data(), nullptr };
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return true;
    m_children.push_back(child);
    return false;
}

// The opener hands the address to the desktop and exits; collect it so that
// no zombie stays behind.
void CUrlOpener::reap()
{
    std::erase_if(m_children, [](pid_t child) {
        int status = 0;
        // 0 means still running, so the child is kept; its pid or -1 drops it.
        return waitpid(child, &status, WNOHANG) != 0;
    });
}

} // namespace velnora::os
