#pragma once
// What the var tag reads of the layer tree (get_layer_info): the page scripts
// write, so a tag's effect reads back before the next flip.
#include "vars/var_sources.h"

namespace velnora {

class CStage;

class CStageVarLayers : public IVarLayers {
public:
    explicit CStageVarLayers(CStage& stage) : m_stage(stage) { }
    std::optional<CLayerInfo> layer(std::string_view id) override;
    std::vector<CLayerInfo> allLayers() override;

private:
    CStage& m_stage;
};

} // namespace velnora
