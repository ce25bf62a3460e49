#pragma once
// The save, load and autosave tags.
namespace velnora {

class ITagContext;
class IEngineSave;

// `save` must outlive the engine's registry.
void registerSaveTags(ITagContext& engine, IEngineSave& save);

} // namespace velnora
