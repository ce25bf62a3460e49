#include "native_game.h"

#include "base/dynamic_variables.h"
#include "base/system_ini.h"
#include "app/launcher/game_session.h"
#include "fs/file_context.h"
#include "script/game_files.h"

#include <gtest/gtest.h>

#include <iostream>

namespace velnora::test {

CNativeGame::CNativeGame(
    const std::map<std::string, std::string>& files, const std::string& input, CNativeInputHost host)
{
    for (const auto& [name, contents] : files)
        m_dir.write(name, contents);
    if (!files.count("system.ini"))
        m_dir.write("system.ini", "[WINDOWS]\nCHARSET=UTF-8\n");
    m_cwd = std::make_unique<CCurrentDir>(m_dir.path());
    m_files->setPackPath(m_dir.str() + "/root.pfs");
    std::optional<std::string> ini = readGameFile(m_files, "system.ini");
    loadSystemIni(m_settings, ini ? std::optional<std::string_view>(*ini) : std::nullopt);
    headless::CInputScript script;
    std::vector<headless::CInputScriptError> errors;
    if (script.parse(input, errors))
        ADD_FAILURE() << "bad input file: " << errors.front().message;
    m_platform = std::make_unique<headless::CHeadlessPlatform>(std::move(script), std::cerr);
    host::CWindowRequest request;
    request.clientWidth = 800;
    request.clientHeight = 600;
    host::IHostWindow* window = m_platform->openWindow(request);
    m_engine = std::make_unique<CVelnora>(m_platform->clock(), *window, m_settings, m_files);
    host.clock = &m_platform->clock();
    m_native = registerNativeInputTags(*m_engine, std::move(host));
    if (m_engine->boot(false))
        ADD_FAILURE() << "boot failed";
}

CNativeGame::~CNativeGame()
{
    m_native.reset();
    m_engine.reset();
    setEngineEncoding(ENCODING_UTF8);
}

void CNativeGame::frames(int64_t count)
{
    for (int64_t i = 0; i < count && m_engine->status() != STATUS_ENDED; ++i, ++m_frame) {
        m_platform->beginFrame(m_frame);
        host::IHostWindow& window = *m_platform->window();
        host::CHostEvent event;
        while (window.pollEvent(event))
            if (!m_native->claimEvent(event))
                routeWindowEvent(*m_engine, window, event);
        m_engine->update(m_platform->clock().timeGetTime());
    }
}

} // namespace velnora::test
