#pragma once
// A tiny game on the headless platform with the dialog and ime tags, its
// window events offered to them before the engine, as the main window does.
#include "base/dynamic_variables.h"
#include "fs/file_context.h"
#include "app/native_input/native_input.h"
#include "engine/velnora.h"
#include "platform/headless/headless_platform.h"
#include "support/temp_dir.h"

#include <map>
#include <memory>
#include <string>

namespace velnora::test {

class CNativeGame {
public:
    // Writes the files (and a UTF-8 system.ini unless given) and boots.
    CNativeGame(const std::map<std::string, std::string>& files, const std::string& input, CNativeInputHost host = {});
    ~CNativeGame();

    void frames(int64_t count);
    CVelnora& engine() { return *m_engine; }
    CNativeInput& native() { return *m_native; }
    headless::CHeadlessPlatform& platform() { return *m_platform; }
    std::string var(const std::string& name) { return m_engine->variables().getString(name); }
    bool has(const std::string& name) { return m_engine->variables().find(name) != nullptr; }

private:
    CTempDir m_dir;
    std::unique_ptr<CCurrentDir> m_cwd;
    CDynamicVariables m_settings;
    std::shared_ptr<CFileContext> m_files = std::make_shared<CFileContext>();
    std::unique_ptr<headless::CHeadlessPlatform> m_platform;
    std::unique_ptr<CVelnora> m_engine;
    std::shared_ptr<CNativeInput> m_native;
    int64_t m_frame = 0;
};

} // namespace velnora::test
