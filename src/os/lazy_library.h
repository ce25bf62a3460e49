#pragma once
// A shared library opened on first use and kept for the life of the process.
// For libraries whose functions the program defines itself and forwards
// (VELNORA_FORWARD below): the program then does not load them, nor the
// libraries they bring, until a run needs them.
#include <mutex>
#include <string>
#include <utility>

namespace velnora::os {

class CLazyLibrary {
public:
    // The one library of that name for the process, like the functions that
    // forward to it; never destroyed, so calls made while the program exits
    // still find it.
    static CLazyLibrary& named(const std::string& soname);

    explicit CLazyLibrary(std::string soname)
        : m_soname(std::move(soname))
    {
    }
    CLazyLibrary(const CLazyLibrary&) = delete;
    CLazyLibrary& operator=(const CLazyLibrary&) = delete;

    // Opens it once; false when it can be used, otherwise `error` says why.
    bool open(std::string& error);
    // The exported function's address; null when it or the library is missing.
    void* find(const char* name);
    // The exported function's address. Ends the program with a message when
    // the library or the function is missing: callers ask `open` first.
    void* require(const char* name);

private:
    std::string m_soname;
    std::once_flag m_once;
    void* m_handle = nullptr;
    std::string m_error;
};

} // namespace velnora::os

// Defines the C function NAME, declared by the library's own header, to call
// NAME of the library SONAME (resolved on the first call).
#define VELNORA_FORWARD(SONAME, RESULT, NAME, PARAMETERS, ARGUMENTS)                                                   \
    extern "C" RESULT NAME PARAMETERS                                                                                  \
    {                                                                                                                  \
        static const auto call                                                                                         \
            = reinterpret_cast<decltype(&NAME)>(velnora::os::CLazyLibrary::named(SONAME).require(#NAME));              \
        return call ARGUMENTS;                                                                                         \
    }
