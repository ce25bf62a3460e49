#pragma once
// The UI map's tags: slider puts a slider under an id, uidel removes one.
#include "script/script_block.h"

namespace velnora {

class ITagContext;
class CEngineStage;

class CUiTags {
public:
    static constexpr const char* kBadSlider = "パラメータが不足しているか、間違っています。";

    CUiTags(ITagContext& engine, CEngineStage& stage);

    void slider(const CScriptBlock& block);
    void uidel(const CScriptBlock& block);

private:
    ITagContext& m_engine;
    CEngineStage& m_stage;
};

// Registers both tags; engine and stage must outlive the registration.
void registerUiTags(ITagContext& engine, CEngineStage& stage);

} // namespace velnora
