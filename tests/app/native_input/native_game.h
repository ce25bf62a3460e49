#pragma once
// A tiny game on the shared engine harness with the dialog and ime tags, its
// window events offered to them before the engine, as the main window does.
#include "app/native_input/native_input.h"
#include "engine_harness.h"

#include <map>
#include <memory>
#include <string>

namespace velnora::test {

class CNativeGame {
public:
    // Writes the files (and a UTF-8 system.ini unless given) and boots.
    CNativeGame(const std::map<std::string, std::string>& files, const std::string& input, CNativeInputHost host = {});
    ~CNativeGame();

    void frames(int64_t count) { m_harness.frames(count); }
    CVelnora& engine() { return m_harness.engine(); }
    CNativeInput& native() { return *m_native; }
    headless::CHeadlessPlatform& platform() { return m_harness.platform(); }
    std::string var(const std::string& name) { return m_harness.var(name); }
    bool has(const std::string& name) { return m_harness.has(name); }

private:
    // Set while the harness boots, so it is declared first.
    std::shared_ptr<CNativeInput> m_native;
    CEngineHarness m_harness;
};

} // namespace velnora::test
