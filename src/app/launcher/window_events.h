#pragma once
// How the main window hands host events to the engine: window buttons are
// offered to the scenario first, mouse movement restarts the cursor's
// auto-hide countdown, touches go to the touch state and the rest to input.
#include "host/host_event.h"

namespace velnora {

class CVelnora;
namespace host {
class IHostWindow;
}

// True when the window is to close.
bool routeWindowEvent(CVelnora& engine, host::IHostWindow& window, const host::CHostEvent& event);

} // namespace velnora
