#include "os/url.h"

#include <algorithm>
#include <cerrno>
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
// These are compared against the lowercased address, so they must stay lowercase; the colon keeps
// "http:" from matching "https:" addresses.
constexpr std::string_view SCHEMES[] = { "http:", "https:", "ftp:", "mailto:" };

bool hasControlCharacter(std::string_view text)
{
    return std::any_of(
        text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

bool startsWithScheme(std::string_view url, std::string_view scheme)
{
    // The address must be longer than the scheme, so "http:" alone is refused.
    if (url.size() <= scheme.size())
        return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i])
            return false;
    }
    return true;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Returns -1 for anything that is not a hex digit, and filePath treats that as a bad escape.
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The path of a file:// address, percent-decoded; empty when it is not one
// this opener accepts (another host, a NUL, a bad escape).
std::string filePath(std::string_view url)
{
    constexpr std::string_view PREFIX = "file://";
    if (!startsWithScheme(url, PREFIX) || url[PREFIX.size()] != '/')
        return {};
    std::string path;
    for (size_t i = PREFIX.size(); i < url.size(); ++i) {
        if (url[i] != '%') {
            path += url[i];
            continue;
        }
        const int high = i + 2 < url.size() ? hexValue(url[i + 1]) : -1;
        const int low = i + 2 < url.size() ? hexValue(url[i + 2]) : -1;
        // %00 is refused because a NUL would cut the path short at stat.
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            return {};
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return path;
}

bool isDocument(const std::string& path)
{
    struct stat info { };
    if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // A regular file with any execute bit set counts as a program.
    return (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0;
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
    if (startsWithScheme(url, "file:"))
        return isDocument(filePath(url)) ? URL_KIND::DOCUMENT : URL_KIND::REFUSED;
    // Anything else is tried as a local path.
    return isDocument(std::string(url)) ? URL_KIND::DOCUMENT : URL_KIND::REFUSED;
}

CUrlOpener::~CUrlOpener()
{
    reap();
}

std::optional<pid_t> CUrlOpener::spawn(std::string_view url)
{
    reap();
    if (classifyUrl(url) == URL_KIND::REFUSED)
        return std::nullopt;
    std::string program(OPENER);
    std::string argument(url);
    // The address is a single argv entry; posix_spawnp finds the program on PATH and no shell
    // parses the text.
    char* argv[] = { program.data(), argument.data(), nullptr };
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return std::nullopt;
    return child;
}

bool CUrlOpener::openUrl(std::string_view url)
{
    const std::optional<pid_t> child = spawn(url);
    if (!child)
        return true;
    // The child is not waited for here; reap collects it on a later spawn or in the destructor
    // once it has exited.
    m_children.push_back(*child);
    return false;
}

bool CUrlOpener::openDocument(std::string_view file, std::string_view option, bool block)
{
    (void)option;
    if (!block)
        return openUrl(file);
    const std::optional<pid_t> child = spawn(file);
    if (!child)
        return true;
    int status = 0;
    // Retries the wait when a signal interrupts it.
    while (waitpid(*child, &status, 0) < 0 && errno == EINTR) {
    }
    // Reports failure when the opener was killed by a signal or exited nonzero.
    return !WIFEXITED(status) || WEXITSTATUS(status) != 0;
}

// The opener hands the address to the desktop and exits; collect it so that
// no zombie stays behind.
void CUrlOpener::reap()
{
    std::erase_if(m_children, [](pid_t child) {
        int status = 0;
        // A running opener returns 0 and stays in the list; a collected pid or an error removes
        // it.
        return waitpid(child, &status, WNOHANG) != 0;
    });
}

} // namespace velnora::os
