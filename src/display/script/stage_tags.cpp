/*
 * Registers the layer tags and the tween tags of the stage in the engine's tag registry, attaching
 * the stage to the engine first when it is not attached yet. Each layer tag name is bound to a
 * CLayerTags member called through a member pointer. All four tween tag names share one handler
 * and one CTweenTags object, which picks the call by the block's name. For each tween tag call, a
 * CTweenContext on the stack connects the tween tags to the engine and stage: it reports at that
 * tag's line, hands out the tween table and the stage, passes tween ids on to script layers and
 * builds the completions a tween runs when it ends.
 */
#include "display/script/stage_tags.h"

#include "base/encoding.h"
#include "display/script/engine_stage.h"
#include "display/script/layer_history.h"
#include "display/script/layer_tags.h"
#include "display/script/velnora_layer.h"
#include "display/tween_tags.h"
#include "tag/tag_context.h"

namespace velnora {

namespace {

// What the tween tags need, for one tag: reports go to that tag's line.
class CTweenContext : public ITweenTagContext {
public:
    // Holds the tag's block by reference, so a context is good only for the one tag call that
    // builds it.
    CTweenContext(ITagContext& engine, CEngineStage& stage, const CScriptBlock& block)
        : m_engine(engine)
        , m_stage(stage)
        , m_block(block)
    {
    }

    void report(LEVEL level, std::string_view message) override
    {
        m_engine.reportAt(level, m_block, message);
    }
    CTweenTable& getTweenTable() override { return m_stage.tweens(); }
    CStage& getStage() override { return m_stage.stage(); }
    // Only CVelnoraLayer nodes keep tween ids; on any other CLayerSet node the id is dropped, so
    // cancelTweens and finishTweens there never reach that tween.
    void addLayerTweenId(const std::shared_ptr<CLayerSet>& layer, CTweenTable::ID id) override
    {
        if (auto* script = dynamic_cast<CVelnoraLayer*>(layer.get()))
            script->addTweenId(id);
    }
    void finishLayerTweens(const std::shared_ptr<CLayerSet>& layer) override
    {
        if (auto* script = dynamic_cast<CVelnoraLayer*>(layer.get()))
            script->finishTweens();
    }
    // The completions capture engine and stage pointers and copies of what they read, never
    // `this`, because they run after this context and its block reference are gone; an unknown
    // kind gives an empty completion.
    COMPLETION makeCompletion(int32_t kind, const CScriptBlock& block) override
    {
        ITagContext* engine = &m_engine;
        CEngineStage* stage = &m_stage;
        switch (kind) {
        case COMPLETION_SYNC:
            return [engine] {
                // Resumes the engine only if it is still in the wait that beginTweenWait entered;
                // a status that changed in the meantime is left alone.
                if (engine->status() == STATUS_WAITING)
                    engine->restoreStatus();
            };
        case COMPLETION_DELETE: {
            const std::string id = block.param("id");
            // Only the layer the tween ran on: a layer made at the same path
            // since (lyc over it, or after lydel) is not the tween's to delete.
            const std::weak_ptr<CLayerSet> target = stage->layerTags().findLayer(id);
            // Deleting at once would destroy the tween that is running this.
            return [engine, stage, id, target] {
                // Queued rather than run, and checked again when it runs: the layer must still be
                // alive and still be the node found at `id`.
                engine->addDeferredCall([stage, id, target] {
                    const std::shared_ptr<CLayerSet> layer = target.lock();
                    if (layer && stage->layerTags().findLayer(id) == layer)
                        stage->layerTags().deleteLayer(id);
                });
            };
        }
        case COMPLETION_EVENT: {
            // The block is copied and its target file resolved against the file current when the
            // tag runs, not when the tween ends.
            CScriptBlock copy = block;
            copy.completeTargetFile(m_engine.currentFile());
            // A penetrating event of a kind without the once-per-frame rule:
            // run now, or queued while the engine blocks.
            return [engine, copy] { engine->raiseLayerEvent(ILayer::EVENT_DRAG, true, copy); };
        }
        default:
            return {};
        }
    }
    // The sync completion built above later restores the status that this call leaves.
    void beginTweenWait() override { m_engine.enterStatusDirectly(STATUS_WAITING); }
    bool isReplaying() const override { return m_stage.isReplaying(); }
    void recordHistory(const std::string& id, const std::string& tagName, const PARAMS& params) override
    {
        // A tween's end value (a synthetic lyprop) or the endless tween itself
        // replaces the newest entry of its name.
        m_stage.history().merge(id, CScriptBlock(tagName, params, m_block.line()), {});
    }
    // Mirrors record: history changes only when the history is not being replayed.
    void removeTweenHistory(const std::string& id) override
    {
        if (!m_stage.isReplaying())
            m_stage.history().removeTags(id, "lytween");
    }

private:
    ITagContext& m_engine;
    CEngineStage& m_stage;
    const CScriptBlock& m_block;
};

} // namespace

void registerStageTags(ITagContext& engine, CEngineStage& stage)
{
    // Registering again on an attached stage does not attach it a second time.
    if (!stage.isAttached())
        stage.attach(engine);
    // The registered handlers keep this pointer, so the stage must outlive the registry entries.
    CLayerTags* tags = &stage.layerTags();
    CTagRegistry& registry = engine.registry();
    // The registry's bool argument is not used by any layer tag.
    auto add = [&](std::initializer_list<std::string_view> names, void (CLayerTags::*tag)(const CScriptBlock&)) {
        registry.add(names, [tags, tag](CScriptBlock& block, bool) { (tags->*tag)(block); });
    };
    add({ "lyc" }, &CLayerTags::lyc);
    add({ "lydel", "animedel" }, &CLayerTags::lydel);
    add({ "lyrename" }, &CLayerTags::lyrename);
    add({ "lyprop" }, &CLayerTags::lyprop);
    add({ "lyevent" }, &CLayerTags::lyevent);
    add({ "lydrag" }, &CLayerTags::lydrag);
    add({ "lyedit" }, &CLayerTags::lyedit);
    add({ "lysave" }, &CLayerTags::lysave);
    add({ "anime" }, &CLayerTags::anime);
    add({ "setonclick", "setonrollover", "setonrollout", "setondragin", "setondrag", "setondragout", "delonclick",
          "delonrollover", "delonrollout", "delondragin", "delondrag", "delondragout" },
        &CLayerTags::layerEvent);

    // The shared pointer is owned by the one handler below, so tween state kept in CTweenTags
    // lasts across calls, for example between tweenset and /tweenset.
    auto tweenTags = std::make_shared<CTweenTags>();
    ITagContext* owner = &engine;
    CEngineStage* service = &stage;
    registry.add({ "lytween", "lytweendel", "tweenset", "/tweenset" },
                 [tweenTags, owner, service](CScriptBlock& block, bool) {
                     CTweenContext context(*owner, *service, block);
                     // Any name other than the first three can only be "/tweenset", since these
                     // four are the only names registered for this handler.
                     if (block.name() == "lytween")
                         tweenTags->lytween(context, block);
                     else if (block.name() == "lytweendel")
                         tweenTags->lytweendel(context, block);
                     else if (block.name() == "tweenset")
                         tweenTags->tweenset(context);
                     else
                         tweenTags->endTweenset(context);
                 });
}

} // namespace velnora
