/*
 * Builds a game session from the runner's parts: it opens the optional log file and turns the log
 * file and the optional GPU renderer into the sink and renderer bundle that the CGameSession
 * constructor takes. openLogFile runs first; its FILE_PTR and the renderer must stay alive for the
 * session's whole life.
 */
#include "app/launcher/session_setup.h"

#include "app/launcher/game_session.h"
#include "app/launcher/launcher_options.h"
#include "host/platform.h"
#include "os/files.h"
#include "platform/gl/gpu_renderer.h"

#include <ostream>

namespace velnora {

bool openLogFile(const CLauncherOptions& options, std::ostream& errors, FILE_PTR& log)
{
    // No --log option, or a successful open, counts as success; the assignment inside the test
    // stores the opened file in `log`.
    if (options.logFile.empty() || (log = FILE_PTR(os::openFile(options.logFile, "wb"))))
        return false;
    errors << "velnora: cannot write the log file " << options.logFile << "\n";
    return true;
}

std::unique_ptr<CGameSession> createSession(CGameContext& context, host::IPlatform& platform,
                                            host::IHostWindow& window, const CLauncherOptions& options,
                                            std::FILE* log, const std::shared_ptr<CGpuRenderer>& gpu)
{
    // With no log file the sink stays empty and is passed on that way.
    CGameSession::LOG_SINK logSink;
    if (log) {
        logSink = [log](std::string_view utf8) {
            // Each chunk is flushed at once, so the file already holds every line written before
            // any later failure.
            std::fwrite(utf8.data(), 1, utf8.size(), log);
            std::fflush(log);
        };
    }
    CSessionRenderer renderer;
    // With no gpu the renderer bundle stays empty, which the header calls drawing in software.
    if (gpu) {
        renderer.renderer = gpu;
        // Only the raw pointer is captured, so the renderer must outlive the session, as the
        // header requires.
        renderer.setLayerFactory = [gpu = gpu.get()](CSessionRenderer::LAYER_FACTORY factory) {
            gpu->setLayerFactory(std::move(factory));
        };
    }
    return std::make_unique<CGameSession>(context, CGameSeams::of(platform, window), options, std::move(logSink),
                                          std::move(renderer));
}

} // namespace velnora
