#pragma once
// Registers the layer tags, the layer event tags and the tween tags of the
// stage with the engine. Both must outlive the registration.
namespace velnora {

class ITagContext;
class CEngineStage;

void registerStageTags(ITagContext& engine, CEngineStage& stage);

} // namespace velnora
