#pragma once
// A small client of Chromium's DevTools protocol over --remote-debugging-pipe:
// JSON messages ended by a NUL byte, commands on fd 3, answers and events on fd 4.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <sys/types.h>

namespace velnora::test {

class CDevToolsPipe {
public:
    // Starts the browser headless with its own profile folder; check running().
    CDevToolsPipe(const std::string& browser, const std::string& profile);
    ~CDevToolsPipe();
    CDevToolsPipe(const CDevToolsPipe&) = delete;
    CDevToolsPipe& operator=(const CDevToolsPipe&) = delete;

    bool running() const { return m_pid > 0; }
    // The command's result; nullopt on an error answer or after `seconds` without one.
    std::optional<nlohmann::json> call(const std::string& method, const nlohmann::json& params,
                                       const std::string& session = {}, int seconds = 20);

    // An installed Chromium (VELNORA_CHROMIUM names another); "" when none.
    static std::string findBrowser();

private:
    pid_t m_pid = -1;
    int m_to = -1;
    int m_from = -1;
    int m_nextId = 1;
    std::string m_buffer;
};

} // namespace velnora::test
