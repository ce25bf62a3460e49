#pragma once
// Helpers of the tests that run a real server: a loopback port nothing
// listens on, and an environment variable set for one test.

#include <optional>
#include <string>

namespace velnora::test {

// A port in 20000..39999 that is free on 127.0.0.1 now (0 when none was found).
int freeLoopbackPort();

// Sets NAME for the object's life, then restores what was there (or unsets it).
class CScopedEnv {
public:
    CScopedEnv(std::string name, const std::string& value);
    ~CScopedEnv();
    CScopedEnv(const CScopedEnv&) = delete;
    CScopedEnv& operator=(const CScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_saved;
};

} // namespace velnora::test
