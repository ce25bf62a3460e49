#pragma once
// A shared library opened on first use and kept for the life of the process.
// For libraries whose functions the program defines itself and forwards
// (VELNORA_FORWARD below): the program then does not load them, nor the
// libraries they bring, until a run needs them.
#include <mutex>
#include <string>

namespace velnora::os {

class CLazyLibrary {
public:
    explicit CLazyLibrary(const char* soname) : m_soname(soname) { }
    CLazyLibrary(const CLazyLibrary&) = delete;
    CLazyLibrary& operator=(const CLazyLibrary&) = delete;

    // Opens it once; false when it can be used, otherwise `error` says why.
    bool open(std::string& error);
    // The exported function's address. Ends the program with a message when
    // the library or the function is missing: callers ask `open` first.
    void* require(const char* name);

private:
    const char* m_soname;
    std::once_flag m_once;
    void* m_handle = nullptr;
    std::string m_error;
};

} // namespace velnora::os

// Defines the C function NAME, declared by the library's own header, to call
// the library's NAME (resolved on the first call).
#define VELNORA_FORWARD(LIBRARY, RESULT, NAME, PARAMETERS, ARGUMENTS)                                               \
    extern "C" RESULT NAME PARAMETERS                                                                             \
    {                                                                                                             \
        static const auto call = reinterpret_cast<decltype(&NAME)>((LIBRARY).require(#NAME));                     \
        return call ARGUMENTS;                                                                                    \
    }
