#pragma once
// The one way both runners build their game session: the seams come from the
// platform (its clock, console, audio device...), the log goes to the run's
// log file or else the console, and the picture is drawn by the runner's
// OpenGL renderer or else in software.
#include "app/launcher/run_support.h"

#include <iosfwd>
#include <memory>

namespace velnora {

class CGameContext;
class CGameSession;
class CGpuRenderer;
struct CLauncherOptions;
namespace host {
class IHostWindow;
class IPlatform;
} // namespace host

// Opens --log's file when one is asked for; true on failure, reported on `errors`.
[[nodiscard]] bool openLogFile(const CLauncherOptions& options, std::ostream& errors, FILE_PTR& log);

// `window` is the platform's or one over it; `log` (may be null) and `gpu`
// (null: software) must outlive the session, as must the platform and `context`.
std::unique_ptr<CGameSession> createSession(CGameContext& context, host::IPlatform& platform,
                                            host::IHostWindow& window, const CLauncherOptions& options,
                                            std::FILE* log, const std::shared_ptr<CGpuRenderer>& gpu);

} // namespace velnora
