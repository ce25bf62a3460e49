#pragma once
// The backlog's tags: backlog (page-mode settings, icons, hidden layers,
// clearing), writebacklog, and backloglayer (scroll mode and its queries).
namespace velnora {

class ITagContext;
class CBackLog;

// `backlog` must be attached and outlive the engine's tags.
void registerBacklogTags(ITagContext& engine, CBackLog& backlog);

} // namespace velnora
