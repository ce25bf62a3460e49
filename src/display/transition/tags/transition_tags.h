#pragma once
// The page and screenshot tags: flip, trans (switch, crossfade, rule
// transition), takess and savess. Registering them also gives the stage its
// transition and the stage service the controller that cancels and finishes
// a running transition for the engine.
#include <cstdint>
#include <memory>
#include <string>

#include "display/transition/stage_transition.h"
#include "script/script_block.h"

namespace velnora {

class ITagContext;
class CEngineStage;

class CTransitionTags {
public:
    static constexpr const char* kRuleNotLoaded = "エクスターナルトランジション用のルール画像が読み込めません。";
    static constexpr const char* kRuleNotGrey
        = "エクスターナルトランジション用のルール画像のフォーマットがグレースケールではありません。";
    static constexpr const char* kBadParameter = "不正なパラメータです。";
    static constexpr const char* kNoCapture = "takessタグを実行せずにsavessタグが実行されました。";

    CTransitionTags(ITagContext& engine, CEngineStage& stage);

    void flip(const CScriptBlock& block);
    void trans(const CScriptBlock& block);
    void takess(const CScriptBlock& block);
    void savess(const CScriptBlock& block);

    // The transition end: the back page becomes the front page, the status
    // before the wait returns. Harmless when repeated.
    void endTransition();
    // For the engine: finish the tween at once (its completion ends the
    // transition), or drop it without a commit (reset).
    void finishTransition();
    void cancelTransition();

    const std::shared_ptr<CStageTransition>& transition() const { return m_transition; }

private:
    void error(const CScriptBlock& block, std::string_view message);
    void crossfade(uint32_t duration);
    // True when an error was reported.
    bool rule(const CScriptBlock& block, uint32_t duration);
    void wait(const CScriptBlock& block);

    ITagContext& m_engine;
    CEngineStage& m_stage;
    std::shared_ptr<CStageTransition> m_transition;
};

// Registers the four tags; engine and stage must outlive the registration.
void registerTransitionTags(ITagContext& engine, CEngineStage& stage);

} // namespace velnora
