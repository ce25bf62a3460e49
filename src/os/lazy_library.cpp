/*
 * Keeps one record per shared-library name for the whole process, opens each library at most once
 * under std::call_once, and looks up symbols in it. require is the fatal lookup that the
 * forwarding macro relies on.
 */
#include "os/lazy_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace velnora::os {

CLazyLibrary& CLazyLibrary::named(const std::string& soname)
{
    static std::mutex mutex;
    // The map is allocated and never freed, so forwarders called during exit still find it;
    // std::map nodes do not move, so returned references stay valid as names are added.
    static auto* libraries = new std::map<std::string, CLazyLibrary>();
    const std::lock_guard lock(mutex);
    return libraries->try_emplace(soname, soname).first->second;
}

bool CLazyLibrary::open(std::string& error)
{
    // Concurrent first calls wait for a single dlopen; later calls just read the cached handle or
    // message.
    std::call_once(m_once, [this] {
        // Never closed: its threads and exit handlers may outlive any owner of ours.
        m_handle = dlopen(m_soname.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!m_handle) {
            const char* reason = dlerror();
            m_error = m_soname + " cannot be loaded" + (reason ? std::string(": ") + reason : "");
        }
    });
    if (m_handle)
        return false;
    error = m_error;
    return true;
}

void* CLazyLibrary::find(const char* name)
{
    std::string error;
    // find reuses open's cached outcome, so a missing library gives null rather than a second load
    // attempt.
    return open(error) ? nullptr : dlsym(m_handle, name);
}

void* CLazyLibrary::require(const char* name)
{
    std::string error;
    if (open(error)) {
        std::fprintf(stderr, "velnora: %s\n", error.c_str());
        std::abort();
    }
    void* function = find(name);
    if (!function) {
        std::fprintf(stderr, "velnora: %s has no %s\n", m_soname.c_str(), name);
        std::abort();
    }
    return function;
}

} // namespace velnora::os
