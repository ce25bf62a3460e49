/*
 * Adds to CLayerSet what script layers carry: tween ids, a video, a group alpha, a page lock and
 * picture bindings shared with clones. Cloning rebuilds the node around a clone of its front
 * display object and shares the bindings and video pointers, so both pages show the same pictures
 * and video. Every draw of either page brings the video up to date first. Tweens are cancelled or
 * finished through the stage's tween table by the ids recorded on the node.
 */
#include "display/script/velnora_layer.h"

#include "display/script/layer_properties.h"
#include "display/stage.h"
#include "geometry/display_flags.h"

namespace velnora {

CVelnoraLayer::CVelnoraLayer(CStage* owner, std::shared_ptr<IGraphicsRenderer> renderer, CTweenTable* tweens)
    : CLayerSet(owner, std::move(renderer))
    , m_tweens(tweens)
{
}

CVelnoraLayer::CVelnoraLayer(CStage* owner, std::shared_ptr<IGraphicsRenderer> renderer, CTweenTable* tweens,
                             std::shared_ptr<IDisplayObject> object)
    : CLayerSet(owner, std::move(renderer), std::move(object))
    , m_tweens(tweens)
{
}

CVelnoraLayer::CVelnoraLayer(CStage* owner, std::shared_ptr<IGraphicsRenderer> renderer, CTweenTable* tweens,
                             std::shared_ptr<ILayer> layer)
    : CLayerSet(owner, std::move(renderer), std::move(layer))
    , m_tweens(tweens)
{
}

// Containers use the base clone. Other kinds get a CVelnoraLayer around a cloned front object; the
// bindings and video pointers are shared, not duplicated, and the copy starts with no tween ids
// and an unlocked page.
std::shared_ptr<IDisplayObject> CVelnoraLayer::clone(bool copyProperties)
{
    std::shared_ptr<CVelnoraLayer> copy;
    if (getKind() == KIND_CONTAINER)
        return CLayerSet::clone(copyProperties);
    if (getKind() == KIND_LAYER) {
        auto layer = std::dynamic_pointer_cast<ILayer>(getFrontDisplayObject()->clone(copyProperties));
        copy = std::make_shared<CVelnoraLayer>(getOwner(), getRenderer(), m_tweens, layer);
    } else {
        copy = std::make_shared<CVelnoraLayer>(getOwner(), getRenderer(), m_tweens,
                                               getFrontDisplayObject()->clone(copyProperties));
    }
    copy->m_groupAlpha = m_groupAlpha;
    copy->m_bindings = m_bindings;
    copy->m_video = m_video;
    copy->m_videoStarted = m_videoStarted;
    return copy;
}

// Containers made by the base class are CVelnoraLayer nodes sharing this node's tween table.
std::shared_ptr<CLayerSet> CVelnoraLayer::newContainer()
{
    return std::make_shared<CVelnoraLayer>(getOwner(), getRenderer(), m_tweens);
}

void CVelnoraLayer::setEventEnabled(int32_t kind, bool enabled)
{
    if (getKind() != KIND_CONTAINER) {
        CLayerSet::setEventEnabled(kind, enabled);
        return;
    }
    // A child found in both the front and back maps is visited once thanks to `seen`.
    std::set<CLayerSet*> seen;
    for (const CHILD_MAP* children : { &getFrontChildMap(), &getBackChildMap() })
        for (const auto& entry : *children)
            if (seen.insert(entry.second.get()).second)
                entry.second->setEventEnabled(kind, enabled);
}

// Walks only back-page children; a child that is not a CVelnoraLayer is added but not descended
// into. Example: "a" holding "b" holding "c" adds "a", "a.b", "a.b.c".
void CVelnoraLayer::collectPaths(const std::string& path, std::set<std::string>& paths) const
{
    paths.insert(path);
    for (const auto& entry : getBackChildMap()) {
        const std::string child = path + "." + entry.first;
        if (const auto* layer = dynamic_cast<const CVelnoraLayer*>(entry.second.get()))
            layer->collectPaths(child, paths);
        else
            paths.insert(child);
    }
}

// The root's own path is not added.
void CVelnoraLayer::collectPathsFromRoot(std::set<std::string>& paths) const
{
    for (const auto& entry : getBackChildMap()) {
        if (const auto* layer = dynamic_cast<const CVelnoraLayer*>(entry.second.get()))
            layer->collectPaths(entry.first, paths);
        else
            paths.insert(entry.first);
    }
}

void CVelnoraLayer::applyProperties(const PARAMS& params)
{
    // A locked page is written in place on its front object; otherwise the write goes through
    // getWritable.
    if (m_lockedPage)
        layer_params::applyProperties(*getFrontDisplayObject(), params);
    else
        layer_params::applyProperties(*getWritable(), params);
}

void CVelnoraLayer::cancelTweens()
{
    // The set is taken before cancelling and then cleared, because a moved-from set has
    // unspecified contents. Without a tween table, the ids are simply forgotten.
    const std::set<CTweenTable::ID> ids = std::move(m_tweenIds);
    m_tweenIds.clear();
    if (m_tweens)
        for (const CTweenTable::ID id : ids)
            (void)m_tweens->cancelById(id); // tweens that ended are already gone
}

void CVelnoraLayer::finishTweens()
{
    // A completion may register new tweens on this layer: take the set first.
    const std::set<CTweenTable::ID> ids = std::move(m_tweenIds);
    // Cleared after the move for the same reason, so ids added by a completion during the loop
    // stay on the layer.
    m_tweenIds.clear();
    if (m_tweens)
        for (const CTweenTable::ID id : ids)
            (void)m_tweens->finishById(id); // tweens that ended are already gone
}

bool CVelnoraLayer::isVideoPlaying() const
{
    return m_video && m_video->isPlaying();
}

void CVelnoraLayer::updateVideo()
{
    if (!m_video)
        return;
    // The video's clock starts at its first draw; the surface's rows were
    // rewritten, so the content counts as changed.
    m_video->update();
    m_videoStarted = true;
    addChangeFlags(CHANGE_CONTENT);
    // Only a playing video asks for another frame; a paused or finished one lets drawing stop.
    if (m_video->isPlaying() && getOwner())
        getOwner()->requestFrame(); // power saving still draws the next frame
}

void CVelnoraLayer::draw(const CMatrix2D& parentMatrix, float parentAlpha)
{
    // Updated before drawing so the frame shows the current video picture.
    updateVideo();
    CLayerSet::draw(parentMatrix, parentAlpha);
}

void CVelnoraLayer::drawBack(const CMatrix2D& parentMatrix, float parentAlpha)
{
    updateVideo();
    CLayerSet::drawBack(parentMatrix, parentAlpha);
}

bool CVelnoraLayer::isChildChanged(bool backPage) const
{
    // m_videoStarted is set only by updateVideo after it has checked m_video, so m_video is
    // non-null when it is dereferenced here.
    if (backPage && m_videoStarted && m_video->isPlaying())
        return true;
    return CLayerSet::isChildChanged(backPage);
}

void CVelnoraLayer::pauseVideos(bool paused)
{
    if (m_video)
        m_video->setPaused(paused);
    for (const CHILD_MAP* children : { &getFrontChildMap(), &getBackChildMap() })
        for (const auto& entry : *children)
            if (auto* layer = dynamic_cast<CVelnoraLayer*>(entry.second.get()))
                layer->pauseVideos(paused);
}

void CVelnoraLayer::propagatePageLock(bool locked)
{
    // Only back-page children receive the lock.
    m_lockedPage = locked;
    for (const auto& entry : getBackChildMap())
        if (auto* layer = dynamic_cast<CVelnoraLayer*>(entry.second.get()))
            layer->propagatePageLock(locked);
}

} // namespace velnora
