/*
 * Handles the flip, trans, takess and savess script tags. registerTransitionTags makes one shared
 * CTransitionTags, whose constructor builds a CStageTransition and installs it on the stage. It
 * gives the stage service a controller that reaches the tags only through a weak pointer. trans
 * either commits at once or starts a crossfade or rule tween. The tween writes into the transition
 * through a weak pointer, and its completion calls endTransition, which commits the flip and ends
 * the engine's transition. takess stores a capture; savess scales it, encodes it as PNG and writes
 * it below the save folder.
 */
#include "display/transition/tags/transition_tags.h"

#include "base/atoi.h"
#include "base/dynamic_variables.h"
#include "base/encoding.h"
#include "display/script/engine_stage.h"
#include "display/script/save_file.h"
#include "fs/file_context.h"
#include "fs/file_name.h"
#include "fs/file_system.h"
#include "fs/host_path.h"
#include "gfx/image/png.h"
#include "tag/tag_context.h"
#include "tween/tween.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace velnora {

namespace {

// Wider edges than the whole brightness scale change nothing, and keep
// 255 + vague far from overflowing.
constexpr int32_t kMaxVague = 1 << 20;

uint32_t durationOf(const CScriptBlock& block)
{
    // A negative time becomes 0.
    return static_cast<uint32_t>(std::max(0, atoi32(block.param("time"))));
}

// A name below the save folder: not absolute, no drive, no "..".
bool staysInSaveFolder(const std::string& name)
{
    if (name.empty() || name.front() == '/' || name.front() == '\\')
        return false;
    // Each part between slashes or backslashes is checked. "shots/a.png" passes, while "a/../b"
    // and "c:x" fail. Empty parts, as in "a//b", pass.
    size_t start = 0;
    for (;;) {
        const size_t end = name.find_first_of("/\\", start);
        const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == ".." || part.find(':') != std::string::npos)
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

// The engine's side of the stage service's transition hooks. The stage
// outlives the engine and its tags; then the hooks do nothing.
class CController : public CEngineStage::ITransitionController {
public:
    explicit CController(std::weak_ptr<CTransitionTags> tags) : m_tags(std::move(tags)) { }
    void cancel() override
    {
        // lock fails once the tags are destroyed, and the call then does nothing.
        if (auto tags = m_tags.lock())
            tags->cancelTransition();
    }
    void finish() override
    {
        if (auto tags = m_tags.lock())
            tags->finishTransition();
    }

private:
    std::weak_ptr<CTransitionTags> m_tags;
};

} // namespace

CTransitionTags::CTransitionTags(ITagContext& engine, CEngineStage& stage)
    : m_engine(engine)
    , m_stage(stage)
{
    CStage& screen = stage.stage();
    // The transition surface gets the stage's screen size, not the output size.
    m_transition = std::make_shared<CStageTransition>(stage.renderer(), screen.getScreenWidth(),
                                                      screen.getScreenHeight());
    // Replaces any transition the stage held before.
    screen.setTransition(m_transition);
}

void CTransitionTags::error(const CScriptBlock& block, std::string_view message)
{
    m_engine.reportAt(ITagContext::LEVEL_ERROR, block, message);
}

void CTransitionTags::flip(const CScriptBlock& block)
{
    // While debug skipping, the back page is not committed.
    if (!m_engine.isDebugSkipping())
        m_stage.stage().commitFlip();
}

void CTransitionTags::endTransition()
{
    m_stage.stage().commitFlip();
    m_engine.endTransition(false);
}

void CTransitionTags::finishTransition()
{
    if (!m_transition->isRunning())
        return;
    (void)m_stage.tweens().finishById(m_engine.transitionTweenId());
    // The tween may already have been gone; the end is needed either way.
    endTransition();
}

void CTransitionTags::cancelTransition()
{
    if (!m_transition->isRunning())
        return;
    (void)m_stage.tweens().cancelById(m_engine.transitionTweenId()); // may have ended already
    // cancel returns the state without calling commitFlip, so the front page stays.
    m_transition->cancel();
    m_engine.endTransition(false);
}

void CTransitionTags::trans(const CScriptBlock& block)
{
    if (m_engine.isDebugSkipping())
        return;
    const std::string& type = block.param("type");
    // Types other than "0", "1" and "2" do nothing.
    if (type == "0") {
        m_stage.stage().commitFlip();
        if (m_engine.status() != STATUS_LOCKED) {
            m_engine.enterStatusDirectly(STATUS_WAITING);
            // Already due: the wait ends in the next frame.
            m_engine.waitUntil(m_engine.now());
        }
    } else if (type == "1") {
        crossfade(durationOf(block));
        wait(block);
    } else if (type == "2") {
        // The wait starts only when the rule transition actually began.
        if (!rule(block, durationOf(block)))
            wait(block);
    }
}

void CTransitionTags::crossfade(uint32_t duration)
{
    m_transition->beginCrossfade();
    // A weak capture lets a tween that outlives the transition do nothing instead of touching it.
    std::weak_ptr<CStageTransition> weak = m_transition;
    auto tween = std::make_unique<CFloatTween>(
        [weak](float alpha) {
            if (auto transition = weak.lock())
                transition->setAlpha(alpha);
        },
        0.0, 1.0, duration);
    tween->setEase(EASE_LINEAR);
    tween->setCompletion([this] { endTransition(); });
    // The id is stored in the engine so finishTransition and cancelTransition can find this tween.
    m_engine.setTransitionTweenId(m_stage.tweens().registerTween(std::move(tween)));
}

bool CTransitionTags::rule(const CScriptBlock& block, uint32_t duration)
{
    // Read anew each time, not through the surface cache.
    std::shared_ptr<ISurface> image = m_stage.renderer()->createSurface();
    // A nonzero loader result counts as failure, like a surface that could not be made.
    if (!image || m_stage.loaders().loadByName(*image, block.param("rule"))) {
        error(block, kRuleNotLoaded);
        return true;
    }
    switch (m_transition->setRule(image)) {
    case CStageTransition::RULE_OK:
        break;
    case CStageTransition::RULE_NOT_GREY:
        error(block, kRuleNotGrey);
        return true;
    case CStageTransition::RULE_NO_MEMORY:
        // A mask that could not be allocated reports the same message as a rule that failed to
        // load.
        error(block, kRuleNotLoaded);
        return true;
    }
    const int32_t vague = std::clamp(atoi32(block.param("vague")), 0, kMaxVague);
    m_transition->beginRule(vague);
    std::weak_ptr<CStageTransition> weak = m_transition;
    auto tween = std::make_unique<CIntTween>(
        [weak](int32_t step) {
            if (auto transition = weak.lock())
                transition->setStep(step);
        },
        -static_cast<double>(vague), 255.0 + vague, duration);
    tween->setEase(EASE_LINEAR);
    tween->setCompletion([this] { endTransition(); });
    m_engine.setTransitionTweenId(m_stage.tweens().registerTween(std::move(tween)));
    return false;
}

void CTransitionTags::wait(const CScriptBlock& block)
{
    if (m_engine.status() == STATUS_LOCKED)
        return;
    ENGINE_STATUS status = STATUS_TRANSITION;
    if (block.has("input")) {
        const std::string& input = block.param("input");
        // "0" and, when not skipping, "2" give STATUS_WAITING; any other value keeps
        // STATUS_TRANSITION.
        if (input == "0")
            status = STATUS_WAITING;
        else if (input == "2")
            status = m_engine.isSkipping() ? STATUS_TRANSITION : STATUS_WAITING;
    }
    m_engine.beginTransitionWait(status);
}

void CTransitionTags::takess(const CScriptBlock& block)
{
    m_stage.stage().captureScreen();
}

void CTransitionTags::savess(const CScriptBlock& block)
{
    CStage& stage = m_stage.stage();
    const int32_t width = block.has("width") ? atoi32(block.param("width")) : stage.getScreenWidth();
    const int32_t height = block.has("height") ? atoi32(block.param("height")) : stage.getScreenHeight();
    // Zero or negative sizes are rejected here, before a capture is needed.
    if (width < 1 || height < 1) {
        error(block, kBadParameter);
        return;
    }
    const std::shared_ptr<ISurface> shot = stage.makeScreenshot(width, height);
    if (!shot) {
        error(block, kNoCapture);
        return;
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(102400);
    // A nonzero encoder result ends the tag with no error reported.
    if (CPng().encode(*shot, bytes, -1, {}))
        return;
    const std::string& file = block.param("file");
    std::string name = file;
    // The .png extension is added only when the name has none.
    if (CFileName(name).extension().empty())
        name += ".png";
    // The name comes from the script; it may not leave the save folder.
    if (!staysInSaveFolder(name)) {
        error(block, kBadParameter);
        return;
    }
    // Written straight below the save folder instead of changing the process's
    // current folder there and back; a file that cannot be made is skipped.
    (void)writeWholeFile(m_engine.files(), m_engine.settings().getString("SaveDataPath") + "\\" + name, bytes);
    // The cache forgets the name as the script wrote it.
    m_stage.surfaces().forgetName(file);
}

void registerTransitionTags(ITagContext& engine, CEngineStage& stage)
{
    // Each tag lambda holds a shared pointer, so the tags live as long as the registered tags; the
    // controller holds only a weak one.
    auto tags = std::make_shared<CTransitionTags>(engine, stage);
    stage.setTransitionController(std::make_shared<CController>(tags));
    CTagRegistry& registry = engine.registry();
    registry.add("flip", [tags](CScriptBlock& block, bool) { tags->flip(block); });
    registry.add("trans", [tags](CScriptBlock& block, bool) { tags->trans(block); });
    registry.add("takess", [tags](CScriptBlock& block, bool) { tags->takess(block); });
    registry.add("savess", [tags](CScriptBlock& block, bool) { tags->savess(block); });
}

} // namespace velnora
