#pragma once
// Registers the layer tags, the layer event tags and the tween tags of the
// stage with the engine. Both must outlive the registration.
namespace velnora {

class CVelnora;
class CEngineStage;

void registerStageTags(CVelnora& engine, CEngineStage& stage);

} // namespace velnora
