/*
 * Turns the lytween, lytweendel and tweenset tags into float tweens on layers or on "~"-named
 * registry objects. An id resolves to a target, and the script property name picks a setter and a
 * divisor. The built tween is either registered in the tween table at once or collected into the
 * open tweenset queue. endTweenset registers that queue as one tween under every id it collected.
 * Unless replaying, lytween records layer history, and lytweendel finishes a target's tweens and
 * drops that history.
 */
#include "display/tween_tags.h"

#include "base/atoi.h"

#include <climits>
#include <cstdlib>

namespace velnora {

namespace {

// Negative times clamp to 0, so "-200" gives 0 and "300" gives 300.
uint32_t toMilliseconds(const std::string& text)
{
    const int32_t value = atoi32(text);
    return value < 0 ? 0u : static_cast<uint32_t>(value);
}

// -1 and any other negative count run forever.
int32_t toCount(const std::string& text)
{
    const int32_t value = atoi32(text);
    return value < 0 ? -1 : value;
}

using SETTER = std::function<void(float)>;

// The setter of a property, and the divisor of its script value.
bool propertySetter(const std::string& name, const std::shared_ptr<IDisplayObject>& target, SETTER& setter,
                    double& divisor)
{
    // Set first so left, top and rotate take script values as given; on an unknown name the setter
    // is left untouched and false is returned.
    divisor = 1.0;
    if (name == "left")
        setter = [target](float v) { target->setLeft(v); };
    else if (name == "top")
        setter = [target](float v) { target->setTop(v); };
    else if (name == "alpha") {
        setter = [target](float v) { target->setAlpha(v); };
        // A script alpha of 255 becomes 1.0.
        divisor = 255.0;
    } else if (name == "xscale") {
        setter = [target](float v) { target->setXScale(v); };
        // Scales are percentages: 150 becomes 1.5.
        divisor = 100.0;
    } else if (name == "yscale") {
        setter = [target](float v) { target->setYScale(v); };
        divisor = 100.0;
    } else if (name == "rotate")
        setter = [target](float v) { target->setRotate(v); };
    else
        return false;
    return true;
}

// The setters capture this pointer, so the tween keeps its target alive; a layer wins over a named
// object.
std::shared_ptr<IDisplayObject> holdTarget(const CTweenTags::CTarget& target)
{
    if (target.layer)
        return target.layer;
    return target.named;
}

} // namespace

CTweenTags::CTarget CTweenTags::resolve(CStage& stage, const std::string& id)
{
    CTarget target;
    // "!" names the stage's root layer itself.
    if (id == "!") {
        target.layer = stage.getRoot();
        return target;
    }
    target.layer = stage.getRoot()->findLayer(id);
    // A layer with the id wins, and only when none is found does a leading '~' look up the
    // registry, so "~bg" searches for "bg"; with neither, both pointers stay null.
    if (!target.layer && !id.empty() && id.front() == '~') {
        target.registryName = id.substr(1);
        target.named = stage.findNamedObject(target.registryName);
    }
    return target;
}

void CTweenTags::registerFor(ITweenTagContext& context, const std::string& id, CTweenTable::ID tweenId)
{
    const CTarget target = resolve(context.getStage(), id);
    // Layer tweens are tracked per layer by the context, named-object tweens by the stage under
    // the registry name; an unresolved id registers nothing.
    if (target.layer)
        context.addLayerTweenId(target.layer, tweenId);
    else if (target.named)
        context.getStage().addTweenId(target.registryName, tweenId);
}

void CTweenTags::lytween(ITweenTagContext& context, const CScriptBlock& block)
{
    const std::string& id = block.param("id");
    const CTarget target = resolve(context.getStage(), id);
    if (!target.object()) {
        context.report(ITagReport::LEVEL_ERROR, kLayerNotFound);
        return;
    }
    const std::string& property = block.param("param");
    SETTER setter;
    double divisor = 1.0;
    // An unknown param warns and drops the tag without touching the target.
    if (!propertySetter(property, holdTarget(target), setter, divisor)) {
        context.report(ITagReport::LEVEL_WARNING, kBadParam);
        return;
    }
    // The script values are divided here: alpha from 0 to 255 tweens from 0.0 to 1.0.
    const double from = block.numberParam("from") / divisor;
    const double to = block.numberParam("to") / divisor;
    // time wins over msec when both are given.
    const uint32_t duration = toMilliseconds(block.param(block.has("time") ? "time" : "msec"));
    auto tween = std::make_unique<CFloatTween>(setter, from, to, duration);
    int32_t repeat = 0;
    int32_t yoyo = 0;
    // Only one of loop, repeat and yoyo counts, in that order; loop and repeat both set the repeat
    // count.
    if (block.has("loop"))
        repeat = toCount(block.param("loop"));
    else if (block.has("repeat"))
        repeat = toCount(block.param("repeat"));
    else if (block.has("yoyo"))
        yoyo = toCount(block.param("yoyo"));
    tween->setDelay(toMilliseconds(block.param("delay")))
        .setEase(easeFromName(block.param("ease")))
        .setRepeat(repeat)
        .setYoyo(yoyo)
        .setLoopDelay(toMilliseconds(block.param("loopdelay")));
    // The start value is applied now, so the target shows from even during the delay.
    tween->write(from);

    const bool removeLayer = block.flag("delete");
    // sync takes precedence over delete and over event completions; a synced tween with delete
    // still counts as deleting for history.
    if (block.flag("sync")) {
        tween->setCompletion(context.makeCompletion(ITweenTagContext::COMPLETION_SYNC, block));
        context.beginTweenWait();
    } else if (removeLayer) {
        tween->setCompletion(context.makeCompletion(ITweenTagContext::COMPLETION_DELETE, block));
    } else if (block.has("file") || block.has("label") || block.has("handler")) {
        tween->setCompletion(context.makeCompletion(ITweenTagContext::COMPLETION_EVENT, block));
    }

    // Inside a tweenset the tween joins the open queue and is registered only at endTweenset.
    if (m_open) {
        m_open->push(std::move(tween));
        m_openIds.push_back(id);
    } else {
        const CTweenTable::ID tweenId = context.getTweenTable().registerTween(std::move(tween));
        registerFor(context, id, tweenId);
    }

    if (context.isReplaying())
        return;
    // Endless or deleting tweens record the tag itself, so it runs again when the history is
    // replayed.
    if (repeat == -1 || yoyo == -1 || removeLayer) {
        context.recordHistory(id, "lytween", block.params());
        return;
    }
    // The state a loaded save should show: where the tween will rest.
    const bool endsAtFrom = repeat == 0 && yoyo % 2 == 1;
    // An odd yoyo count without repeat ends back at from: yoyo 1 or 3 rests at from, yoyo 2 or any
    // repeat at to; the raw script text is stored, undivided.
    PARAMS prop { { "id", id }, { property, block.param(endsAtFrom ? "from" : "to") } };
    context.recordHistory(id, "lyprop", prop);
}

void CTweenTags::lytweendel(ITweenTagContext& context, const CScriptBlock& block)
{
    const std::string& id = block.param("id");
    const CTarget target = resolve(context.getStage(), id);
    // Layers go to finishLayerTweens; named objects hand over their tween ids, which takeTweenIds
    // removes from the stage, and each one is finished.
    if (target.layer) {
        context.finishLayerTweens(target.layer);
    } else if (target.named) {
        for (const CTweenTable::ID tweenId : context.getStage().takeTweenIds(target.registryName))
            (void)context.getTweenTable().finishById(tweenId); // a tween already gone needs nothing
    } else {
        // An unresolved id keeps its history.
        context.report(ITagReport::LEVEL_ERROR, kLayerNotFound);
        return;
    }
    context.removeTweenHistory(id);
}

void CTweenTags::tweenset(ITweenTagContext& context)
{
    // A second tweenset while one is open keeps filling the same queue.
    if (!m_open)
        m_open = std::make_unique<CTweenQueue>();
}

void CTweenTags::endTweenset(ITweenTagContext& context)
{
    if (!m_open)
        return;
    // The whole queue becomes a single tween-table entry.
    const CTweenTable::ID tweenId = context.getTweenTable().registerTween(std::move(m_open));
    m_open.reset();
    // Clearing after the move leaves the list empty for the next set, since a moved-from vector's
    // contents are unspecified.
    const std::vector<std::string> ids = std::move(m_openIds);
    m_openIds.clear();
    // Every collected id, duplicates included, gets the same tween id.
    for (const std::string& id : ids)
        registerFor(context, id, tweenId);
}

} // namespace velnora
