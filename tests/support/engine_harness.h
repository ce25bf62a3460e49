#pragma once
// An engine on the headless platform over a tiny game folder, for tests that
// need to reach into the engine between frames.
#include "base/dynamic_variables.h"
#include "engine/velnora.h"
#include "fs/file_context.h"
#include "platform/headless/headless_platform.h"
#include "support/temp_dir.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace velnora::test {

using FILES = std::map<std::string, std::string>;

class CEngineHarness {
public:
    // Writes the files (and a UTF-8 system.ini unless given) and boots.
    explicit CEngineHarness(const std::map<std::string, std::string>& files, std::string input = {},
                            CEngineServices services = {}, CSystemHost systemHost = {});
    // What a program adds to its engine between making and booting it (tags
    // of its own), and the window events it takes before the engine does.
    using BEFORE_BOOT = std::function<void(CVelnora& engine, headless::CHeadlessPlatform& platform)>;
    using EVENT_CLAIM = std::function<bool(const host::CHostEvent& event)>;
    CEngineHarness(const std::map<std::string, std::string>& files, std::string input, const BEFORE_BOOT& beforeBoot,
                   EVENT_CLAIM claim);
    ~CEngineHarness();

    bool bootFailed() const { return m_bootFailed; }
    // The input file had a line the platform cannot read.
    bool inputFailed() const { return m_inputFailed; }
    CVelnora& engine() { return *m_engine; }
    headless::CHeadlessPlatform& platform() { return *m_platform; }
    // Runs `count` frames (fewer when the scenario ends).
    void frames(int64_t count);
    int64_t frame() const { return m_frame; }
    std::string var(const std::string& name) { return m_engine->variables().getString(name); }
    bool has(const std::string& name) { return m_engine->variables().find(name) != nullptr; }
    const std::string& log() const { return m_log; }

private:
    void start(const std::map<std::string, std::string>& files, std::string input, CEngineServices services,
               CSystemHost systemHost, const BEFORE_BOOT& beforeBoot);

    CTempDir m_dir;
    std::unique_ptr<CCurrentDir> m_cwd;
    CDynamicVariables m_settings;
    std::shared_ptr<CFileContext> m_files = std::make_shared<CFileContext>();
    std::unique_ptr<headless::CHeadlessPlatform> m_platform;
    std::unique_ptr<CVelnora> m_engine;
    EVENT_CLAIM m_claim;
    std::string m_log;
    int64_t m_frame = 0;
    bool m_bootFailed = false;
    bool m_inputFailed = false;
};

} // namespace velnora::test
