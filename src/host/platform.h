#pragma once
// A host platform: creates and owns the services the engine asks of the
// operating system. The engine holds one IPlatform and nothing else of the host.
#include "host/audio_device.h"
#include "host/clock.h"
#include "host/console.h"
#include "host/dynamic_library.h"
#include "host/host_window.h"
#include "host/shared_memory.h"
#include "host/url_opener.h"

namespace velnora::host {

class IPlatform {
public:
    virtual ~IPlatform() = default;
    virtual IClock& clock() = 0;
    // Opens the main window, owned by the platform; null on failure. Opening
    // again replaces the previous window.
    virtual IHostWindow* openWindow(const CWindowRequest& request) = 0;
    virtual IHostWindow* window() = 0;
    virtual IUrlOpener& urlOpener() = 0;
    virtual ILibraryLoader& libraries() = 0;
    virtual IInterProcess& interProcess() = 0;
    virtual IConsole& console() = 0;
    // Where sounds play, made on first use and owned by the platform.
    virtual IAudioDevice& audio() = 0;
};

} // namespace velnora::host
