#include "display/script/stage_tags.h"

#include "display/script/engine_stage.h"
#include "engine/velnora.h"

namespace velnora {

void registerStageTags(CVelnora& engine, CEngineStage& stage)
{
    (void)engine;
    (void)stage;
}

} // namespace velnora
