#pragma once
// The layer tween tags lytween, lytweendel and tweenset ... /tweenset as
// functions over a tag's block. What they need of the engine (error
// reports, completion actions, the layer history, the tween registrations of
// script layers) comes through ITweenTagContext, so the engine can register
// them with its tag registry.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/tag_report.h"
#include "display/layer_set.h"
#include "display/stage.h"
#include "script/script_block.h"
#include "tween/tween_queue.h"
#include "tween/tween_table.h"

namespace velnora {

class ITweenTagContext : public ITagReport {
public:
    using PARAMS = std::map<std::string, std::string>;
    using COMPLETION = std::function<void()>;
    enum COMPLETION_KIND : int32_t {
        COMPLETION_SYNC = 0,   // resume the script
        COMPLETION_DELETE = 1, // delete the layer `id` as lydel does
        COMPLETION_EVENT = 2,  // dispatch a copy of the tag as an event
    };

    virtual CTweenTable& getTweenTable() = 0;
    virtual CStage& getStage() = 0;
    // The tween registrations of a script layer.
    virtual void addLayerTweenId(const std::shared_ptr<CLayerSet>& layer, CTweenTable::ID id) = 0;
    virtual void finishLayerTweens(const std::shared_ptr<CLayerSet>& layer) = 0;
    virtual COMPLETION makeCompletion(int32_t kind, const CScriptBlock& block) = 0;
    // The script waits until the tween's completion resumes it.
    virtual void beginTweenWait() = 0;
    // Replaying the layer history of a loaded save: nothing is recorded.
    virtual bool isReplaying() const = 0;
    virtual void recordHistory(const std::string& id, const std::string& tagName, const PARAMS& params) = 0;
    virtual void removeTweenHistory(const std::string& id) = 0;
};

class CTweenTags {
public:
    using PARAMS = ITweenTagContext::PARAMS;

    static constexpr const char* kLayerNotFound = "指定されたレイヤーが見つかりません。";
    static constexpr const char* kBadParam = "paramパラメータが不正です。";

    void lytween(ITweenTagContext& context, const CScriptBlock& block);
    void lytweendel(ITweenTagContext& context, const CScriptBlock& block);
    void tweenset(ITweenTagContext& context);
    void endTweenset(ITweenTagContext& context);
    bool isCollecting() const { return m_open != nullptr; }

    // What an id names: a layer node, or a registry object ("~name").
    struct CTarget {
        std::shared_ptr<CLayerSet> layer;
        std::shared_ptr<IDisplayObject> named;
        std::string registryName;
        IDisplayObject* object() const { return layer ? layer.get() : named.get(); }
    };
    static CTarget resolve(CStage& stage, const std::string& id);

private:
    void registerFor(ITweenTagContext& context, const std::string& id, CTweenTable::ID tweenId);

    std::unique_ptr<CTweenQueue> m_open;
    std::vector<std::string> m_openIds;
};

} // namespace velnora
