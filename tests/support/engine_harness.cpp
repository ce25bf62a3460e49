/*
 * Boots an engine on the headless platform over a temporary game folder and steps it frame by
 * frame. Both constructors lead into start. start writes the files and switches the current
 * directory. It then loads settings and encoding from system.ini, parses the input script, opens
 * an 800×600 window, builds the engine and boots it. frames then pumps window events, letting the
 * claim callback take them first, and updates the engine with the platform clock.
 */
#include "engine_harness.h"

#include "app/launcher/game_session.h"
#include "base/dynamic_variables.h"
#include "base/system_ini.h"
#include "fs/file_context.h"
#include "game_run.h"
#include "script/game_files.h"

#include <iostream>
#include <vector>

namespace velnora::test {

CEngineHarness::CEngineHarness(const std::map<std::string, std::string>& files, std::string input,
                               CEngineServices services, CSystemHost systemHost)
{
    start(files, std::move(input), std::move(services), std::move(systemHost), {});
}

CEngineHarness::CEngineHarness(const std::map<std::string, std::string>& files, std::string input,
                               const BEFORE_BOOT& beforeBoot, EVENT_CLAIM claim)
    : m_claim(std::move(claim))
{
    start(files, std::move(input), {}, {}, beforeBoot);
}

void CEngineHarness::start(const std::map<std::string, std::string>& files, std::string input,
                           CEngineServices services, CSystemHost systemHost, const BEFORE_BOOT& beforeBoot)
{
    for (const auto& [name, contents] : files)
        m_dir.write(name, contents);
    if (!files.count("system.ini"))
        m_dir.write("system.ini", systemIni());
    m_cwd = std::make_unique<CCurrentDir>(m_dir.path());
    m_files->setPackPath(m_dir.str() + "/root.pfs");
    std::optional<std::string> ini = readGameFile(m_files, "system.ini");
    // system.ini is read through the file context; when it cannot be read, loadSystemIni gets
    // nullopt.
    m_files->setEncoding(loadSystemIni(m_settings, ini ? std::optional<std::string_view>(*ini) : std::nullopt));
    setProcessEncodingFallback(m_files->encoding());
    headless::CInputScript script;
    std::vector<headless::CInputScriptError> errors;
    m_inputFailed = script.parse(input, errors); // a bad line of a test shows as an event that never comes
    m_platform = std::make_unique<headless::CHeadlessPlatform>(std::move(script), std::cerr);
    host::CWindowRequest request;
    request.clientWidth = 800;
    request.clientHeight = 600;
    host::IHostWindow* window = m_platform->openWindow(request);
    m_engine = std::make_unique<CVelnora>(m_platform->clock(), *window, m_settings, m_files, std::move(services),
                                          std::move(systemHost));
    m_engine->setLogConsole([this](std::string_view text) { m_log += text; });
    // Runs before boot so that anything the program adds to the engine is in place when boot runs.
    if (beforeBoot)
        beforeBoot(*m_engine, *m_platform);
    // The boot result is stored rather than checked; tests ask bootFailed.
    m_bootFailed = m_engine->boot(false);
}

CEngineHarness::~CEngineHarness()
{
    // The engine goes before any member because its log callback writes into m_log, which by
    // declaration order would otherwise be destroyed first.
    m_engine.reset();
}

void CEngineHarness::frames(int64_t count)
{
    // m_frame carries over between calls, so frame numbers keep rising across calls; an ended
    // scenario stops the loop early.
    for (int64_t i = 0; i < count && m_engine->status() != STATUS_ENDED; ++i, ++m_frame) {
        m_platform->beginFrame(m_frame);
        host::IHostWindow& window = *m_platform->window();
        host::CHostEvent event;
        while (window.pollEvent(event))
            if (!m_claim || !m_claim(event))
                routeWindowEvent(*m_engine, window, event);
        m_engine->update(m_platform->clock().timeGetTime());
    }
}

} // namespace velnora::test
