#pragma once
// The system tags: logging and the debugger connection, script reloading,
// native calls, the window caption, the browser, the mouse cursor, the
// right-click routine, avoid, automatic mode, skipping, hide and exec.
#include <cstdint>
#include <functional>
#include <string>

namespace velnora {

class CVelnora;
class CProcessCommunication;

namespace host {
class IUrlOpener;
class ILibraryLoader;
class IConsole;
} // namespace host

// What these tags need of the host beyond the engine's window. A null member
// turns its feature off (the tag still changes the engine's settings).
struct CSystemHost {
    host::IUrlOpener* urls = nullptr;
    host::ILibraryLoader* libraries = nullptr;
    // Becomes the log sink when a script selects debug mode 1.
    host::IConsole* console = nullptr;
    // Opened when debug mode 2 is selected; the same object should be the
    // engine's debugger service so that the log reaches it.
    CProcessCommunication* debugger = nullptr;
    // Starts the debug HTTP server (port, document root).
    std::function<void(uint16_t, const std::string&)> startServer;
    // Native modules are looked up here; "" = the current folder.
    std::string gameFolder;
};

// Registers (or replaces) the system tags; the host's objects must outlive
// the engine. Loaded native libraries stay loaded while the tags are registered.
void registerSystemTags(CVelnora& engine, CSystemHost host = {});

} // namespace velnora
